#pragma once

#include "api_security.h"
#include "app_provider.h"
#include "database_service.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace test {

// The set-up the holder tests share: installation settings of this run only, a fresh database
// file in a folder of its own for every test function, and holders over it. A test class keeps
// one as a member and calls it from initTestCase(), init() and cleanup().
class HolderFixture {
public:
    // initTestCase(): no TMDB key or backend from the machine, no user configuration touched.
    // False when the configuration folder could not be made.
    bool isolateInstallation()
    {
        if (!m_config.isValid())
            return false;
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
        qunsetenv("ZAVORA_TMDB_API_KEY");
        qunsetenv("ZAVORA_BACKEND_URL");
        ApiSecurity::reload();
        return true;
    }
    QString configPath() const { return m_config.path(); }

    // init(): a new folder and database file; the previous ones go first. False when the folder
    // could not be made.
    bool open(const QString &fileName = QStringLiteral("zavora_v4.db"))
    {
        close();
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return false;
        m_file = m_dir->filePath(fileName);
        m_db = std::make_unique<DatabaseService>(m_file);
        return true;
    }

    // cleanup(): the database closes before its folder is removed.
    void close()
    {
        m_db.reset();
        m_dir.reset();
        m_file.clear();
    }

    DatabaseService *db() const { return m_db.get(); }
    // The database file, for tests that change it behind the service's back.
    QString dbPath() const { return m_file; }
    // A file beside the database.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A holder over this database (unless the services name another), without the start-up.
    std::unique_ptr<AppProvider> holder(AppProvider::Services services = {}) const
    {
        if (!services.database)
            services.database = m_db.get();
        return std::make_unique<AppProvider>(services, false);
    }

private:
    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseService> m_db;
    QString m_file;
};

} // namespace test
