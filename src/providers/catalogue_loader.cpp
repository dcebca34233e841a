#include "app_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

// Catalogue-sized lists are moved into saveStreams, and the tasks that produced them end first:
// the database thread then holds the last reference and frees the records there, never the UI
// thread.
namespace {

const QString kLive = QStringLiteral("live");
const QString kMovie = QStringLiteral("movie");
const QString kSeries = QStringLiteral("series");
const QString kDashboard = QStringLiteral("dashboard");

// A playlist holds the whole catalogue: its save completes every type.
QStringList allTypes()
{
    return {kLive, kMovie, kSeries};
}

// The coroutine keeps itself alive until it ends; nothing waits for it.
void startDetached(QCoro::Task<> &&task)
{
    Q_UNUSED(task);
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Signals once the task it runs has ended, so a caller can stop waiting early while the task
// itself goes on.
class TaskDone : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish()
    {
        done = true;
        emit finished();
    }
signals:
    void finished();
};

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<TaskDone> done)
{
    try {
        co_await task;
    } catch (...) {
    }
    done->finish();
}

// Waits for the task at most `limit`; the task carries on past the limit.
QCoro::Task<> waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<TaskDone>();
    startDetached(runToEnd(std::move(task), done));
    if (done->done)
        co_return;
    auto finishing = qCoro(done.get(), &TaskDone::finished, limit);
    co_await finishing;
}

// "exp_date" of an account check as text; numbers keep their whole value.
std::optional<QString> expiryText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// "max_connections" as a whole number: 1 when null, absent when it is no number.
std::optional<qint64> maxConnectionsOf(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return 1;
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Panels answer wrong credentials with 200 and "auth": 0; that is a failed check, not an account.
bool refusesAccount(const QJsonObject &answer)
{
    const QJsonValue auth = answer.value(QLatin1String("user_info")).toObject().value(QLatin1String("auth"));
    if (auth.isDouble())
        return auth.toInt() == 0;
    if (auth.isString())
        return auth.toString().trimmed() == QLatin1String("0");
    return false;
}

// The address of a profile's whole playlist: its own link, else an Xtream account's export.
QString wholePlaylistUrl(const ServerProfile &profile)
{
    if (!profile.url.isEmpty() || profile.type != QLatin1String("xtream"))
        return profile.url;
    return xtream::Account(profile.host, profile.username, profile.password).m3uUrl();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps

void AppProvider::_makeXtreamService(const ServerProfile &profile)
{
    m_xtreamService = std::make_unique<XtreamService>(profile.host, profile.username,
                                                      profile.password, m_xtreamTimeouts);
}

QCoro::Task<bool> AppProvider::_saveWhenAny(QCoro::Task<StreamList> fetching, QStringList completes)
{
    QPointer<AppProvider> self(this);
    StreamList entries;
    {
        // Scoped: the finished task would keep a second reference to the list, and the save
        // must hold the only one so that the database thread frees it.
        auto task = std::move(fetching);
        entries = co_await task;
    }
    if (!self || entries.isEmpty())
        co_return false;
    auto saving = m_db->saveStreams(std::move(entries), std::move(completes));
    co_await saving;
    co_return true;
}

QCoro::Task<> AppProvider::_finishStartup()
{
    QPointer<AppProvider> self(this);
    auto loading = _loadDashboard();
    co_await loading;
    if (!self)
        co_return;
    m_initProgress = 1;
    m_initStatus.clear();
    m_isReady = true;
    m_isLoading = false;
    notify();
}

QCoro::Task<> AppProvider::_pause(std::chrono::milliseconds duration)
{
    if (m_tearingDown)
        co_return;
    // A detached flow that waited on a timer alone would stay suspended for ever once the
    // holder is gone (and its frame would never be freed).
    auto done = std::make_unique<TaskDone>();
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, done.get(), &TaskDone::finish);
    connect(this, &AppProvider::tearingDown, done.get(), &TaskDone::finish);
    timer.start(duration);
    auto finishing = qCoro(done.get(), &TaskDone::finished);
    co_await finishing;
}

void AppProvider::_startHourlySync()
{
    if (m_disposed)
        return;
    if (!m_playlistSyncTimer) {
        m_playlistSyncTimer = std::make_unique<QTimer>();
        m_playlistSyncTimer->setInterval(std::chrono::hours(1));
        connect(m_playlistSyncTimer.get(), &QTimer::timeout, this,
                [this] { startDetached(_syncPlaylistsFromServer()); });
    }
    if (!m_playlistSyncTimer->isActive())
        m_playlistSyncTimer->start();
}

QCoro::Task<> AppProvider::_storeCategoryOrder(QString type, xtream::CategoryMap categories)
{
    try {
        const QByteArray names =
            QJsonDocument(QJsonArray::fromStringList(categories.names())).toJson(QJsonDocument::Compact);
        auto saving = m_db->saveSetting(QStringLiteral("category_order_") + type, QString::fromUtf8(names));
        co_await saving;
    } catch (...) {
        // The order is a nicety; the catalogue is usable without it.
    }
}

QCoro::Task<> AppProvider::_stopLivePlayback()
{
    auto stopping = m_playback->stopEngine();
    co_await stopping;
}

// ---------------------------------------------------------------------------------------------
// Start-up

QCoro::Task<> AppProvider::_init()
{
    QPointer<AppProvider> self(this);
    try {
        // Hardware decoding where the machine has it; a refusal is harmless.
        if (m_engine)
            m_engine->setHwdec(QStringLiteral("auto"));
        auto connecting = _connectPlayerEvents();
        co_await connecting;

        auto loadingSettings = m_db->loadSettings();
        AppSettings loaded = co_await loadingSettings;
        if (!self)
            co_return;
        _setSettings(loaded);

        auto identifying = _ensureDeviceIdentity();
        co_await identifying;
        if (!self)
            co_return;
        auto syncing = _startUserSync();
        co_await syncing;
        if (!self)
            co_return;

        auto readingServers = m_db->getServers();
        QList<ServerProfile> servers = co_await readingServers;
        if (!self)
            co_return;
        m_servers->replace(servers);
        _setActiveServer(std::nullopt);
        const auto active = std::find_if(servers.begin(), servers.end(),
                                         [](const ServerProfile &p) { return p.isActive; });
        if (active != servers.end())
            _setActiveServer(*active);
        else if (!servers.isEmpty())
            _setActiveServer(servers.first());
        m_xtreamService.reset();
        if (m_activeServer && m_activeServer->type == QLatin1String("xtream"))
            _makeXtreamService(*m_activeServer);

        auto reloading = m_library->reloadFavorites();
        co_await reloading;
        if (!self)
            co_return;
        m_isInitialized = true;
        m_catalogue->setCurrentType(kDashboard);

        // Instant start: the stored catalogue is shown at once and refreshed behind the screen.
        if (m_activeServer) {
            auto countingLive = m_db->getCategoryCounts(kLive);
            const CategoryCounts live = co_await countingLive;
            auto countingMovies = m_db->getCategoryCounts(kMovie);
            const CategoryCounts movies = co_await countingMovies;
            if (!self)
                co_return;
            if (!live.isEmpty() && !movies.isEmpty()) {
                m_isReady = true;
                notify();
                auto dashboard = _loadDashboard();
                co_await dashboard;
                if (!self)
                    co_return;
                auto syncingPlaylists = _syncPlaylistsFromServer();
                co_await syncingPlaylists;
                if (!self)
                    co_return;
                startDetached(_completeCatalogue());
                startDetached(_loadBackgroundContent());
                _startHourlySync();
                co_return;
            }
        }

        notify();
        m_initProgress = 0.05;
        m_initStatus = QStringLiteral("جاري الاتصال بالسيرفر...");
        notify();

        auto loadingRemote = _loadPlaylistsFromServer();
        co_await loadingRemote;
        if (!self)
            co_return;
        auto rereading = m_db->getServers();
        servers = co_await rereading;
        if (!self)
            co_return;
        m_servers->replace(servers);

        if (!m_activeServer && !servers.isEmpty()) {
            const auto unlocked = std::find_if(servers.begin(), servers.end(),
                                               [](const ServerProfile &p) { return !p.isLocked(); });
            ServerProfile chosen = unlocked != servers.end() ? *unlocked : servers.first();
            chosen.isActive = true;
            _setActiveServer(chosen);
            auto storing = m_db->setActiveServer(chosen.id);
            co_await storing;
            if (!self)
                co_return;
            auto listing = m_db->getServers();
            const QList<ServerProfile> stored = co_await listing;
            if (!self)
                co_return;
            m_servers->replace(stored);
        }

        if (!m_activeServer) {
            m_isReady = true;
            notify();
            _startHourlySync();
            co_return;
        }

        const ServerProfile profile = *m_activeServer;
        if (profile.type == QLatin1String("xtream"))
            _makeXtreamService(profile);
        else
            m_xtreamService.reset();

        if (!m_xtreamService) {
            if (profile.type == QLatin1String("m3u")) {
                m_initProgress = 0.2;
                m_initStatus = QStringLiteral("جاري تحميل قائمة التشغيل...");
                notify();
                try {
                    auto loading = _saveWhenAny(m_m3uService->parseFromUrl(profile.url), allTypes());
                    co_await loading;
                } catch (...) {
                    // Start-up goes on with whatever the database holds.
                }
                if (!self)
                    co_return;
            }
            m_initProgress = 0.9;
            m_initStatus = QStringLiteral("جاري تجهيز المحتوى...");
            notify();
            auto finishing = _finishStartup();
            co_await finishing;
            if (!self)
                co_return;
            _startHourlySync();
            co_return;
        }

        // Xtream: the M3U export holds every type in one download.
        const XtreamService client = *m_xtreamService;
        m_initProgress = 0.1;
        m_initStatus = QStringLiteral("جاري تحميل المحتوى...");
        notify();
        StreamList exported;
        {
            // Scoped: the finished task would keep a second reference to the list.
            auto exporting = m_m3uService->parseFromUrl(client.m3uUrl());
            exported = co_await exporting;
        }
        if (!self)
            co_return;
        if (!exported.isEmpty()) {
            m_initProgress = 0.7;
            m_initStatus = QStringLiteral("جاري التجهيز...");
            notify();
            auto saving = m_db->saveStreams(std::move(exported), allTypes());
            co_await saving;
            if (!self)
                co_return;
            auto finishing = _finishStartup();
            co_await finishing;
            if (!self)
                co_return;
            _startHourlySync();
            co_return;
        }

        // Xtream API: live channels in full, samples of movies and series, the rest later.
        m_initProgress = 0.2;
        m_initStatus = QStringLiteral("جاري تحميل القنوات...");
        notify();
        auto fetchingCategories = client.fetchCategories(QStringLiteral("get_live_categories"));
        const xtream::CategoryMap liveCategories = co_await fetchingCategories;
        if (!self)
            co_return;
        auto ordering = _storeCategoryOrder(kLive, liveCategories);
        co_await ordering;
        if (!self)
            co_return;
        try {
            auto loading = _saveWhenAny(client.fetchLiveStreams(), {kLive});
            co_await loading;
        } catch (...) {
            // Live channels can be fetched again with a forced reload.
        }
        if (!self)
            co_return;

        m_initProgress = 0.5;
        m_initStatus = QStringLiteral("جاري تحميل عينة من الأفلام...");
        notify();
        auto movieSample = waitAtMost(_preloadSample(kMovie), m_catalogueTimings.sampleWait);
        co_await movieSample;
        if (!self)
            co_return;

        m_initProgress = 0.65;
        m_initStatus = QStringLiteral("جاري تحميل عينة من المسلسلات...");
        notify();
        auto seriesSample = waitAtMost(_preloadSample(kSeries), m_catalogueTimings.sampleWait);
        co_await seriesSample;
        if (!self)
            co_return;

        m_initProgress = 0.8;
        m_initStatus = QStringLiteral("جاري التجهيز...");
        notify();
        auto finishing = _finishStartup();
        co_await finishing;
        if (!self)
            co_return;
        startDetached(_loadBackgroundContent());
        _startHourlySync();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("خطأ في التهيئة: ") + errorText(e);
        m_isReady = true;
        m_isInitialized = true;
        notify();
    }
}

QCoro::Task<> AppProvider::_completeCatalogue()
{
    QPointer<AppProvider> self(this);
    try {
        auto reading = m_db->incompleteTypes();
        const QStringList missing = co_await reading;
        if (!self || missing.isEmpty() || !m_activeServer)
            co_return;
        const quint64 generation = m_catalogueGeneration;
        const ServerProfile profile = *m_activeServer;
        const auto stillWanted = [&] { return self && generation == m_catalogueGeneration; };

        // A playlist (or the account's export) holds every type: fetched again in full, it
        // overwrites what the cut save stored and adds what it never reached.
        const QString url = m_xtreamService ? m_xtreamService->m3uUrl() : wholePlaylistUrl(profile);
        bool saved = false;
        if (!url.isEmpty()) {
            StreamList entries;
            {
                auto fetching = m_m3uService->parseFromUrl(url);
                entries = co_await fetching;
            }
            if (!stillWanted())
                co_return;
            if (!entries.isEmpty()) {
                auto saving = m_db->saveStreams(std::move(entries), allTypes());
                co_await saving;
                saved = true;
            }
        }
        if (!stillWanted())
            co_return;
        if (!saved && m_xtreamService) {
            const XtreamService client = *m_xtreamService;
            for (const QString &kind : missing) {
                if (kind != kLive && kind != kMovie && kind != kSeries)
                    continue;
                StreamList entries;
                {
                    auto fetching = kind == kLive    ? client.fetchLiveStreams()
                                    : kind == kMovie ? client.fetchMovies()
                                                     : client.fetchSeries();
                    entries = co_await fetching;
                }
                if (!stillWanted())
                    co_return;
                if (entries.isEmpty())
                    continue;
                auto saving = m_db->saveStreams(std::move(entries), {kind});
                co_await saving;
                if (!stillWanted())
                    co_return;
            }
        }
        m_catalogue->clearCache();
        auto loading = _loadDashboard();
        co_await loading;
        if (!stillWanted())
            co_return;
        if (m_catalogue->currentType() != kDashboard) {
            auto refreshing = m_catalogue->_refreshOpenType(m_catalogue->currentType(), true);
            co_await refreshing;
            if (!self)
                co_return;
        }
        notify();
    } catch (...) {
        // What is stored stays usable; the next start tries again.
    }
}

// ---------------------------------------------------------------------------------------------
// Switching the view

QCoro::Task<> AppProvider::loadData(QString type, bool forceRefresh)
{
    QPointer<AppProvider> self(this);
    if (m_catalogue->currentType() == kLive && type != kLive && currentStream()
        && currentStream()->streamType == kLive) {
        auto stopping = _stopLivePlayback();
        co_await stopping;
        if (!self)
            co_return;
    }
    m_catalogue->setCurrentType(type);
    m_errorMessage.reset();
    if (!m_activeServer)
        co_return;

    const bool dashboard = type == kDashboard;
    if (!forceRefresh && dashboard
        && (m_discovery->featuredMovies()->count() > 0 || m_discovery->dashboardLive()->count() > 0)) {
        try {
            auto reloading = m_library->reloadFavorites();
            co_await reloading;
            if (!self)
                co_return;
            auto reloadingHistory = m_library->reloadHistory();
            co_await reloadingHistory;
        } catch (...) {
        }
        if (!self)
            co_return;
        notify();
        co_return;
    }

    if (!forceRefresh && !dashboard) {
        auto counting = m_db->getCategoryCounts(type);
        const CategoryCounts counts = co_await counting;
        if (!self)
            co_return;
        if (!counts.isEmpty()) {
            auto showing = m_catalogue->_showType(type, counts);
            co_await showing;
            if (!self)
                co_return;
        } else {
            m_catalogue->_showNothing();
        }
        notify();
        co_return;
    }

    if (forceRefresh) {
        m_isLoading = true;
        notify();
        try {
            auto fetching = _fetchMissing(type);
            co_await fetching;
        } catch (const std::exception &e) {
            if (self)
                m_errorMessage = QStringLiteral("خطأ في تحميل البيانات: ") + errorText(e);
        }
        if (!self)
            co_return;
        m_isLoading = false;
    }

    if (dashboard) {
        auto loading = _loadDashboard();
        co_await loading;
    } else {
        auto counting = m_db->getCategoryCounts(type);
        const CategoryCounts counts = co_await counting;
        if (!self)
            co_return;
        auto showing = m_catalogue->_showType(type, counts);
        co_await showing;
    }
    if (!self)
        co_return;
    notify();
}

QCoro::Task<> AppProvider::_fetchMissing(QString type)
{
    QPointer<AppProvider> self(this);
    const ServerProfile profile = *m_activeServer;
    const bool dashboard = type == kDashboard;

    if (!m_xtreamService) {
        auto counting = m_db->countStreamsByType(kLive);
        const qint64 live = co_await counting;
        if (!self || live > 0)
            co_return;
        const QString url = wholePlaylistUrl(profile);
        if (url.isEmpty())
            co_return;
        auto loading = _saveWhenAny(m_m3uService->parseFromUrl(url), allTypes());
        co_await loading;
        if (!self)
            co_return;
        m_catalogue->clearCache();
        co_return;
    }

    // A copy: an activation may replace the client while this one downloads.
    const XtreamService client = *m_xtreamService;
    for (const QString &kind : {kLive, kMovie, kSeries}) {
        if (type != kind && !dashboard)
            continue;
        auto counting = m_db->countStreamsByType(kind);
        const qint64 stored = co_await counting;
        if (!self)
            co_return;
        if (stored > 0)
            continue;
        auto loading = _saveWhenAny(kind == kLive    ? client.fetchLiveStreams()
                                    : kind == kMovie ? client.fetchMovies()
                                                     : client.fetchSeries(),
                                    {kind});
        co_await loading;
        if (!self)
            co_return;
        m_catalogue->_dropTypeCaches(kind);
        notify();
    }
}

// ---------------------------------------------------------------------------------------------
// Server operations

QCoro::Task<> AppProvider::activateServer(ServerProfile profile)
{
    QPointer<AppProvider> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    notify();
    try {
        ++m_catalogueGeneration;
        profile.isActive = true;
        auto storing = m_db->setActiveServer(profile.id);
        co_await storing;
        if (!self)
            co_return;
        _setActiveServer(profile);
        auto listing = m_db->getServers();
        const QList<ServerProfile> servers = co_await listing;
        if (!self)
            co_return;
        m_servers->replace(servers);
        m_catalogue->clearCache();
        auto clearing = m_db->clearAllStreams();
        co_await clearing;
        if (!self)
            co_return;

        if (profile.type == QLatin1String("xtream")) {
            _makeXtreamService(profile);
            const XtreamService client = *m_xtreamService;
            auto checking = client.authenticate();
            const std::optional<QJsonObject> answer = co_await checking;
            if (!self)
                co_return;

            if (!answer || refusesAccount(*answer)) {
                // Served through its M3U links, like a plain playlist, until the next start.
                QStringList links{client.m3uUrl()};
                if (!profile.url.isEmpty())
                    links.append(profile.url);
                for (const QString &link : std::as_const(links)) {
                    auto loading = _saveWhenAny(m_m3uService->parseFromUrl(link), allTypes());
                    const bool saved = co_await loading;
                    if (!self)
                        co_return;
                    if (!saved)
                        continue;
                    m_xtreamService.reset();
                    m_isReady = true;
                    m_isLoading = false;
                    notify();
                    auto dashboard = _loadDashboard();
                    co_await dashboard;
                    co_return;
                }
                m_errorMessage = QStringLiteral("فشل الاتصال بالسيرفر");
                m_isLoading = false;
                notify();
                co_return;
            }

            const QJsonValue userInfo = answer->value(QLatin1String("user_info"));
            if (userInfo.isObject()) {
                const QJsonObject info = userInfo.toObject();
                profile.expirationDate = expiryText(info.value(QLatin1String("exp_date")));
                profile.maxConnections = maxConnectionsOf(info.value(QLatin1String("max_connections")));
                auto saving = m_db->saveServer(profile);
                co_await saving;
                if (!self)
                    co_return;
                _setActiveServer(profile);
                auto relisting = m_db->getServers();
                const QList<ServerProfile> updated = co_await relisting;
                if (!self)
                    co_return;
                m_servers->replace(updated);
            }
            auto loading = loadData(kDashboard, true);
            co_await loading;
            co_return;
        }

        m_xtreamService.reset();
        if (profile.type == QLatin1String("m3u")) {
            try {
                auto loading = _saveWhenAny(m_m3uService->parseFromUrl(profile.url), allTypes());
                const bool saved = co_await loading;
                if (!self)
                    co_return;
                if (!saved) {
                    m_errorMessage = QStringLiteral("لا يمكن تحميل قائمة التشغيل - تأكد من الرابط");
                    m_isLoading = false;
                    notify();
                    co_return;
                }
                m_isReady = true;
                m_isLoading = false;
                notify();
                auto dashboard = _loadDashboard();
                co_await dashboard;
            } catch (const std::exception &e) {
                if (!self)
                    co_return;
                m_errorMessage = QStringLiteral("خطأ في تحميل قائمة التشغيل: ") + errorText(e);
                m_isLoading = false;
                notify();
            }
            co_return;
        }

        auto loading = loadData(kDashboard, true);
        co_await loading;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_errorMessage = QStringLiteral("خطأ في تفعيل السيرفر: ") + errorText(e);
        m_isLoading = false;
        notify();
    }
}

QCoro::Task<> AppProvider::addServer(ServerProfile profile)
{
    QPointer<AppProvider> self(this);
    auto saving = m_db->saveServer(profile);
    co_await saving;
    if (!self)
        co_return;
    auto listing = m_db->getServers();
    const QList<ServerProfile> servers = co_await listing;
    if (!self)
        co_return;
    m_servers->replace(servers);
    notify();
    startDetached(_uploadPlaylistToServer(profile));
}

QCoro::Task<> AppProvider::deleteServer(QString id)
{
    QPointer<AppProvider> self(this);
    QString name;
    for (const ServerProfile &p : m_servers->rows()) {
        if (p.id == id) {
            name = p.name;
            break;
        }
    }
    auto deleting = m_db->deleteServer(id);
    co_await deleting;
    if (!self)
        co_return;
    auto listing = m_db->getServers();
    const QList<ServerProfile> servers = co_await listing;
    if (!self)
        co_return;
    m_servers->replace(servers);
    notify();
    startDetached(_deletePlaylistFromServer(id, name));
}

// ---------------------------------------------------------------------------------------------
// Steps that belong to the player events, the device identity, the user-data sync and the
// remote playlist store. Each is one call so that its own code only has to fill it in.

QCoro::Task<> AppProvider::_connectPlayerEvents()
{
    co_return;
}

QCoro::Task<> AppProvider::_ensureDeviceIdentity()
{
    // Reads what is stored; creating a missing id and key comes with the device identity.
    QPointer<AppProvider> self(this);
    auto readingId = m_db->getSetting(QStringLiteral("device_id"));
    const std::optional<QString> mac = co_await readingId;
    auto readingKey = m_db->getSetting(QStringLiteral("device_key"));
    const std::optional<QString> key = co_await readingKey;
    if (!self)
        co_return;
    m_macAddress = mac.value_or(QString());
    m_deviceKey = key.value_or(QString());
}

QCoro::Task<> AppProvider::_startUserSync()
{
    co_return;
}

QCoro::Task<> AppProvider::_loadPlaylistsFromServer()
{
    co_return;
}

QCoro::Task<> AppProvider::_syncPlaylistsFromServer()
{
    co_return;
}

QCoro::Task<> AppProvider::_uploadPlaylistToServer(ServerProfile profile)
{
    Q_UNUSED(profile);
    co_return;
}

QCoro::Task<> AppProvider::_deletePlaylistFromServer(QString id, QString name)
{
    Q_UNUSED(id);
    Q_UNUSED(name);
    co_return;
}

#include "catalogue_loader.moc"
