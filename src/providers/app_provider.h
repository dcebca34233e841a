#pragma once

#include "app_settings.h"
#include "background_download.h"
#include "catalogue_browser.h"
#include "catalogue_loader.h"
#include "database_service.h"
#include "device_identity.h"
#include "discovery.h"
#include "channel_numbers.h"
#include "guide.h"
#include "parental_lock.h"
#include "library.h"
#include "list_models.h"
#include "loading_steps.h"
#include "playback_session.h"
#include "player_engine.h"
#include "remote_playlists.h"
#include "server_manager.h"
#include "tmdb_service.h"
#include "user_sync_service.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcoroqmltask.h>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QWindow;
class QJSEngine;

// The composition root: builds the parts from the services main() hands over, wires them, and
// exposes each to QML as a constant property. It forwards what the screens still read on the
// holder itself; those properties notify through `changed()`, re-emitted after each step of a
// part. Lists are stable models whose rows are replaced in place.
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
    Q_PROPERTY(ServerManager *serverManager READ serverManager CONSTANT)
    Q_PROPERTY(CatalogueLoader *loader READ loader CONSTANT)
    Q_PROPERTY(BackgroundDownload *download READ download CONSTANT)
    Q_PROPERTY(DeviceIdentity *identity READ identity CONSTANT)
    Q_PROPERTY(Guide *guide READ guide CONSTANT)
    Q_PROPERTY(ParentalLock *lock READ lock CONSTANT)
    Q_PROPERTY(ChannelNumbers *numbers READ numbers CONSTANT)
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
    Q_PROPERTY(QVariantList episodeList READ episodeList NOTIFY changed)
    Q_PROPERTY(QVariant bgPercent READ bgPercentValue NOTIFY changed)

public:
    // Desktop mapping of the application life cycle: a hidden or minimised window is
    // "paused", quitting is "detached".
    enum class AppLifecycleState { resumed,
                                   inactive,
                                   hidden,
                                   paused,
                                   detached };
    Q_ENUM(AppLifecycleState)

    // What the holder is built from. The engine and the video controller may be absent (tests
    // of the catalogue); the holder owns neither.
    struct Services {
        DatabaseService *database = nullptr;
        PlayerEngine *engine = nullptr;
        QObject *videoController = nullptr;
        PlaybackTimings playbackTimings;
        const TmdbService *tmdb = nullptr; // null: no TMDB rows
        // The backend of the playlist store and the user-data sync; unconfigured: none.
        BackendClient backend;
        SyncClock *syncClock = nullptr; // null: the real clock
        // How long after the catalogue is ready the guide is first refreshed; negative: never on
        // its own (tests ask for it).
        std::chrono::milliseconds guideStartDelay{-1};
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

    // The settings screen's history and category dialogs.
    // Maps of name and count of the type's categories, in the stored order.
    QCoro::Task<QVariantList> categoryCounts(QString type);
    // "live" clears the history of every type; "movie" and "series" only theirs.
    QCoro::Task<> clearHistory(QString type);
    Q_INVOKABLE QCoro::QmlTask categoryCountsQml(const QString &type) { return categoryCounts(type); }
    Q_INVOKABLE QCoro::QmlTask clearHistoryQml(const QString &type) { return clearHistory(type); }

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
    // A past programme of a live channel from its archive; nothing happens when the channel has
    // none for that time.
    QCoro::Task<> playArchive(StreamModel channel, qint64 start, qint64 stop, QString title);
    Q_INVOKABLE QCoro::QmlTask playArchiveQml(const StreamModel &channel, qint64 start, qint64 stop,
                                              const QString &title)
    {
        return playArchive(channel, start, stop, title);
    }
    Q_INVOKABLE QCoro::QmlTask stopPlaybackQml() { return stopPlayback(); }
    // Toggles back to the live channel played before this one, unless the lock hides it now;
    // answers whether it did.
    QCoro::Task<bool> playLastChannel();
    Q_INVOKABLE QCoro::QmlTask playLastChannelQml() { return playLastChannel(); }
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
    ServerManager *serverManager() const { return m_servers.get(); }
    CatalogueLoader *loader() const { return m_loader.get(); }
    BackgroundDownload *download() const { return m_background.get(); }
    DeviceIdentity *identity() const { return m_identity.get(); }
    Guide *guide() const { return m_guide.get(); }
    ParentalLock *lock() const { return m_lock.get(); }
    ChannelNumbers *numbers() const { return m_numbers.get(); }
    RemotePlaylists *remotePlaylists() const { return m_remote.get(); }
    // Made by start-up once the device id is known; null before.
    UserSyncService *syncService() const { return m_sync.get(); }
    // Delays and time-outs of the user-data sync, for the service start-up makes.
    void setSyncTimings(const SyncTimings &t) { m_syncTimings = t; }
    // How long quitting waits for the last upload of the user's data.
    void setQuitUploadLimit(std::chrono::milliseconds limit) { m_quitUploadLimit = limit; }

    // --- lists
    StreamListModel *streams() const { return m_catalogue->streams(); }
    StreamListModel *filteredStreams() const { return m_catalogue->filteredStreams(); }
    CategoryListModel *categories() const { return m_catalogue->categories(); }
    StreamListModel *history() const { return m_library->history(); }
    StreamListModel *favorites() const { return m_library->favorites(); }
    ServerListModel *servers() const { return m_servers->servers(); }

    // --- scalar state
    QString selectedCategory() const { return m_catalogue->selectedCategory(); }
    QString currentType() const { return m_catalogue->currentType(); }
    bool isLoading() const { return m_loader->isLoading(); }
    bool isInitialized() const { return m_loader->isInitialized(); }
    // The latest message of a loading step or of playback.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    double initProgress() const { return m_loader->initProgress(); }
    QString initStatus() const { return m_loader->initStatus(); }
    bool isReady() const { return m_loader->isReady(); }
    QString movieLoadState() const { return m_background->movieLoadState(); }
    QString seriesLoadState() const { return m_background->seriesLoadState(); }
    int bgMovieSaved() const { return m_background->bgMovieSaved(); }
    int bgMovieTotal() const { return m_background->bgMovieTotal(); }
    int bgSeriesSaved() const { return m_background->bgSeriesSaved(); }
    int bgSeriesTotal() const { return m_background->bgSeriesTotal(); }
    std::optional<int> bgPercent() const { return m_background->bgPercent(); }
    QVariant bgPercentValue() const { return m_background->bgPercentValue(); }
    const std::optional<ServerProfile> &activeServer() const { return m_servers->activeServer(); }
    QVariant activeServerValue() const { return m_servers->activeServerValue(); }
    bool hasActiveServer() const { return m_servers->hasActiveServer(); }
    const AppSettings &settings() const { return m_settings; }
    QString macAddress() const { return m_identity->macAddress(); }
    QString deviceKey() const { return m_identity->deviceKey(); }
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

    // --- catalogue loading and profiles (forwarded to the loader and the server manager)
    QCoro::Task<> loadData(QString type, bool forceRefresh = false)
    {
        return m_loader->loadData(std::move(type), forceRefresh);
    }
    QCoro::Task<> activateServer(ServerProfile profile) { return m_loader->activateServer(std::move(profile)); }
    QCoro::Task<> addServer(ServerProfile profile);
    QCoro::Task<> deleteServer(QString id);

    Q_INVOKABLE QCoro::QmlTask loadDataQml(const QString &type, bool forceRefresh = false)
    {
        return loadData(type, forceRefresh);
    }
    // For the servers screen, which goes home when an activation leaves no error: true then.
    QCoro::Task<bool> activateServerChecked(ServerProfile profile);
    // The add dialog's save: stores the new profile, then makes it the active one.
    QCoro::Task<bool> addAndActivateServer(ServerProfile profile);
    Q_INVOKABLE QCoro::QmlTask activateServerQml(const ServerProfile &p) { return activateServerChecked(p); }
    Q_INVOKABLE QCoro::QmlTask addServerQml(const ServerProfile &p) { return addServer(p); }
    Q_INVOKABLE QCoro::QmlTask addAndActivateServerQml(const ServerProfile &p) { return addAndActivateServer(p); }
    Q_INVOKABLE QCoro::QmlTask deleteServerQml(const QString &id) { return deleteServer(id); }

    const XtreamService *xtreamService() const { return m_servers->xtreamService(); }

    // The series page's seasons and episodes: the active account's answer for the series, or an
    // empty map (an M3U playlist, or a failed request).
    QCoro::Task<QVariantMap> getSeriesDetail(QString seriesId);
    Q_INVOKABLE QCoro::QmlTask getSeriesDetailQml(const QString &seriesId) { return getSeriesDetail(seriesId); }

    // Waits of the loading flows and the clients' time-outs; tests shorten them.
    using CatalogueTimings = loading::CatalogueTimings;
    void setCatalogueTimings(const CatalogueTimings &t);
    void setXtreamTimeouts(const XtreamTimeouts &t) { m_servers->setXtreamTimeouts(t); }
    void setM3uOptions(const M3uService::Options &o) { m_loader->setM3uOptions(o); }

signals:
    void changed();

private:
    void notify() { emit changed(); }
    // The settings, shared with the parts that read them.
    void _setSettings(const AppSettings &settings);
    void watchLifecycle();
    // What the lock hides changed: every list is read again.
    void applyLock();
    UserSyncService *startSync(const QString &mac);

    DatabaseService *m_db = nullptr;
    QPointer<PlayerEngine> m_engine;
    QPointer<QObject> m_videoController;

    AppSettings m_settings;
    std::optional<QString> m_errorMessage;

    // Declared first, so it outlives every part whose detached flows pause on it.
    std::unique_ptr<loading::FlowGate> m_gate;
    std::unique_ptr<ServerManager> m_servers;
    std::unique_ptr<DeviceIdentity> m_identity;
    std::unique_ptr<RemotePlaylists> m_remote;
    std::unique_ptr<CatalogueBrowser> m_catalogue;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<Discovery> m_discovery;
    std::unique_ptr<PlaybackSession> m_playback;
    std::unique_ptr<BackgroundDownload> m_background;
    std::unique_ptr<CatalogueLoader> m_loader;
    std::unique_ptr<Guide> m_guide;
    std::unique_ptr<ParentalLock> m_lock;
    std::unique_ptr<ChannelNumbers> m_numbers;
    BackendClient m_backend;
    SyncClock *m_syncClock = nullptr;
    std::unique_ptr<UserSyncService> m_sync;
    SyncTimings m_syncTimings;
    std::chrono::milliseconds m_quitUploadLimit{4'000};

    bool m_listening = false;
    bool m_disposed = false;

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
