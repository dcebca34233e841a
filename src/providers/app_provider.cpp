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
    , m_servers(std::make_unique<ServerListModel>())
{
    m_catalogue = std::make_unique<CatalogueBrowser>(m_db);
    connect(m_catalogue.get(), &CatalogueBrowser::listChanged, this, &AppProvider::notify);
    m_library = std::make_unique<Library>(m_db);
    connect(m_library.get(), &Library::favoritesChanged, this, &AppProvider::notify);
    connect(m_library.get(), &Library::historyChanged, this, &AppProvider::notify);
    // The of-type rows follow the browsed type.
    connect(m_catalogue.get(), &CatalogueBrowser::currentTypeChanged, m_library.get(),
            [this] { m_library->setType(m_catalogue->currentType()); });
    m_library->setType(m_catalogue->currentType());
    m_discovery = std::make_unique<Discovery>(m_db, m_library.get(), services.tmdb);
    connect(m_discovery.get(), &Discovery::rowsChanged, this, &AppProvider::notify);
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
    disconnect(m_catalogue.get(), nullptr, this, nullptr);
    disconnect(m_discovery.get(), nullptr, this, nullptr);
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
    m_catalogue->setSettings(settings);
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

QCoro::Task<> AppProvider::updateSettings(AppSettings newSettings)
{
    _setSettings(newSettings);
    // A failed save escapes to the caller (the settings screen) before anything is notified.
    auto saving = m_db->saveSettings(m_settings);
    co_await saving;
    m_catalogue->clearCache();
    notify();
    // Reloading the current type re-applies hidden categories and the live sort order.
    if (m_catalogue->currentType() != QLatin1String("dashboard") && m_activeServer) {
        auto reloading = loadData(m_catalogue->currentType());
        co_await reloading;
    }
}

QCoro::Task<> AppProvider::toggleFavorite(StreamModel stream)
{
    QPointer<AppProvider> self(this);
    auto toggling = m_library->toggleFavorite(std::move(stream));
    co_await toggling;
    if (self)
        notify();
}
