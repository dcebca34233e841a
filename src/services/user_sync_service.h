#pragma once

#include "app_settings.h"
#include "backend_client.h"
#include "database_service.h"
#include "sync_clock.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct SyncTimings {
    std::chrono::milliseconds pushDelay{120'000}; // after the last change of a burst
    std::chrono::milliseconds pushTimeout{15'000};
    std::chrono::milliseconds pullTimeout{10'000};
    std::chrono::milliseconds cacheAge{30'000}; // a pulled snapshot serves again this long
};

// Keeps one snapshot of the user's settings, favourites and history per device on the backend:
// uploaded a while after changes (at once on pause and quit), downloaded and applied at start,
// so the user's data follows the device id across reinstallations.
//
// Diagnostics go to the console, each line beginning "[UserSync]"; they never hold the backend
// key. Without a configured backend nothing is sent and nothing waits.
class UserSyncService : public QObject {
    Q_OBJECT

public:
    // `clock` null: the real clock, owned by the service.
    UserSyncService(QString mac, DatabaseService *db, BackendClient backend, SyncClock *clock = nullptr,
                    QObject *parent = nullptr);
    ~UserSyncService() override;

    void setTimings(const SyncTimings &t) { m_timings = t; }
    const QString &mac() const { return m_mac; }
    bool isPushing() const { return m_isPushing; }
    bool hasScheduledPush() const { return m_pushTimer != 0; }
    const std::optional<QString> &lastPushedJson() const { return m_lastPushedJson; }
    const SettingsPairs &settingsSnapshot() const { return m_settingsSnapshot; }

    // Restarts the upload delay.
    void scheduleSync();
    // After a favourite or history change.
    void pushOne() { scheduleSync(); }
    void pushSettings(const SettingsPairs &settings);
    // Cancels the delay and uploads now.
    QCoro::Task<> pushNow();
    // Uploads the snapshot unless one is running or it equals the last one uploaded.
    QCoro::Task<> pushSnapshot();
    // Quitting: waits (at most `limit`) for a running upload, then uploads what changed since,
    // so the last change before quitting is never lost.
    QCoro::Task<> finish(std::chrono::milliseconds limit);

    QCoro::Task<std::optional<QJsonObject>> pullSnapshot();
    std::optional<QJsonObject> _freshCache() const;
    QCoro::Task<std::optional<QMap<QString, QString>>> pullSettings();
    // Applies the backend's favourites and history to the database. Failures escape.
    QCoro::Task<> pullAll();

    // The snapshot of the local data as uploaded: keys in their fixed order.
    QCoro::Task<QString> _snapshotText(int *favorites = nullptr, int *history = nullptr);

    // Where the "[UserSync]" lines go (the console unless set; tests read them).
    static void setLogSink(std::function<void(const QString &)> sink);

signals:
    // Each upload attempt ended (sent, skipped or failed).
    void pushEnded();
    // pullAll applied the backend's data.
    void pulled();

private:
    QCoro::Task<> upload(std::chrono::milliseconds timeout);

    QString m_mac;
    DatabaseService *m_db;
    BackendClient m_backend;
    std::unique_ptr<SyncClock> m_ownClock;
    SyncClock *m_clock;
    SyncTimings m_timings;

    quint64 m_pushTimer = 0;
    bool m_isPushing = false;
    std::optional<QString> m_lastPushedJson;
    SettingsPairs m_settingsSnapshot;
    std::optional<QJsonObject> m_cachedData;
    std::optional<QDateTime> m_cachedAt;
};
