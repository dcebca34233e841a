#include "remote_playlists.h"

#include "loading_steps.h"

#include <QPointer>

RemotePlaylists::RemotePlaylists(QObject *parent)
    : QObject(parent)
{
    m_hourly.setInterval(std::chrono::hours(1));
    connect(&m_hourly, &QTimer::timeout, this, [this] { startDetached(_syncPlaylistsFromServer()); });
}

void RemotePlaylists::_startHourlySync()
{
    if (!m_stopped && !m_hourly.isActive())
        m_hourly.start();
}

void RemotePlaylists::stop()
{
    m_stopped = true;
    m_hourly.stop();
}

QCoro::Task<> RemotePlaylists::_loadPlaylistsFromServer()
{
    co_return;
}

QCoro::Task<> RemotePlaylists::_syncPlaylistsFromServer()
{
    co_return;
}

QCoro::Task<> RemotePlaylists::_uploadPlaylistToServer(ServerProfile profile)
{
    Q_UNUSED(profile);
    co_return;
}

QCoro::Task<> RemotePlaylists::_deletePlaylistFromServer(QString id, QString name)
{
    Q_UNUSED(id);
    Q_UNUSED(name);
    co_return;
}
