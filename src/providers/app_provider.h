#pragma once

#include "app_settings.h"
#include "catalogue_names.h"
#include "database_service.h"
#include "latest_request.h"
#include "catalogue_browser.h"
#include "discovery.h"
#include "library.h"
#include "list_models.h"
#include "playback_session.h"
#include "player_engine.h"
#include "server_model.h"
#include "stream_model.h"
#include "tmdb_service.h"
#include "m3u_service.h"
#include "xtream_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcoroqmltask.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QWindow;
class QJSEngine;

// The one state holder: owns the services, the player and every list the screens show.
// Scalar state notifies through `changed()` (one notification after each step, as screens
// re-read everything they show); lists are stable models whose rows are replaced in place.
//
// GCC 12 destroys temporaries of a `co_await` expression twice: every awaited task is a named
// local first.
//
// Operations that wait are C++ coroutines named after what they do; QML starts them through
// the `...Qml` entry points, which hand back a task QML may `.then()` on.
class AppProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The engine and the object that decides where its video is drawn; main() makes both.
    Q_PROPERTY(PlayerEngine *player READ player CONSTANT)
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
    Q_PROPERTY(PlaybackSession *playback READ playback CONSTANT)
    Q_PROPERTY(Library *library READ library CONSTANT)
    Q_PROPERTY(CatalogueBrowser *catalogue READ catalogue CONSTANT)
    Q_PROPERTY(Discovery *discovery READ discovery CONSTANT)
    Q_PROPERTY(StreamListModel *streams READ streams CONSTANT)
    Q_PROPERTY(StreamListModel *filteredStreams READ filteredStreams CONSTANT)
    Q_PROPERTY(CategoryListModel *categories READ categories CONSTANT)
    Q_PROPERTY(StreamListModel *history READ history CONSTANT)
    Q_PROPERTY(StreamListModel *favorites READ favorites CONSTANT)
    Q_PROPERTY(ServerListModel *servers READ servers CONSTANT)


    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    Q_PROPERTY(QString currentType READ currentType NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(double initProgress READ initProgress NOTIFY changed)
    Q_PROPERTY(QString initStatus READ initStatus NOTIFY changed)
    Q_PROPERTY(bool isReady READ isReady NOTIFY changed)
    Q_PROPERTY(QString movieLoadState READ movieLoadState NOTIFY changed)
    Q_PROPERTY(QString seriesLoadState READ seriesLoadState NOTIFY changed)
    Q_PROPERTY(int bgMovieSaved READ bgMovieSaved NOTIFY changed)
    Q_PROPERTY(int bgMovieTotal READ bgMovieTotal NOTIFY changed)
    Q_PROPERTY(int bgSeriesSaved READ bgSeriesSaved NOTIFY changed)
    Q_PROPERTY(int bgSeriesTotal READ bgSeriesTotal NOTIFY changed)
    Q_PROPERTY(QVariant activeServer READ activeServerValue NOTIFY changed)
    Q_PROPERTY(bool hasActiveServer READ hasActiveServer NOTIFY changed)
    Q_PROPERTY(AppSettings settings READ settings NOTIFY changed)
    Q_PROPERTY(QString macAddress READ macAddress NOTIFY changed)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY changed)
    Q_PROPERTY(QVariant currentStream READ currentStreamValue NOTIFY changed)
    Q_PROPERTY(int resumePosition READ resumePosition NOTIFY changed)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY changed)
    Q_PROPERTY(int episodeIndex READ episodeIndex NOTIFY changed)
    Q_PROPERTY(QString seriesName READ seriesName NOTIFY changed)
    Q_PROPERTY(QString seriesIcon READ seriesIcon NOTIFY changed)
    Q_PROPERTY(QString seriesCategory READ seriesCategory NOTIFY changed)
    // Playback (playback.cpp)
    Q_PROPERTY(QVariantList episodeList READ episodeList NOTIFY changed)

public:
    // Desktop mapping of the application life cycle: a hidden or minimised window is
    // "paused", quitting is "detached".
    enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
    Q_ENUM(AppLifecycleState)

    // What the holder is built from. The engine and the video controller may be absent (tests
    // of the catalogue); the holder owns neither.
    struct Services {
        DatabaseService *database = nullptr;
        PlayerEngine *engine = nullptr;
        QObject *videoController = nullptr;
        PlaybackTimings playbackTimings;
        const TmdbService *tmdb = nullptr; // null: no TMDB rows
    };

    // `startInit` false leaves start-up to the caller (tests).
    explicit AppProvider(const Services &services, bool startInit = true);
    // A given database and no engine.
    explicit AppProvider(DatabaseService *database, bool startInit = true);

    // The shared instance QML reads, built from `services`; call once, before QML first reads it.
    static void install(const Services &services);
    ~AppProvider() override;

    // The instance QML sees; created on first read.
    static AppProvider *create(QQmlEngine *, QJSEngine *);
    static AppProvider *instance();
    // Disposes and deletes the shared instance (end of main).
    static void destroyInstance();

    // A minimised or hidden main window counts as "paused".
    void watchWindow(QWindow *window);

    // --- operations
    void didChangeAppLifecycleState(AppLifecycleState state);
    QCoro::Task<> dispose();
    QCoro::Task<> updateSettings(AppSettings newSettings);
    QCoro::Task<> filterByCategory(QString category) { return m_catalogue->filterByCategory(std::move(category)); }
    Q_INVOKABLE void search(const QString &query) { m_catalogue->search(query); }
    QCoro::Task<> toggleFavorite(StreamModel stream);
    Q_INVOKABLE bool isFavorite(const QString &id) const { return m_library->isFavorite(id); }
    Q_INVOKABLE double getWatchProgress(const QString &id) const { return m_library->getWatchProgress(id); }

    // QML entry points of the waiting operations.
    Q_INVOKABLE QCoro::QmlTask updateSettingsQml(const AppSettings &s) { return updateSettings(s); }
    Q_INVOKABLE QCoro::QmlTask filterByCategoryQml(const QString &c) { return filterByCategory(c); }
    Q_INVOKABLE QCoro::QmlTask toggleFavoriteQml(const StreamModel &s) { return toggleFavorite(s); }

    // Start-up load; the constructor starts it without waiting.
    QCoro::Task<> _init();

    // --- discovery (forwarded to the dashboard)
    QCoro::Task<> _loadDashboard() { return m_discovery->_loadDashboard(); }
    QCoro::Task<std::optional<StreamModel>> resolveTmdbToLocal(StreamModel entry)
    {
        return m_discovery->resolveTmdbToLocal(std::move(entry));
    }
    QCoro::Task<StreamList> findSimilarLocal(StreamModel entry) { return m_discovery->findSimilarLocal(std::move(entry)); }
    QCoro::Task<std::optional<StreamModel>> smartPick(QString type) { return m_discovery->smartPick(std::move(type)); }
    Q_INVOKABLE QString qualityOf(const QString &name) const { return m_discovery->qualityOf(name); }
    void setTmdbListWait(std::chrono::milliseconds wait) { m_discovery->setTmdbListWait(wait); }
    const QSet<QString> &recentlyPicked() const { return m_discovery->recentlyPicked(); }

    // --- playback (forwarded to the playback session) -------------------------------------
    QCoro::Task<> playStream(StreamModel entry) { return m_playback->playStream(std::move(entry)); }
    QCoro::Task<> stopPlayback() { return m_playback->stopPlayback(); }
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekRelative(int seconds) { m_playback->seekRelative(seconds); }
    Q_INVOKABLE void seekTo(double seconds) { m_playback->seekTo(seconds); }
    Q_INVOKABLE void setEpisodeList(const QVariantList &episodes, int index, const QString &name,
                                    const QString &icon, const QString &category)
    {
        m_playback->setEpisodeList(episodes, index, name, icon, category);
    }
    QCoro::Task<> playNextEpisode() { return m_playback->playNextEpisode(); }
    Q_INVOKABLE QCoro::QmlTask playStreamQml(const StreamModel &s) { return playStream(s); }
    Q_INVOKABLE QCoro::QmlTask stopPlaybackQml() { return stopPlayback(); }
    Q_INVOKABLE QCoro::QmlTask playNextEpisodeQml() { return playNextEpisode(); }
    // The three subtitle appearance settings changed together and stored through updateSettings.
    Q_INVOKABLE QCoro::QmlTask updateSubtitleStyleQml(double size, const QString &color,
                                                      const QString &background);

    PlayerEngine *player() const { return m_engine; }
    QObject *controller() const { return m_videoController; }
    PlaybackSession *playback() const { return m_playback.get(); }
    Library *library() const { return m_library.get(); }
    CatalogueBrowser *catalogue() const { return m_catalogue.get(); }
    Discovery *discovery() const { return m_discovery.get(); }

    // --- lists
    StreamListModel *streams() const { return m_catalogue->streams(); }
    StreamListModel *filteredStreams() const { return m_catalogue->filteredStreams(); }
    CategoryListModel *categories() const { return m_catalogue->categories(); }
    StreamListModel *history() const { return m_library->history(); }
    StreamListModel *favorites() const { return m_library->favorites(); }
    ServerListModel *servers() const { return m_servers.get(); }

    // --- scalar state
    QString selectedCategory() const { return m_catalogue->selectedCategory(); }
    QString currentType() const { return m_catalogue->currentType(); }
    bool isLoading() const { return m_isLoading; }
    bool isInitialized() const { return m_isInitialized; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    double initProgress() const { return m_initProgress; }
    QString initStatus() const { return m_initStatus; }
    bool isReady() const { return m_isReady; }
    QString movieLoadState() const { return m_movieLoadState; }
    QString seriesLoadState() const { return m_seriesLoadState; }
    int bgMovieSaved() const { return m_bgMovieSaved; }
    int bgMovieTotal() const { return m_bgMovieTotal; }
    int bgSeriesSaved() const { return m_bgSeriesSaved; }
    int bgSeriesTotal() const { return m_bgSeriesTotal; }
    const std::optional<ServerProfile> &activeServer() const { return m_activeServer; }
    QVariant activeServerValue() const;
    bool hasActiveServer() const { return m_activeServer.has_value(); }
    const AppSettings &settings() const { return m_settings; }
    QString macAddress() const { return m_macAddress; }
    QString deviceKey() const { return m_deviceKey; }
    const QSet<QString> &favoriteIds() const { return m_library->favoriteIds(); }
    const std::optional<StreamModel> &currentStream() const { return m_playback->currentStream(); }
    QVariant currentStreamValue() const { return m_playback->currentStreamValue(); }
    int resumePosition() const { return m_playback->resumePosition(); }
    int retryCount() const { return m_playback->retryCount(); }
    const QVariantList &episodeList() const { return m_playback->episodeList(); }
    int episodeIndex() const { return m_playback->episodeIndex(); }
    QString seriesName() const { return m_playback->seriesName(); }
    QString seriesIcon() const { return m_playback->seriesIcon(); }
    QString seriesCategory() const { return m_playback->seriesCategory(); }
    DatabaseService *databaseService() const { return m_db; }

    // ===== Catalogue loading, server activation and background download =====
    // (catalogue_loader.cpp, background_download.cpp)
    Q_PROPERTY(QVariant bgPercent READ bgPercentValue NOTIFY changed)

public:
    // Makes `type` current and fills the lists for it; a forced reload downloads only the
    // types whose catalogue is missing.
    QCoro::Task<> loadData(QString type, bool forceRefresh = false);
    // Makes the profile active and replaces the catalogue with its own.
    QCoro::Task<> activateServer(ServerProfile profile);
    // Stores a new, inactive profile.
    QCoro::Task<> addServer(ServerProfile profile);
    // Removes a profile; the active catalogue stays until another profile is activated.
    QCoro::Task<> deleteServer(QString id);

    Q_INVOKABLE QCoro::QmlTask loadDataQml(const QString &type, bool forceRefresh = false)
    {
        return loadData(type, forceRefresh);
    }
    Q_INVOKABLE QCoro::QmlTask activateServerQml(const ServerProfile &p) { return activateServer(p); }
    Q_INVOKABLE QCoro::QmlTask addServerQml(const ServerProfile &p) { return addServer(p); }
    Q_INVOKABLE QCoro::QmlTask deleteServerQml(const QString &id) { return deleteServer(id); }

    // The client of the active Xtream profile, or null (M3U profiles, or an Xtream profile
    // served through its M3U links because its account check failed).
    const XtreamService *xtreamService() const { return m_xtreamService.get(); }

    // What one full-list download hands to its worker: copied there, shared with nothing.
    struct BackgroundRequest {
        QString url;
        HttpHeaders headers;
        QString host;
        QString username;
        QString password;
        xtream::CategoryMap catMap;
        QString kind; // "movie" or "series"
        std::chrono::milliseconds timeout{120'000};
        // Entries kept of the list (all when negative); the rest are dropped on the worker.
        qsizetype keep = -1;
        // Set by the holder when it goes away, so a worker never outlives the program's end.
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    // The worker's answer: entries in server order, already in record form.
    struct BackgroundAnswer {
        StreamList entries;
        qsizetype total = 0;   // elements of the server's array
        bool wholeList = false; // the array was read to its end
    };
    // Runs on the worker: downloads and decodes one list. Never throws.
    static BackgroundAnswer _fetchAndParseStreams(BackgroundRequest message);
    // Stores the first 500 entries of "movie" or "series" (first start only).
    QCoro::Task<> _preloadSample(QString type);
    // Full movie list, then the series list, after a short delay.
    QCoro::Task<> _loadBackgroundContent();
    // Downloads and stores one type in portions, with progress.
    QCoro::Task<> _downloadAndSaveType(QString url, QString categoriesAction, QString type);
    // Overall progress of the running downloads, 0..100; nullopt when nothing is measurable.
    std::optional<int> bgPercent() const;
    QVariant bgPercentValue() const;

    // Waits of the loading flows; tests shorten them.
    struct CatalogueTimings {
        std::chrono::milliseconds backgroundDelay{4'000};
        std::chrono::milliseconds betweenTypes{3'000};
        std::chrono::milliseconds sampleWait{12'000};
        std::chrono::milliseconds portionPause{50};
        std::chrono::milliseconds workerTimeout{120'000};
    };
    void setCatalogueTimings(const CatalogueTimings &t) { m_catalogueTimings = t; }
    void setXtreamTimeouts(const XtreamTimeouts &t) { m_xtreamTimeouts = t; }
    void setM3uOptions(const M3uService::Options &o) { m_m3uService = std::make_unique<M3uService>(nullptr, o); }

    static constexpr int portionSize = 300;
    static constexpr int sampleSize = 500;

private:
    // Shared steps of loading.
    QCoro::Task<> _finishStartup();
    // Awaits a downloaded list and saves it when it holds entries; true when it did. The list
    // is the whole catalogue of the types in `completes`.
    QCoro::Task<bool> _saveWhenAny(QCoro::Task<StreamList> fetching, QStringList completes);
    // Fetches again what a save cut short (a crash, a kill) left incomplete, behind the screen.
    QCoro::Task<> _completeCatalogue();
    // Waits `duration`, or until the holder starts going away; callers check m_tearingDown.
    QCoro::Task<> _pause(std::chrono::milliseconds duration);
    QCoro::Task<> _fetchMissing(QString type);
    QCoro::Task<> _storeCategoryOrder(QString type, xtream::CategoryMap categories);
    QCoro::Task<> _stopLivePlayback();
    void _startHourlySync();
    void _setLoadState(const QString &type, const QString &state);
    void _makeXtreamService(const ServerProfile &profile);

    // Hooks of the steps that need the backend, the device identity and the remote playlists;
    // they do nothing yet.
    QCoro::Task<> _connectPlayerEvents();
    QCoro::Task<> _ensureDeviceIdentity();
    QCoro::Task<> _startUserSync();
    QCoro::Task<> _loadPlaylistsFromServer();
    QCoro::Task<> _syncPlaylistsFromServer();
    QCoro::Task<> _uploadPlaylistToServer(ServerProfile profile);
    QCoro::Task<> _deletePlaylistFromServer(QString id, QString name);

    std::unique_ptr<M3uService> m_m3uService = std::make_unique<M3uService>();
    std::unique_ptr<XtreamService> m_xtreamService;
    XtreamTimeouts m_xtreamTimeouts;
    CatalogueTimings m_catalogueTimings;
    // Bumped by every activation: work started for an earlier catalogue stops instead of
    // writing into the new one.
    quint64 m_catalogueGeneration = 0;
    bool m_backgroundRunning = false;
    std::shared_ptr<std::atomic_bool> m_workerCancelled = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<QThreadPool> m_worker = std::make_unique<QThreadPool>();
    // ===== end of catalogue loading block =====

signals:
    void changed();
    // The holder is being destroyed (see m_tearingDown).
    void tearingDown();

private:
    void notify() { emit changed(); }
    // The settings and the active profile, shared with the parts that read them.
    void _setSettings(const AppSettings &settings);
    void _setActiveServer(const std::optional<ServerProfile> &server);
    void watchLifecycle();

    DatabaseService *m_db = nullptr;
    QPointer<PlayerEngine> m_engine;
    QPointer<QObject> m_videoController;

    std::unique_ptr<ServerListModel> m_servers;

    bool m_isLoading = false;
    bool m_isInitialized = false;
    std::optional<QString> m_errorMessage;
    double m_initProgress = 0;
    QString m_initStatus;
    bool m_isReady = false;
    QString m_movieLoadState = QStringLiteral("idle");
    QString m_seriesLoadState = QStringLiteral("idle");
    int m_bgMovieSaved = 0;
    int m_bgMovieTotal = 0;
    int m_bgSeriesSaved = 0;
    int m_bgSeriesTotal = 0;
    std::optional<ServerProfile> m_activeServer;
    AppSettings m_settings;
    QString m_macAddress;
    QString m_deviceKey;

    std::unique_ptr<CatalogueBrowser> m_catalogue;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<Discovery> m_discovery;
    std::unique_ptr<PlaybackSession> m_playback;

    std::unique_ptr<QTimer> m_playlistSyncTimer;

    bool m_listening = false;
    bool m_disposed = false;
    // Set (and tearingDown emitted) first thing in the destructor: pauses end at once, and the
    // flows that waited in them stop instead of waiting on a timer that never fires.
    bool m_tearingDown = false;

    // --- home screen
    // The library's rows the home screen shows beside the holder's own lists.
    Q_PROPERTY(StreamListModel *continueWatching READ continueWatching CONSTANT)
    Q_PROPERTY(StreamListModel *favoritesOfType READ favoritesOfType CONSTANT)
    Q_PROPERTY(StreamListModel *historyOfType READ historyOfType CONSTANT)

public:
    StreamListModel *continueWatching() const { return m_library->continueWatching(); }
    StreamListModel *favoritesOfType() const { return m_library->favoritesOfType(); }
    StreamListModel *historyOfType() const { return m_library->historyOfType(); }
    Q_INVOKABLE double progressOf(const StreamModel &entry) const { return m_library->progressOf(entry); }
    // Waiting discovery operations for QML: an entry or null, a list of entries.
    Q_INVOKABLE QCoro::QmlTask smartPickQml(const QString &type) { return m_discovery->smartPickQml(type); }
    Q_INVOKABLE QCoro::QmlTask resolveTmdbToLocalQml(const StreamModel &entry)
    {
        return m_discovery->resolveTmdbToLocalQml(entry);
    }
    Q_INVOKABLE QCoro::QmlTask findSimilarLocalQml(const StreamModel &entry)
    {
        return m_discovery->findSimilarLocalQml(entry);
    }

private:
    // --- end of home screen block
};

