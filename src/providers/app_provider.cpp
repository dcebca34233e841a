#include "app_provider.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QWindow>
#include <algorithm>

namespace {

AppProvider *g_instance = nullptr;

// Starts a task nobody waits for; the coroutine keeps itself alive until it ends.
void startDetached(QCoro::Task<> &&task)
{
    Q_UNUSED(task);
}

} // namespace

AppProvider::AppProvider(DatabaseService *database, bool startInit)
    : AppProvider(Services{.database = database}, startInit)
{
}

AppProvider::AppProvider(const Services &services, bool startInit)
    : m_db(services.database)
    , m_engine(services.engine)
    , m_videoController(services.videoController)
    , m_streams(std::make_unique<StreamListModel>())
    , m_filteredStreams(std::make_unique<StreamListModel>())
    , m_categories(std::make_unique<CategoryListModel>())
    , m_servers(std::make_unique<ServerListModel>())
    , m_featuredMovies(std::make_unique<StreamListModel>())
    , m_dashboardLive(std::make_unique<StreamListModel>())
    , m_dashboardMovies(std::make_unique<StreamListModel>())
    , m_trendingMovies(std::make_unique<StreamListModel>())
    , m_trendingSeries(std::make_unique<StreamListModel>())
    , m_netflixLatest(std::make_unique<StreamListModel>())
    , m_disneyLatest(std::make_unique<StreamListModel>())
    , m_amazonPrimeLatest(std::make_unique<StreamListModel>())
    , m_shahidLatest(std::make_unique<StreamListModel>())
    , m_localTrendingMovies(std::make_unique<StreamListModel>())
    , m_localTrendingSeries(std::make_unique<StreamListModel>())
    , m_topRatedMovies(std::make_unique<StreamListModel>())
    , m_topRatedSeries(std::make_unique<StreamListModel>())
    , m_selectedCategory(allCategory())
    , m_tmdbService(std::make_unique<TmdbService>())
{
    m_library = std::make_unique<Library>(m_db);
    connect(m_library.get(), &Library::favoritesChanged, this, &AppProvider::notify);
    connect(m_library.get(), &Library::historyChanged, this, &AppProvider::notify);
    // The of-type rows follow the browsed type.
    connect(this, &AppProvider::changed, m_library.get(), [this] { m_library->setType(m_currentType); });
    m_playback = std::make_unique<PlaybackSession>(m_db, m_engine, m_library->history(),
                                                   services.playbackTimings);
    m_playback->setSettings(m_settings);
    // Screens read the session's state through the holder's properties as well.
    for (auto signal : {&PlaybackSession::currentStreamChanged, &PlaybackSession::resumePositionChanged,
                        &PlaybackSession::retryCountChanged, &PlaybackSession::episodesChanged,
                        &PlaybackSession::opened})
        connect(m_playback.get(), signal, this, &AppProvider::notify);
    connect(m_playback.get(), &PlaybackSession::errorMessageChanged, this, [this] {
        m_errorMessage = m_playback->errorMessage();
        notify();
    });
    rebuildCategories();
    watchLifecycle();
    if (startInit)
        startDetached(_init());
}

AppProvider::~AppProvider()
{
    m_tearingDown = true;
    emit tearingDown();
    // A running list download gives up at once, so the worker does not hold up the exit.
    m_workerCancelled->store(true);
    if (g_instance == this)
        g_instance = nullptr;
}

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
    QCoro::waitFor(p->dispose());
    delete p;
}

void AppProvider::watchLifecycle()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    m_listening = true;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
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
    if (state != AppLifecycleState::paused && state != AppLifecycleState::detached)
        return;
    // The user-data upload on pause/quit hooks in here once the sync service exists.
}

QCoro::Task<> AppProvider::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    m_listening = false;
    if (m_playlistSyncTimer)
        m_playlistSyncTimer->stop();
    QPointer<AppProvider> self(this);
    // Nothing is notified from here on: listeners may already be going away.
    disconnect(m_playback.get(), nullptr, this, nullptr);
    disconnect(m_library.get(), nullptr, this, nullptr);
    auto stopping = m_playback->stopEngine();
    co_await stopping;
    if (!self)
        co_return;
    m_playback->shutDown();
    disconnect(this, &AppProvider::changed, nullptr, nullptr);
}

QVariant AppProvider::activeServerValue() const
{
    return m_activeServer ? QVariant::fromValue(*m_activeServer) : QVariant();
}

void AppProvider::_setSettings(const AppSettings &settings)
{
    m_settings = settings;
    m_playback->setSettings(settings);
}

void AppProvider::_setActiveServer(const std::optional<ServerProfile> &server)
{
    m_activeServer = server;
    m_playback->setServer(server);
}

void AppProvider::togglePlayPause()
{
    m_playback->togglePlayPause();
    notify();
}

QCoro::QmlTask AppProvider::updateSubtitleStyleQml(double size, const QString &color,
                                                   const QString &background)
{
    AppSettings changed = m_settings;
    changed.subtitleSize = size;
    changed.subtitleColor = color;
    changed.subtitleBackground = background;
    return updateSettings(changed);
}

void AppProvider::setCategoryCounts(const CategoryCounts &counts)
{
    m_categoryCounts = counts;
    rebuildCategories();
}

void AppProvider::rebuildCategories()
{
    // "الكل" first, counting every entry of the type, then the categories in display order.
    QList<CategoryRow> rows;
    rows.reserve(m_categoryCounts.size() + 1);
    qint64 total = 0;
    for (const auto &[name, count] : m_categoryCounts)
        total += count;
    rows.append({allCategory(), total});
    for (const auto &[name, count] : m_categoryCounts)
        rows.append({name, count});
    m_categories->replace(rows);
}

void AppProvider::setFilteredStreams(const StreamList &rows)
{
    m_filteredStreams->replace(rows);
}

QCoro::Task<> AppProvider::updateSettings(AppSettings newSettings)
{
    _setSettings(newSettings);
    // A failed save escapes to the caller (the settings screen) before anything is notified.
    auto saving = m_db->saveSettings(m_settings);
    co_await saving;
    m_typeCache.clear();
    notify();
    // Reloading the current type re-applies hidden categories and the live sort order.
    if (m_currentType != QLatin1String("dashboard") && m_activeServer) {
        auto reloading = loadData(m_currentType);
        co_await reloading;
    }
}

void AppProvider::_applySortMode()
{
    if (m_currentType != QLatin1String("live"))
        return;
    const QString &mode = m_settings.liveSortMode;
    QString StreamModel::*key = nullptr;
    if (mode == QLatin1String("alphabetical"))
        key = &StreamModel::name;
    else if (mode == QLatin1String("category"))
        key = &StreamModel::categoryName;
    else
        return;
    StreamList rows = m_filteredStreams->rows();
    // Plain UTF-16 code order: upper case before lower case, no locale rules.
    std::sort(rows.begin(), rows.end(), [key](const StreamModel &a, const StreamModel &b) {
        return QString::compare(a.*key, b.*key, Qt::CaseSensitive) < 0;
    });
    setFilteredStreams(rows);
}

QStringList AppProvider::_getHiddenCategories(const QString &type) const
{
    if (type == QLatin1String("live"))
        return m_settings.hiddenLiveCategories;
    if (type == QLatin1String("movie"))
        return m_settings.hiddenMovieCategories;
    if (type == QLatin1String("series"))
        return m_settings.hiddenSeriesCategories;
    return {};
}

void AppProvider::_applyHiddenFilter(const QString &type)
{
    const QStringList hidden = _getHiddenCategories(type);
    if (hidden.isEmpty())
        return;
    const QSet<QString> hiddenSet(hidden.begin(), hidden.end());
    m_categoryCounts.removeIf([&](const auto &entry) { return hiddenSet.contains(entry.first); });
    rebuildCategories();
}

QCoro::Task<> AppProvider::filterByCategory(QString category)
{
    QPointer<AppProvider> self(this);
    const LatestRequest::Ticket ticket = m_listRequest.start();
    m_selectedCategory = category;
    notify();

    const QString key = m_currentType + QLatin1Char('_') + category;
    if (const auto it = m_typeCache.constFind(key); it != m_typeCache.cend()) {
        setFilteredStreams(*it);
        _applySortMode();
        notify();
        co_return;
    }
    const QString type = m_currentType;
    // The read itself never fails; an empty answer is the failure case.
    auto reading = m_db->getStreamsByTypeAndCategory(type, category, 200);
    StreamList rows = co_await reading;
    if (!self)
        co_return;
    if (!m_listRequest.isLatest(ticket)) {
        // Overtaken by another category, a search or a type switch: only the cache keeps it.
        m_typeCache.insert(key, rows); // sorted when it is shown
        co_return;
    }
    setFilteredStreams(rows);
    _applySortMode();
    m_typeCache.insert(key, m_filteredStreams->rows());
    notify();
}

void AppProvider::search(const QString &query)
{
    if (query.isEmpty()) {
        startDetached(filterByCategory(m_selectedCategory));
        return;
    }
    const LatestRequest::Ticket ticket = m_listRequest.start();
    [](QPointer<AppProvider> self, QString type, QString q, LatestRequest::Ticket ticket) -> QCoro::Task<> {
        DatabaseService *db = self->m_db;
        auto searching = db->searchStreams(type, q);
        StreamList rows = co_await searching;
        if (!self || !self->m_listRequest.isLatest(ticket))
            co_return;
        self->setFilteredStreams(rows);
        self->notify();
    }(QPointer<AppProvider>(this), m_currentType, query, ticket);
}

QCoro::Task<> AppProvider::toggleFavorite(StreamModel stream)
{
    QPointer<AppProvider> self(this);
    auto toggling = m_library->toggleFavorite(std::move(stream));
    co_await toggling;
    if (self)
        notify();
}
