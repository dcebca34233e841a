#include "database_service.h"

// Placeholder; the implementation is being written.
struct DatabaseService::Connection {};

DatabaseService::DatabaseService(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
}

DatabaseService::~DatabaseService() = default;
