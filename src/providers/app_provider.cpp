/*
 * Builds the parts of the application, joins them with signals and callbacks, and gives QML one
 * object to read and call. Steps of the loader, the lists and playback come back as signals and
 * lead to notify(), while settings and the parental lock's filter go out from here to the parts
 * that use them. One holder is shared through g_instance: install() has to come before the first
 * instance() or create(), and destroyInstance() runs dispose() to its end before deleting. Flows
 * guard themselves with a QPointer to the holder, because it may be deleted while they wait.
 * m_sync stays null until startSync() is called, so uploads test it first.
 */
#include "app_provider.h"

#include "guide_rules.h"
#include "logging.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {

// Set by install() or by the first instance(), and cleared by the destructor of the very object it
// points to.
AppProvider *g_instance = nullptr;

// The settings row that keeps the parental lock's wrong tries between runs.
const QString lockTriesKey = QStringLiteral("parental_wrong_tries");

} // namespace

AppProvider::AppProvider(DatabaseService *database, bool startInit)
    : AppProvider(Services{.database = database}, startInit)
{
}

// The initializer list creates the parts that need at most the database; the body creates those
// that take pointers to other parts, so a part has to be built before the Parts that name it.
// Connections follow once both ends exist.
AppProvider::AppProvider(const Services &services, bool startInit)
    : m_db(services.database),
      m_engine(services.engine),
      m_videoController(services.videoController),
      m_gate(std::make_unique<loading::FlowGate>()),
      m_servers(std::make_unique<ServerManager>(m_db)),
      m_identity(std::make_unique<DeviceIdentity>(m_db)),
      m_catalogue(std::make_unique<CatalogueBrowser>(m_db)),
      m_library(std::make_unique<Library>(m_db)),
      m_backend(services.backend),
      m_syncClock(services.syncClock)
{
    m_remote = std::make_unique<RemotePlaylists>(RemotePlaylists::Parts{
        .database = m_db,
        .servers = m_servers.get(),
        .identity = m_identity.get(),
        .catalogue = m_catalogue.get(),
        .backend = m_backend,
    });
    m_discovery = std::make_unique<Discovery>(m_db, m_library.get(), services.tmdb);
    m_playback = std::make_unique<PlaybackSession>(m_db, m_engine, m_library->history(),
                                                   services.playbackTimings);
    m_background = std::make_unique<BackgroundDownload>(BackgroundDownload::Parts{
        .database = m_db,
        .servers = m_servers.get(),
        .catalogue = m_catalogue.get(),
        .discovery = m_discovery.get(),
        .gate = m_gate.get(),
    });
    // The loader gets startSync as a callback, so the sync service is created only when the loader
    // has a mac to pass.
    m_loader = std::make_unique<CatalogueLoader>(CatalogueLoader::Parts{
        .database = m_db,
        .engine = m_engine,
        .servers = m_servers.get(),
        .identity = m_identity.get(),
        .remote = m_remote.get(),
        .catalogue = m_catalogue.get(),
        .library = m_library.get(),
        .discovery = m_discovery.get(),
        .playback = m_playback.get(),
        .background = m_background.get(),
        .gate = m_gate.get(),
        .startSync = [this](const QString &mac) { return startSync(mac); },
    });
    // The loader already holds a pointer to m_remote, so the way back is a callback set once both
    // exist.
    m_remote->setCatalogueReload([this] { return m_loader->reloadAfterPlaylistSync(); });
    // The guide keeps its own file in the folder of the main database: with /data/main.db the path
    // becomes /data/zavora_guide.db. Without a database the path is empty.
    m_guide = std::make_unique<Guide>(Guide::Parts{
        .servers = m_servers.get(),
        .databasePath = m_db ? QFileInfo(m_db->filePath()).absoluteDir().filePath(QStringLiteral("zavora_guide.db"))
                             : QString(),
    });
    // Live rows show what is on from the guide's reads, never from a query of their own.
    m_catalogue->filteredStreams()->setNowNext([guide = QPointer<Guide>(m_guide.get())](const StreamModel &s) {
        // Films, series and a guide that is already gone give an invalid QVariant, which stands
        // for "nothing to show".
        return guide && s.streamType == QLatin1String("live") ? QVariant(guide->nowNext(s.id)) : QVariant();
    });
    connect(m_guide.get(), &Guide::nowNextRead, m_catalogue->filteredStreams(), &StreamListModel::nowNextRead);
    m_lock = std::make_unique<ParentalLock>();
    if (m_db) {
        // The lock knows nothing of the database; it hands over the text to keep. The QPointer
        // turns a late call into a no-op once the database is gone.
        m_lock->setTriesStore([db = QPointer<DatabaseService>(m_db)](const QString &tries) {
            if (db)
                startDetached(db->saveSetting(lockTriesKey, tries));
        });
    }
    m_numbers = std::make_unique<ChannelNumbers>(m_db);
    m_loader->setGuideHintsSink([guide = QPointer<Guide>(m_guide.get()),
                                 numbers = QPointer<ChannelNumbers>(m_numbers.get())](const QString &link, M3uGuideHints hints) {
        // The marks have to be read before the guide's turn, because std::move(hints) below gives
        // the channel list away.
        if (numbers)
            numbers->takeMarks(guide_rules::marksOf(hints.channels));
        if (guide)
            guide->takeM3uHints(link, std::move(hints));
    });
    connect(m_guide.get(), &Guide::panelChannelsRead, m_numbers.get(),
            [this](const QList<GuideChannel> &channels) { m_numbers->takeMarks(guide_rules::marksOf(channels)); });
    // Entries the panel marks adult leave the lists the lock shortens.
    connect(m_numbers.get(), &ChannelNumbers::marksStored, this, [this] {
        // New marks change the lists only while the lock hides something; otherwise the reloads in
        // applyLock() would be wasted.
        if (m_lock->hiding())
            applyLock();
    });
    // The numbers follow the stored live list.
    connect(m_loader.get(), &CatalogueLoader::stepDone, m_numbers.get(), &ChannelNumbers::scheduleReload);
    connect(m_loader.get(), &CatalogueLoader::isReadyChanged, m_numbers.get(), &ChannelNumbers::scheduleReload);
    connect(m_lock.get(), &ParentalLock::filterChanged, this, &AppProvider::applyLock);
    connect(m_lock.get(), &ParentalLock::changed, this, [this] {
        // The second argument is true only for a lock that is switched on and currently open. A
        // lock that is switched off gives false, the same as a closed one, so the filter has to
        // tell those two apart.
        m_catalogue->setLock(m_lock->filter(), m_lock->enabled() && m_lock->unlocked());
    });
    // A channel the guide has nothing on yet asks the panel for its now and next.
    connect(m_playback.get(), &PlaybackSession::currentStreamChanged, m_guide.get(), [this] {
        // The stream is empty when playback has none, and the signal fires for that change too, so
        // it is tested before use.
        const auto &stream = m_playback->currentStream();
        if (stream && stream->streamType == QLatin1String("live"))
            m_guide->requestShortEpg(stream->id);
    });
    // A negative delay, such as -1, leaves the automatic guide reads unconnected. Zero still
    // connects them and runs the read from the event loop rather than inside the signal.
    if (services.guideStartDelay.count() >= 0) {
        // The guide never delays start-up: it is read once the catalogue shows, and again when
        // the playlist changes.
        const auto delay = services.guideStartDelay;
        const auto start = [this, delay] {
            // Both signals below share this test: a server change that comes while the catalogue
            // is still loading does nothing here, and the later isReadyChanged starts the read
            // instead.
            if (!m_loader->isReady())
                return;
            // With the guide as context object, the timer's call is dropped if the guide is
            // destroyed during the delay.
            QTimer::singleShot(delay, m_guide.get(), [this] {
                m_guide->setAutoRefresh(true);
                m_guide->refreshIfStale();
            });
        };
        connect(m_loader.get(), &CatalogueLoader::isReadyChanged, m_guide.get(), start);
        connect(m_servers.get(), &ServerManager::activeServerChanged, m_guide.get(), start);
    }

    // Who follows whom.
    connect(m_catalogue.get(), &CatalogueBrowser::currentTypeChanged, m_library.get(),
            [this] { m_library->setType(m_catalogue->currentType()); });
    // The connection reports only later changes, so the library is given the starting type by
    // hand.
    m_library->setType(m_catalogue->currentType());
    connect(m_servers.get(), &ServerManager::activeServerChanged, m_playback.get(),
            [this] { m_playback->setServer(m_servers->activeServer()); });
    // Playback starts from the settings held now; settingsLoaded replaces them through
    // _setSettings() once the stored ones are read.
    m_playback->setSettings(m_settings);
    connect(m_loader.get(), &CatalogueLoader::settingsLoaded, this, &AppProvider::_setSettings);
    connect(m_servers.get(), &ServerManager::serverAdded, m_remote.get(),
            [this](const ServerProfile &p) { startDetached(m_remote->_uploadPlaylistToServer(p)); });
    connect(m_servers.get(), &ServerManager::serverDeleted, m_remote.get(),
            [this](const QString &id, const QString &name) {
                startDetached(m_remote->_deletePlaylistFromServer(id, name));
            });
    connect(m_remote.get(), &RemotePlaylists::serversChanged, this, &AppProvider::notify);
    // Changes of the user's data reach the backend: playback's saves of the place at once, a
    // finished entry leaving the history after the usual delay.
    connect(m_playback.get(), &PlaybackSession::userDataChanged, this, [this](bool uploadNow) {
        if (!m_sync)
            return;
        if (uploadNow)
            startDetached(m_sync->pushNow());
        else
            m_sync->pushOne();
    });

    // The one message the screens show: the latest of loading and playback.
    connect(m_loader.get(), &CatalogueLoader::errorMessageChanged, this,
            [this] { m_errorMessage = m_loader->errorMessage(); });
    // Either part overwrites the whole message, so when playback clears its error, a text left by
    // the loader goes as well.
    connect(m_playback.get(), &PlaybackSession::errorMessageChanged, this, [this] {
        m_errorMessage = m_playback->errorMessage();
        notify();
    });

    // Screens that read the holder's own properties re-read them after each step of a part.
    connect(m_loader.get(), &CatalogueLoader::stepDone, this, &AppProvider::notify);
    connect(m_background.get(), &BackgroundDownload::progressChanged, this, &AppProvider::notify);
    connect(m_catalogue.get(), &CatalogueBrowser::listChanged, this, &AppProvider::notify);
    connect(m_library.get(), &Library::favoritesChanged, this, &AppProvider::notify);
    connect(m_library.get(), &Library::historyChanged, this, &AppProvider::notify);
    connect(m_discovery.get(), &Discovery::rowsChanged, this, &AppProvider::notify);
    // The loop works because these signals share one type, a PlaybackSession signal without
    // arguments. A signal with parameters cannot join the list and needs a connect of its own.
    for (auto signal : {&PlaybackSession::currentStreamChanged, &PlaybackSession::resumePositionChanged,
                        &PlaybackSession::retryCountChanged, &PlaybackSession::episodesChanged,
                        &PlaybackSession::opened})
        connect(m_playback.get(), signal, this, &AppProvider::notify);

    watchLifecycle();
    // This comes last because a QCoro task runs at once up to its first real wait: _init() already
    // uses the lock and the loader, and their signals must find their receivers connected.
    if (startInit)
        startDetached(_init());
}

// Restores the lock's count of wrong tries before the loader starts. Without a database it goes
// straight to the loader.
QCoro::Task<> AppProvider::_init()
{
    QPointer<AppProvider> self(this);
    if (m_db) {
        // Wrong PIN tries count across restarts; a lost read only forgets them.
        try {
            auto reading = m_db->getSetting(lockTriesKey);
            // No value means the row was never saved, and the lock then keeps the count it has.
            const std::optional<QString> tries = co_await reading;
            if (!self)
                co_return;
            if (tries)
                m_lock->restoreTries(*tries);
        } catch (...) {
            qCWarning(lcLoader) << "reading the wrong PIN tries failed:" << logging::currentError();
        }
    }
    auto loading = m_loader->_init();
    co_await loading;
}

QCoro::Task<> AppProvider::playArchive(StreamModel channel, qint64 start, qint64 stop, QString title)
{
    const QString url = m_guide->archiveUrl(channel.id, start, stop);
    // An empty address means there is nothing to play. The caller still gets a task it can await,
    // one that is already finished, and playback is left untouched.
    if (url.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return m_playback->playArchive(std::move(channel), url, start, stop, std::move(title));
}

AppProvider::~AppProvider()
{
    // Pauses of the detached flows end at once, and the flows that waited in them stop.
    m_gate->close();
    // A holder built directly, not through install() or instance(), must not clear the pointer to
    // the shared one.
    if (g_instance == this)
        g_instance = nullptr;
}

// QML's singleton factory: whichever engine asks gets the same shared holder, so both arguments
// stay unused.
AppProvider *AppProvider::create(QQmlEngine *, QJSEngine *)
{
    AppProvider *p = instance();
    // The holder outlives every engine that reads it; main() deletes it.
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

void AppProvider::install(const Services &services)
{
    Q_ASSERT(!g_instance);
    // g_instance is still null while this constructor runs, and _init() starts inside it. Code
    // reached from there must not call instance(), which would build a second holder.
    g_instance = new AppProvider(services, true);
}

AppProvider *AppProvider::instance()
{
    // Without install() (tools and tests that never play), the shared database and no engine.
    if (!g_instance)
        g_instance = new AppProvider(DatabaseService::shared(), true);
    return g_instance;
}

void AppProvider::destroyInstance()
{
    if (!g_instance)
        return;
    AppProvider *p = g_instance;
    // waitFor() spins an event loop until dispose() ends, so timers and network replies still run
    // here. g_instance stays set meanwhile, and calls to instance() get the same object; the
    // destructor clears it.
    QCoro::waitFor(p->dispose());
    delete p;
}

void AppProvider::watchLifecycle()
{
    // The cast fails for a program without a GUI application, such as a console tool; no lifecycle
    // events are followed then.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    m_listening = true;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // dispose() clears this flag but leaves the connection in place, so state changes during
        // the shut-down end here.
        if (!m_listening)
            return;
        switch (s) {
        case Qt::ApplicationSuspended:
        case Qt::ApplicationHidden:
            didChangeAppLifecycleState(AppLifecycleState::paused);
            break;
        case Qt::ApplicationInactive:
            didChangeAppLifecycleState(AppLifecycleState::inactive);
            break;
        case Qt::ApplicationActive:
            didChangeAppLifecycleState(AppLifecycleState::resumed);
            break;
        }
    });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_listening)
            didChangeAppLifecycleState(AppLifecycleState::detached);
    });
}

void AppProvider::watchWindow(QWindow *window)
{
    // Minimizing one window need not change the state of the application, so it is watched
    // separately. When both report the same step, paused is handled twice, so its handling has to
    // bear repetition.
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
        if (m_listening && (v == QWindow::Minimized || v == QWindow::Hidden))
            didChangeAppLifecycleState(AppLifecycleState::paused);
    });
}

void AppProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Playback pauses when the application goes to the background and does not resume by itself.
    if (state == AppLifecycleState::paused)
        m_playback->pauseInBackground();
    // Paused and detached both upload the user's data, but only paused touches playback. Inactive
    // and resumed end here, so a mere loss of focus neither pauses nor uploads.
    if (state != AppLifecycleState::paused && state != AppLifecycleState::detached)
        return;
    if (m_sync)
        startDetached(m_sync->pushNow());
}

// Creates the service on the first call and returns the same one afterwards, so the mac of a later
// call is ignored. The holder keeps ownership; callers get a plain pointer.
UserSyncService *AppProvider::startSync(const QString &mac)
{
    if (!m_sync) {
        m_sync = std::make_unique<UserSyncService>(mac, m_db, m_backend, m_syncClock);
        m_sync->setTimings(m_syncTimings);
        // User data that arrives after start-up stopped waiting for it still shows.
        connect(m_sync.get(), &UserSyncService::pulled, this, [this] {
            // While start-up is still running, the lists are left to it; reloading them here as
            // well would only repeat the reads.
            if (!m_loader->isInitialized())
                return;
            startDetached(m_library->reloadFavorites());
            startDetached(m_library->reloadHistory());
        });
    }
    return m_sync.get();
}

QCoro::Task<> AppProvider::dispose()
{
    // A second call returns at once, even if the first is still waiting, so its end does not mean
    // that the shut-down is complete.
    if (m_disposed)
        co_return;
    m_disposed = true;
    m_listening = false;
    m_remote->stop();
    QPointer<AppProvider> self(this);
    // Nothing is notified from here on: listeners may already be going away.
    disconnect(m_playback.get(), nullptr, this, nullptr);
    // Only connections received by the holder are cut. Those with another part as receiver stay,
    // such as the guide following the current stream. Playback's userDataChanged is among the cut
    // ones, so a save made while the engine stops starts no upload of its own; the last upload is
    // left to finish() below.
    disconnect(m_library.get(), nullptr, this, nullptr);
    disconnect(m_catalogue.get(), nullptr, this, nullptr);
    disconnect(m_discovery.get(), nullptr, this, nullptr);
    disconnect(m_loader.get(), nullptr, this, nullptr);
    disconnect(m_background.get(), nullptr, this, nullptr);
    auto stopping = m_playback->stopEngine();
    co_await stopping;
    if (!self)
        co_return;
    m_playback->shutDown();
    // The user's last change reaches the backend even when an upload was running at the quit.
    if (m_sync) {
        auto uploading = m_sync->finish(m_quitUploadLimit);
        co_await uploading;
        if (!self)
            co_return;
    }
    // A null receiver matches every listener, so nobody hears this signal from the holder any
    // more.
    disconnect(this, &AppProvider::changed, nullptr, nullptr);
}

// Spreads the settings in memory only. Saving, uploading and notifying belong to updateSettings(),
// so the loader can deliver stored settings through here without writing them back.
void AppProvider::_setSettings(const AppSettings &settings)
{
    m_settings = settings;
    m_playback->setSettings(settings);
    m_catalogue->setSettings(settings);
    m_lock->setSettings(settings);
}

// Returns false when there is no earlier channel, no database, or the entry is no longer stored.
// True means that the play request ran to its end, not that a picture appeared.
QCoro::Task<bool> AppProvider::playLastChannel()
{
    const auto &previous = m_playback->previousChannel();
    if (!previous || !m_db)
        co_return false;
    QPointer<AppProvider> self(this);
    // Reads the entry afresh by its id instead of replaying the remembered copy. The reference
    // above is used only before the wait, since playback may change its previous channel
    // meanwhile.
    auto reading = m_db->getStreamById(previous->id);
    const std::optional<StreamModel> entry = co_await reading;
    if (!self || !entry)
        co_return false;
    auto playing = m_playback->playStream(*entry);
    co_await playing;
    co_return true;
}

void AppProvider::applyLock()
{
    // Started ahead of the reloads below, so the database is asked to take the new filter before
    // it is asked for the lists.
    if (m_db)
        startDetached(m_db->setLockFilter(m_lock->filter()));
    // The browser already follows the lock (ParentalLock::changed); its cached pages do not.
    m_catalogue->clearCache();
    if (!m_loader->isReady() || !m_servers->activeServer())
        return; // start-up reads every list after this
    QPointer<AppProvider> self(this);
    // The pointer is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while captures would die with this temporary lambda at the first wait.
    startDetached([](QPointer<AppProvider> self) -> QCoro::Task<> {
        auto favorites = self->m_library->reloadFavorites();
        co_await favorites;
        if (!self)
            co_return;
        auto history = self->m_library->reloadHistory();
        co_await history;
        if (!self)
            co_return;
        // The dashboard is made of discovery rows and has no list of its own type, so it is
        // rebuilt by a different call.
        if (self->m_catalogue->currentType() != QLatin1String("dashboard")) {
            auto reloading = self->loadData(self->m_catalogue->currentType());
            co_await reloading;
        } else {
            auto rows = self->m_discovery->_loadDashboard();
            co_await rows;
        }
        if (self)
            self->notify();
    }(self));
}

void AppProvider::setCatalogueTimings(const CatalogueTimings &t)
{
    m_loader->setTimings(t);
    m_background->setTimings(t);
}

QCoro::Task<> AppProvider::addServer(ServerProfile profile)
{
    QPointer<AppProvider> self(this);
    auto adding = m_servers->addServer(std::move(profile));
    co_await adding;
    if (self)
        notify();
}

QCoro::Task<bool> AppProvider::activateServerChecked(ServerProfile profile)
{
    QPointer<AppProvider> self(this);
    auto activating = activateServer(std::move(profile));
    co_await activating;
    // activateServer() gives no result, so success is read from the shared message: false if any
    // message stands at the end, whichever part set it, or if the holder is gone.
    co_return self && !m_errorMessage;
}

QCoro::Task<bool> AppProvider::addAndActivateServer(ServerProfile profile)
{
    QPointer<AppProvider> self(this);
    // Copied here and moved only below, because the profile is needed for both steps. A failure
    // thrown while adding leaves the flow at the wait, and the server is not activated.
    auto adding = addServer(profile);
    co_await adding;
    if (!self)
        co_return false;
    auto activating = activateServerChecked(std::move(profile));
    co_return co_await activating;
}

QCoro::Task<> AppProvider::deleteServer(QString id)
{
    QPointer<AppProvider> self(this);
    auto deleting = m_servers->deleteServer(std::move(id));
    co_await deleting;
    if (self)
        notify();
}

void AppProvider::togglePlayPause()
{
    m_playback->togglePlayPause();
    notify();
}

QCoro::QmlTask AppProvider::updateSubtitleStyleQml(double size, const QString &color,
                                                   const QString &background)
{
    // Starts from the current settings so that only the three subtitle values change.
    // updateSettings() takes its argument by value, so this local may end while the save is still
    // running.
    AppSettings changed = m_settings;
    changed.subtitleSize = size;
    changed.subtitleColor = color;
    changed.subtitleBackground = background;
    return updateSettings(changed);
}

QCoro::Task<> AppProvider::updateSettings(AppSettings newSettings)
{
    // The new values apply before the save, so if the save throws, they stay in force for this run
    // without being stored or uploaded.
    _setSettings(newSettings);
    // A failed save escapes to the caller (the settings screen) before anything is notified.
    QPointer<AppProvider> self(this);
    auto saving = m_db->saveSettings(m_settings);
    co_await saving;
    if (!self)
        co_return;
    if (m_sync)
        m_sync->pushSettings(m_settings.toMap());
    // Cleared before notify(), or screens reading the lists again could get pages built under the
    // old settings.
    m_catalogue->clearCache();
    notify();
    // Reloading the current type re-applies hidden categories and the live sort order.
    if (m_catalogue->currentType() != QLatin1String("dashboard") && m_servers->activeServer()) {
        auto reloading = loadData(m_catalogue->currentType());
        co_await reloading;
    }
}

QCoro::Task<> AppProvider::toggleFavorite(StreamModel stream)
{
    QPointer<AppProvider> self(this);
    auto toggling = m_library->toggleFavorite(std::move(stream));
    co_await toggling;
    if (!self)
        co_return;
    // Only after the toggle has finished, so that the upload follows the change; a toggle that
    // throws uploads nothing.
    if (m_sync)
        m_sync->pushOne();
    notify();
}

// Gives QML a list of maps with name and count, leaving out the locked categories. With News 12
// and Adult 5, and Adult locked, the result is one entry, News with 12.
QCoro::Task<QVariantList> AppProvider::categoryCounts(QString type)
{
    QPointer<AppProvider> self(this);
    auto counting = m_db->getCategoryCounts(std::move(type));
    const CategoryCounts counts = co_await counting;
    QVariantList out;
    if (!self)
        co_return out;
    out.reserve(counts.size());
    for (const auto &[name, count] : counts) {
        // The settings' category dialogs do not name what the lock hides either.
        if (!m_lock->locks(name))
            out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("count"), count}});
    }
    co_return out;
}

QCoro::Task<> AppProvider::clearHistory(QString type)
{
    QPointer<AppProvider> self(this);
    // "live" uses the call that takes no type; other values are passed on to clearHistoryOfType().
    auto clearing = type == QLatin1String("live") ? m_db->clearHistory() : m_db->clearHistoryOfType(type);
    co_await clearing;
    if (!self)
        co_return;
    auto reloading = m_library->reloadHistory();
    co_await reloading;
    // The backend keeps the user's history too: without an upload the next restore brings it back.
    if (self && m_sync)
        m_sync->pushOne();
}

// No member is used after the wait, so no QPointer guard is needed. The answer is an empty map
// without a client, on an error and for an empty reply alike, so the caller cannot tell these
// apart.
QCoro::Task<QVariantMap> AppProvider::getSeriesDetail(QString seriesId)
{
    const XtreamService *current = m_servers->xtreamService();
    if (!current)
        co_return QVariantMap();
    // A copy: an activation may replace the client while the answer is awaited.
    const XtreamService client = *current;
    try {
        auto fetching = client.fetchSeriesDetail(std::move(seriesId));
        const QJsonObject answer = co_await fetching;
        co_return answer.toVariantMap();
    } catch (...) {
        co_return QVariantMap();
    }
}
