#pragma once

#include "app_settings.h"
#include "database_service.h"
#include "loading_steps.h"
#include "m3u_service.h"
#include "server_model.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BackgroundDownload;
class CatalogueBrowser;
class DeviceIdentity;
class Discovery;
class Library;
class PlaybackSession;
class PlayerEngine;
class RemotePlaylists;
class ServerManager;
class UserSyncService;

// Puts a catalogue on screen: the start-up sequence (instant from what is stored, or a first
// download with progress), the switch between types with its forced reload, and the activation
// of a profile that replaces the catalogue with its own.
//
// Every step ends with `stepDone()`, once, whatever changed: the screens that read the holder
// re-read what they show then. The properties notify on their own as well.
class CatalogueLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The catalogue loader belongs to AppProvider")

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY isInitializedChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(double initProgress READ initProgress NOTIFY initProgressChanged)
    Q_PROPERTY(QString initStatus READ initStatus NOTIFY initProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    struct Parts {
        DatabaseService *database = nullptr;
        PlayerEngine *engine = nullptr; // may be absent
        ServerManager *servers = nullptr;
        DeviceIdentity *identity = nullptr;
        RemotePlaylists *remote = nullptr;
        CatalogueBrowser *catalogue = nullptr;
        Library *library = nullptr;
        Discovery *discovery = nullptr;
        PlaybackSession *playback = nullptr;
        BackgroundDownload *background = nullptr;
        loading::FlowGate *gate = nullptr;
        // Makes the user-data sync for the device id once it is known.
        std::function<UserSyncService *(const QString &mac)> startSync;
    };
    explicit CatalogueLoader(const Parts &parts, QObject *parent = nullptr);
    ~CatalogueLoader() override;

    void setTimings(const loading::CatalogueTimings &t) { m_timings = t; }
    // How long start-up waits for the backend's settings and user data.
    void setSyncWaits(std::chrono::milliseconds settings, std::chrono::milliseconds userData)
    {
        m_settingsWait = settings;
        m_userDataWait = userData;
    }
    void setM3uOptions(const M3uService::Options &o)
    {
        m_m3uService = std::make_unique<M3uService>(nullptr, o);
        m_m3uService->setGuideHintsSink(m_guideHints);
    }
    // Told the guide hints of every playlist the loader parses.
    void setGuideHintsSink(M3uService::GuideHintsSink sink)
    {
        m_guideHints = std::move(sink);
        m_m3uService->setGuideHintsSink(m_guideHints);
    }

    bool isLoading() const { return m_isLoading; }
    bool isInitialized() const { return m_isInitialized; }
    bool isReady() const { return m_isReady; }
    double initProgress() const { return m_initProgress; }
    QString initStatus() const { return m_initStatus; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    // Start-up load.
    QCoro::Task<> _init();
    // Makes `type` current and fills the lists for it; a forced reload downloads only the
    // types whose catalogue is missing.
    QCoro::Task<> loadData(QString type, bool forceRefresh = false);
    // Makes the profile active and replaces the catalogue with its own.
    QCoro::Task<> activateServer(ServerProfile profile);
    // After a playlist sync changed the profiles: the active account's lists when its catalogue
    // is empty, then the dashboard again.
    QCoro::Task<> reloadAfterPlaylistSync();

signals:
    void stepDone();
    void isLoadingChanged();
    void isInitializedChanged();
    void isReadyChanged();
    void initProgressChanged();
    void errorMessageChanged();
    // The stored settings, read at start-up; applied before the start goes on.
    void settingsLoaded(const AppSettings &settings);

private:
    QCoro::Task<> _finishStartup();
    // Fetches again what a save cut short (a crash, a kill) left incomplete, behind the screen.
    QCoro::Task<> _completeCatalogue();
    QCoro::Task<> _fetchMissing(QString type);
    // Stores the server's category order of each type that has none yet, behind the screen, after
    // a first start through the account's export (which brings no order); the open type is shown
    // again in it.
    QCoro::Task<> _storeMissingCategoryOrders();
    QCoro::Task<> _stopLivePlayback();
    // Start-up's backend steps: settings and user data, each waited for a bounded time.
    QCoro::Task<> _pullUserData();
    QCoro::Task<bool> saveWhenAny(QCoro::Task<StreamList> fetching, QStringList completes);

    // The state setters notify only on a change; notify() ends a step.
    void setLoading(bool on);
    void setReady(bool on);
    void setInitialized(bool on);
    void setProgress(double progress, const QString &status);
    void setError(std::optional<QString> message);
    void notify() { emit stepDone(); }

    DatabaseService *m_db;
    QPointer<PlayerEngine> m_engine;
    ServerManager *m_servers;
    DeviceIdentity *m_identity;
    RemotePlaylists *m_remote;
    CatalogueBrowser *m_catalogue;
    Library *m_library;
    Discovery *m_discovery;
    PlaybackSession *m_playback;
    BackgroundDownload *m_background;
    loading::FlowGate *m_gate;

    std::unique_ptr<M3uService> m_m3uService = std::make_unique<M3uService>();
    M3uService::GuideHintsSink m_guideHints;
    loading::CatalogueTimings m_timings;
    std::function<UserSyncService *(const QString &)> m_startSync;
    // The settings start-up read (and merged with the backend's).
    AppSettings m_settings;
    std::chrono::milliseconds m_settingsWait{4'000};
    std::chrono::milliseconds m_userDataWait{5'000};

    bool m_isLoading = false;
    bool m_isInitialized = false;
    bool m_isReady = false;
    double m_initProgress = 0;
    QString m_initStatus;
    std::optional<QString> m_errorMessage;
};
