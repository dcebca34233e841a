#pragma once

#include "backend_client.h"
#include "server_model.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class CatalogueBrowser;
class DatabaseService;
class DeviceIdentity;
class ServerManager;

// Keeps the local profiles in step with the device's playlists on the backend: loads them as
// "server_" profiles, drops the ones deleted on the portal, locks the protected ones, uploads
// what the user adds here and deletes what the user deletes. Every failure is silent; without a
// configured backend nothing is sent and nothing waits.
class RemotePlaylists : public QObject {
    Q_OBJECT

public:
    struct Parts {
        DatabaseService *database = nullptr;
        ServerManager *servers = nullptr;
        DeviceIdentity *identity = nullptr;
        CatalogueBrowser *catalogue = nullptr;
        BackendClient backend;
    };
    explicit RemotePlaylists(const Parts &parts, QObject *parent = nullptr);

    void setBackend(const BackendClient &backend) { m_backend = backend; }
    void setTimeout(std::chrono::milliseconds t) { m_timeout = t; }
    void setHourlyInterval(std::chrono::milliseconds t) { m_hourly.setInterval(t); }
    // Puts the new active profile's catalogue on screen after a sync changed it.
    void setCatalogueReload(std::function<QCoro::Task<>()> reload) { m_reloadCatalogue = std::move(reload); }

    QCoro::Task<> _loadPlaylistsFromServer();
    QCoro::Task<> _syncPlaylistsFromServer();
    QCoro::Task<> _uploadPlaylistToServer(ServerProfile profile);
    QCoro::Task<> _deletePlaylistFromServer(QString id, QString name);

    // The sync runs every hour from the first call on, until stop().
    void _startHourlySync();
    void stop();

signals:
    // The profiles, their locks or the active profile changed.
    void serversChanged();

private:
    DatabaseService *m_db;
    ServerManager *m_servers;
    DeviceIdentity *m_identity;
    CatalogueBrowser *m_catalogue;
    BackendClient m_backend;
    std::chrono::milliseconds m_timeout{10'000};
    std::function<QCoro::Task<>()> m_reloadCatalogue;
    QTimer m_hourly;
    bool m_stopped = false;
};
