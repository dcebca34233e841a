#include "guide_database.h"

GuideDatabase::GuideDatabase(QString path)
    : m_path(std::move(path))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1); // one thread for the connection's whole life
}

GuideDatabase::~GuideDatabase()
{
    m_thread.waitForDone();
    m_store.reset();
}

GuideStore &GuideDatabase::store()
{
    if (!m_store)
        m_store = std::make_unique<GuideStore>(m_path); // throws DatabaseError when it cannot
    return *m_store;
}
