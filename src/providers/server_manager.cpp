/*
 * Holds the profile list, the active profile and its client between the database and the screen.
 * Changes are written to the database first and then read back through reload, which lays the
 * in-memory locks over the stored rows and replaces the list. Activation has two halves, setActive
 * for memory and storeActive for the database, and callers combine them as needed. Coroutines test
 * a QPointer after waiting, since the manager may be destroyed meanwhile.
 */
#include "server_manager.h"

#include <QJsonValue>
#include <QPointer>

#include <algorithm>

namespace {

// "exp_date" of an account check as text; numbers keep their whole value.
std::optional<QString> expiryText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // Going through qint64 avoids the short form for doubles: 1234567890 gives "1234567890", not
    // "1.23457e+09".
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// "max_connections" as a whole number: 1 when null, absent when it is no number.
std::optional<qint64> maxConnectionsOf(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return 1;
    if (v.isDouble())
        return qint64(v.toDouble());
    // Text is trimmed and must be a number as a whole: " 2 " gives 2, "two" gives nothing. A
    // boolean reads as empty text and gives nothing as well.
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

ServerManager::ServerManager(DatabaseService *db, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_servers(std::make_unique<ServerListModel>())
{
}

ServerManager::~ServerManager() = default;

QVariant ServerManager::activeServerValue() const
{
    // Without an active profile QML sees undefined rather than a profile with empty fields.
    return m_activeServer ? QVariant::fromValue(*m_activeServer) : QVariant();
}

void ServerManager::useClientOf(const ServerProfile &profile)
{
    // The previous client is destroyed here, so a pointer got earlier from xtreamService() must
    // not be used after this call.
    m_xtreamService = std::make_unique<XtreamService>(profile.host, profile.username,
                                                      profile.password, m_xtreamTimeouts);
}

void ServerManager::setActive(const std::optional<ServerProfile> &profile)
{
    // Neither the database nor the generation is touched; a caller that switches catalogues calls
    // beginNewCatalogue itself, as the remote sync does before this.
    m_activeServer = profile;
    emit activeServerChanged();
}

QCoro::Task<> ServerManager::storeActive(QString id)
{
    auto storing = m_db->setActiveServer(id);
    co_await storing;
}

QCoro::Task<std::optional<ServerProfile>> ServerManager::activateFirstUnlocked()
{
    const QList<ServerProfile> servers = m_servers->rows();
    if (m_activeServer || servers.isEmpty())
        co_return std::nullopt;
    QPointer<ServerManager> self(this);
    const auto unlocked = std::find_if(servers.begin(), servers.end(), [](const ServerProfile &p) { return !p.isLocked(); });
    // If all are locked the first one is taken, locked as it is. The choice depends on the locks,
    // so setLocks has to come before.
    ServerProfile chosen = unlocked != servers.end() ? *unlocked : servers.first();
    chosen.isActive = true;
    // Set before the first wait, so a second call made during the store finds an active profile
    // and chooses nothing.
    setActive(chosen);
    auto storing = storeActive(chosen.id);
    co_await storing;
    if (!self)
        co_return std::nullopt;
    auto rereading = reload();
    co_await rereading;
    co_return chosen;
}

QCoro::Task<QList<ServerProfile>> ServerManager::reload()
{
    QPointer<ServerManager> self(this);
    auto listing = m_db->getServers();
    QList<ServerProfile> servers = co_await listing;
    if (!self)
        co_return servers;
    // Stored profiles carry no lock; a re-read must not unlock what the backend protects.
    for (ServerProfile &p : servers) {
        // A profile without an entry gets its lock cleared, so the list mirrors m_locks exactly
        // after each read.
        const auto lock = m_locks.constFind(p.id);
        p.playlistPassword = lock != m_locks.cend() ? std::optional<QString>(*lock) : std::nullopt;
    }
    m_servers->replace(servers);
    co_return servers;
}

void ServerManager::setLocks(QHash<QString, QString> locks)
{
    m_locks = std::move(locks);
    // The list and the active profile hold separate copies of a profile, so the new locks are
    // written to both. No signal is sent for the active one; the remote load emits serversChanged
    // afterwards.
    QList<ServerProfile> servers = m_servers->rows();
    for (ServerProfile &p : servers) {
        const auto lock = m_locks.constFind(p.id);
        p.playlistPassword = lock != m_locks.cend() ? std::optional<QString>(*lock) : std::nullopt;
    }
    m_servers->replace(servers);
    if (m_activeServer) {
        const auto lock = m_locks.constFind(m_activeServer->id);
        m_activeServer->playlistPassword = lock != m_locks.cend() ? std::optional<QString>(*lock) : std::nullopt;
    }
}

QCoro::Task<> ServerManager::recordAccount(ServerProfile profile, QJsonObject answer)
{
    QPointer<ServerManager> self(this);
    const QJsonValue userInfo = answer.value(QLatin1String("user_info"));
    if (!userInfo.isObject())
        co_return;
    const QJsonObject info = userInfo.toObject();
    // Both fields are overwritten even when the answer lacks them: a missing "exp_date" clears the
    // old expiry, a missing "max_connections" becomes 1.
    profile.expirationDate = expiryText(info.value(QLatin1String("exp_date")));
    profile.maxConnections = maxConnectionsOf(info.value(QLatin1String("max_connections")));
    auto saving = m_db->saveServer(profile);
    co_await saving;
    if (!self)
        co_return;
    // Active only once saved, so a failed save leaves the former active profile in place.
    setActive(profile);
    auto reloading = reload();
    co_await reloading;
}

bool ServerManager::refusesAccount(const QJsonObject &answer)
{
    // Missing parts fall through as empty objects, so an answer without "user_info" or "auth" is
    // not a refusal. The number 0 and the text " 0 " are; 1 and "1" are not.
    const QJsonValue auth = answer.value(QLatin1String("user_info")).toObject().value(QLatin1String("auth"));
    if (auth.isDouble())
        return auth.toInt() == 0;
    if (auth.isString())
        return auth.toString().trimmed() == QLatin1String("0");
    return false;
}

QCoro::Task<> ServerManager::addServer(ServerProfile profile)
{
    QPointer<ServerManager> self(this);
    auto saving = m_db->saveServer(profile);
    co_await saving;
    if (!self)
        co_return;
    auto reloading = reload();
    co_await reloading;
    // Sent after the reload, so a listener already finds the new profile in the list.
    if (self)
        emit serverAdded(profile);
}

QCoro::Task<> ServerManager::deleteServer(QString id)
{
    QPointer<ServerManager> self(this);
    // The name goes with the delete to the remote store, which matches device rows by name.
    QString name;
    // Looked up before the delete, as the reload drops the row. An id not in the list leaves the
    // name empty, and the delete still runs.
    for (const ServerProfile &p : m_servers->rows()) {
        if (p.id == id) {
            name = p.name;
            break;
        }
    }
    auto deleting = m_db->deleteServer(id);
    co_await deleting;
    if (!self)
        co_return;
    auto reloading = reload();
    co_await reloading;
    if (self)
        emit serverDeleted(id, name);
}
