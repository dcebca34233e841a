#pragma once

#include "database_service.h"
#include "list_models.h"
#include "server_model.h"
#include "xtream_service.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The stored playlist profiles, the active one, and the Xtream client of the active account.
//
// Work started for one catalogue must never write into the next: every activation bumps the
// generation, and a flow that noted an older generation stops.
class ServerManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The server manager belongs to AppProvider")

    Q_PROPERTY(ServerListModel *servers READ servers CONSTANT)
    Q_PROPERTY(QVariant activeServer READ activeServerValue NOTIFY activeServerChanged)
    Q_PROPERTY(bool hasActiveServer READ hasActiveServer NOTIFY activeServerChanged)

public:
    explicit ServerManager(DatabaseService *db, QObject *parent = nullptr);
    ~ServerManager() override;

    ServerListModel *servers() const { return m_servers.get(); }
    const std::optional<ServerProfile> &activeServer() const { return m_activeServer; }
    QVariant activeServerValue() const;
    bool hasActiveServer() const { return m_activeServer.has_value(); }

    // The client of the active Xtream profile, or null (M3U profiles, or an Xtream profile served
    // through its M3U links because its account check failed).
    const XtreamService *xtreamService() const { return m_xtreamService.get(); }
    void setXtreamTimeouts(const XtreamTimeouts &t) { m_xtreamTimeouts = t; }
    // A new client for the profile's account (replacing any other).
    void useClientOf(const ServerProfile &profile);
    void dropClient() { m_xtreamService.reset(); }

    quint64 generation() const { return m_generation; }
    // Outdates every flow working for the catalogue of today.
    void beginNewCatalogue() { ++m_generation; }

    // The active profile in memory only.
    void setActive(const std::optional<ServerProfile> &profile);
    // Stores `id` as the one active profile.
    QCoro::Task<> storeActive(QString id);
    // With no active profile, makes the first unlocked listed profile (else the first) the active
    // one, stored, and re-reads the list. Returns the choice, or nothing when one was active or
    // none is listed.
    QCoro::Task<std::optional<ServerProfile>> activateFirstUnlocked();
    // Re-reads the stored profiles into `servers` and returns them, with their locks.
    QCoro::Task<QList<ServerProfile>> reload();
    // The backend's locks by profile id; they live in memory only and replace the ones before.
    void setLocks(QHash<QString, QString> locks);
    const QHash<QString, QString> &locks() const { return m_locks; }
    // Notes the account's expiry and connection limit from an account check on the profile and
    // stores it; does nothing when the answer has no "user_info".
    QCoro::Task<> recordAccount(ServerProfile profile, QJsonObject answer);

    // Stores a new, inactive profile.
    QCoro::Task<> addServer(ServerProfile profile);
    // Removes a profile; the active catalogue stays until another profile is activated.
    QCoro::Task<> deleteServer(QString id);

    // Panels answer wrong credentials with 200 and "auth": 0; that is a failed check, not an
    // account.
    static bool refusesAccount(const QJsonObject &answer);

signals:
    void activeServerChanged();
    // After the add and the delete, for the remote playlist store.
    void serverAdded(const ServerProfile &profile);
    void serverDeleted(const QString &id, const QString &name);

private:
    DatabaseService *m_db;
    std::unique_ptr<ServerListModel> m_servers;
    std::optional<ServerProfile> m_activeServer;
    std::unique_ptr<XtreamService> m_xtreamService;
    XtreamTimeouts m_xtreamTimeouts;
    quint64 m_generation = 0;
    QHash<QString, QString> m_locks;
};
