#pragma once

#include "server_model.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

// Keeps the local profiles in step with the device's playlists on the backend. The steps are
// hooks of the start-up and the profile operations; they do nothing until the backend client
// exists.
class RemotePlaylists : public QObject {
    Q_OBJECT

public:
    explicit RemotePlaylists(QObject *parent = nullptr);

    QCoro::Task<> _loadPlaylistsFromServer();
    QCoro::Task<> _syncPlaylistsFromServer();
    QCoro::Task<> _uploadPlaylistToServer(ServerProfile profile);
    QCoro::Task<> _deletePlaylistFromServer(QString id, QString name);

    // The sync runs every hour from the first call on, until stop().
    void _startHourlySync();
    void stop();

private:
    QTimer m_hourly;
    bool m_stopped = false;
};
