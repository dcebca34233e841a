// The start-up sequence, the type switch and the activation in one file: they share the loading
// state (progress, readiness, the message) and the steps that fetch and save a whole catalogue.

#include "catalogue_loader.h"

#include "logging.h"
#include "background_download.h"
#include "catalogue_browser.h"
#include "device_identity.h"
#include "discovery.h"
#include "library.h"
#include "playback_session.h"
#include "player_engine.h"
#include "remote_playlists.h"
#include "server_manager.h"
#include "user_sync_service.h"

#include <algorithm>

using namespace loading;

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// What the user set on an M3U playlist for fetching and reading it.
M3uService::ListOptions listOptionsOf(const ServerProfile &profile)
{
    // Fields not named here keep the defaults of ListOptions.
    return {.userAgent = profile.userAgent, .encoding = profile.encoding};
}

} // namespace

// Only takes over the parts it works with; no loading begins here.
CatalogueLoader::CatalogueLoader(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_db(parts.database),
      m_engine(parts.engine),
      m_servers(parts.servers),
      m_identity(parts.identity),
      m_remote(parts.remote),
      m_catalogue(parts.catalogue),
      m_library(parts.library),
      m_discovery(parts.discovery),
      m_playback(parts.playback),
      m_background(parts.background),
      m_gate(parts.gate),
      m_startSync(parts.startSync)
{
}

CatalogueLoader::~CatalogueLoader() = default;

// ---------------------------------------------------------------------------------------------
// State

void CatalogueLoader::setLoading(bool on)
{
    // std::exchange returns the old value, so the signal goes out on a real change only: setting
    // true twice emits once.
    if (std::exchange(m_isLoading, on) != on)
        emit isLoadingChanged();
}

void CatalogueLoader::setReady(bool on)
{
    if (std::exchange(m_isReady, on) != on)
        emit isReadyChanged();
}

void CatalogueLoader::setInitialized(bool on)
{
    if (std::exchange(m_isInitialized, on) != on)
        emit isInitializedChanged();
}

void CatalogueLoader::setProgress(double progress, const QString &status)
{
    // Exact comparison of doubles is enough here, as the steps pass literal values such as 0.2 and
    // not computed ones.
    if (m_initProgress == progress && m_initStatus == status)
        return;
    m_initProgress = progress;
    m_initStatus = status;
    emit initProgressChanged();
}

void CatalogueLoader::setError(std::optional<QString> message)
{
    // Reported even when unchanged: the one message the screens show follows the latest step
    // that set or cleared one, whichever part that step belonged to.
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

// ---------------------------------------------------------------------------------------------
// Shared steps

QCoro::Task<bool> CatalogueLoader::saveWhenAny(QCoro::Task<StreamList> fetching, QStringList completes)
{
    // The loading:: prefix is needed: inside the class the plain name finds this method again. The
    // result tells whether entries were saved, which activateServer uses to decide if a link
    // worked.
    return loading::saveWhenAny(this, m_db, std::move(fetching), std::move(completes));
}

// Last step of the start-up paths that fetch content. The dashboard is filled before readiness is
// reported, so the home screen does not open on empty rows. A failure in the dashboard passes to
// _init, whose handler reports readiness instead.
QCoro::Task<> CatalogueLoader::_finishStartup()
{
    QPointer<CatalogueLoader> self(this);
    auto loading = m_discovery->_loadDashboard();
    co_await loading;
    if (!self)
        co_return;
    setProgress(1, QString());
    setReady(true);
    setLoading(false);
    notify();
}

namespace {

// Runs a task to its end and keeps its result, if it has one by then; failures leave none.
template <typename T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result)
{
    // The slot is shared with the caller, so a task that finishes after the caller stopped waiting
    // still writes to living memory.
    try {
        T value = co_await task;
        *result = std::move(value);
    } catch (...) {
    }
}

// For steps that start-up can do without: the caller sees the end of the task, not whether it
// worked.
QCoro::Task<> ignoreFailure(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace

QCoro::Task<> CatalogueLoader::_pullUserData()
{
    // Without a sync starter there is no backend to ask, and the stored settings stay as they are.
    if (!m_startSync)
        co_return;
    QPointer<CatalogueLoader> self(this);
    // Held weakly, and tested after the waits below, because the service can be destroyed while
    // this method is suspended.
    QPointer<UserSyncService> sync = m_startSync(m_identity->macAddress());
    if (!sync)
        co_return;

    // The backend's settings win over the stored ones key by key; without any, the stored ones
    // are uploaded. A backend that does not answer in time changes nothing.
    using Answer = std::optional<QMap<QString, QString>>;
    // Two layers of optional keep two cases apart. An empty outer one means no answer in time or a
    // failure, and nothing changes; a filled outer one with an empty inner one, or an empty map,
    // means the backend holds no settings, and the stored ones are pushed.
    auto answer = std::make_shared<std::optional<Answer>>();
    auto asking = waitAtMost(keepResult(sync->pullSettings(), answer), m_settingsWait);
    co_await asking;
    if (!self || !sync)
        co_return;
    if (answer->has_value()) {
        const Answer &pulled = **answer;
        if (pulled && !pulled->isEmpty()) {
            // Starting from the stored map keeps keys the backend does not know: stored a=1, b=2
            // and pulled b=3 give a=1, b=3.
            QMap<QString, QString> merged = m_settings.toMapByKey();
            for (auto it = pulled->begin(); it != pulled->end(); ++it)
                merged.insert(it.key(), it.value());
            m_settings = AppSettings::fromMap(merged);
            // Announced before the save, so listeners work with the merged settings without
            // waiting for the database.
            emit settingsLoaded(m_settings);
            auto saving = m_db->saveSettings(m_settings);
            co_await saving;
            if (!self || !sync)
                co_return;
        } else {
            sync->pushSettings(m_settings.toMap());
        }
    }

    // Comes after the settings and has its own time limit, so a slow or failing pull delays the
    // start by a bounded time and does not end it.
    auto applying = waitAtMost(ignoreFailure(sync->pullAll()), m_userDataWait);
    co_await applying;
}

// Brings the catalogue up after the playlists were synchronised. Missing movies are taken as the
// sign of an incomplete Xtream catalogue, and then all three types are fetched, live included.
// Failures are logged and not passed on to the caller.
QCoro::Task<> CatalogueLoader::reloadAfterPlaylistSync()
{
    QPointer<CatalogueLoader> self(this);
    try {
        if (const XtreamService *current = m_servers->xtreamService()) {
            // Copied, because the server manager may replace its client during the downloads.
            const XtreamService client = *current;
            auto checking = m_db->hasStreams(kMovie);
            const bool movies = co_await checking;
            if (!self)
                co_return;
            if (!movies) {
                for (const QString &type : {kLive, kMovie, kSeries}) {
                    // Caught per type, so a failed live list does not keep movies and series from
                    // being tried.
                    try {
                        auto saving = loading::saveListWhenAny(this, m_db, client, type, {type});
                        co_await saving;
                    } catch (...) {
                        qCWarning(lcLoader) << "playlist sync: fetching" << type << "failed:" << logging::currentError();
                    }
                    if (!self)
                        co_return;
                }
            }
        }
        // The forced load fetches types that are still empty, so for an Xtream account a list that
        // failed above gets a second try here.
        auto loading = loadData(kDashboard, true);
        co_await loading;
    } catch (...) {
        qCWarning(lcLoader) << "playlist sync: reload failed:" << logging::currentError();
    }
}

// Waits for the engine to stop, so that a caller such as loadData switches the view only
// afterwards.
QCoro::Task<> CatalogueLoader::_stopLivePlayback()
{
    auto stopping = m_playback->stopEngine();
    co_await stopping;
}

// ---------------------------------------------------------------------------------------------
// Start-up

QCoro::Task<> CatalogueLoader::_init()
{
    // Start-up has three outcomes: a stored catalogue is shown at once, an M3U playlist is
    // downloaded whole, or an Xtream account is read through its export or else its API. The guard
    // is tested after the waits, because the object may be gone when the coroutine resumes.
    QPointer<CatalogueLoader> self(this);
    try {
        // Hardware decoding where the machine has it; a refusal is harmless.
        if (m_engine)
            m_engine->setHwdec(QStringLiteral("auto"));

        auto loadingSettings = m_db->loadSettings();
        m_settings = co_await loadingSettings;
        if (!self)
            co_return;
        // Announced here with the stored values; _pullUserData may announce them a second time
        // after merging in the backend's.
        emit settingsLoaded(m_settings);

        // Must precede the pull of the user data, which identifies itself with the MAC address
        // settled here.
        auto identifying = m_identity->_ensureDeviceIdentity();
        co_await identifying;
        if (!self)
            co_return;
        auto pulling = _pullUserData();
        co_await pulling;
        if (!self)
            co_return;

        auto readingServers = m_servers->reload();
        QList<ServerProfile> servers = co_await readingServers;
        if (!self)
            co_return;
        // Picks the server marked active, else the first in the list. With an empty list it stays
        // unset, which the later checks of activeServer() rely on.
        m_servers->setActive(std::nullopt);
        const auto active = std::find_if(servers.begin(), servers.end(),
                                         [](const ServerProfile &p) { return p.isActive; });
        if (active != servers.end())
            m_servers->setActive(*active);
        else if (!servers.isEmpty())
            m_servers->setActive(servers.first());
        // Dropped first, so that a server of another type does not inherit an Xtream client: much
        // of the code below tells the two kinds apart by whether a client exists.
        m_servers->dropClient();
        if (m_servers->activeServer() && m_servers->activeServer()->type == QLatin1String("xtream"))
            m_servers->useClientOf(*m_servers->activeServer());

        auto reloading = m_library->reloadFavorites();
        co_await reloading;
        if (!self)
            co_return;
        setInitialized(true);
        m_catalogue->setCurrentType(kDashboard);

        // Instant start: the stored catalogue is shown at once and refreshed behind the screen.
        // Only whether both types are stored is read here: their counts are for the tabs the home
        // screen does not show, and on a large catalogue they cost more than the check.
        if (m_servers->activeServer()) {
            auto findingLive = m_db->hasStreams(kLive);
            const bool live = co_await findingLive;
            auto findingMovies = m_db->hasStreams(kMovie);
            const bool movies = co_await findingMovies;
            if (!self)
                co_return;
            // Both types are required. With live channels stored but no movies, start-up takes the
            // full path below.
            if (live && movies) {
                setReady(true);
                notify();
                auto dashboard = m_discovery->_loadDashboard();
                co_await dashboard;
                if (!self)
                    co_return;
                // Runs after the dashboard is filled, so the network does not delay the first
                // picture.
                auto syncingPlaylists = m_remote->_syncPlaylistsFromServer();
                co_await syncingPlaylists;
                if (!self)
                    co_return;
                // Both run on without being awaited: one repairs types whose save was cut short,
                // the other downloads the full movie and series lists.
                startDetached(_completeCatalogue());
                startDetached(m_background->_loadBackgroundContent());
                m_remote->_startHourlySync();
                co_return;
            }
        }

        notify();
        setProgress(0.05, QStringLiteral("جاري الاتصال بالسيرفر..."));
        notify();

        auto loadingRemote = m_remote->_loadPlaylistsFromServer();
        co_await loadingRemote;
        if (!self)
            co_return;
        // Reads the list again, so that playlists just loaded from the server take part in the
        // choice below.
        auto rereading = m_servers->reload();
        co_await rereading;
        if (!self)
            co_return;

        auto choosing = m_servers->activateFirstUnlocked();
        co_await choosing;
        if (!self)
            co_return;

        // Without a server there is nothing to load, but the start still counts as ready and the
        // hourly sync begins.
        if (!m_servers->activeServer()) {
            setReady(true);
            notify();
            m_remote->_startHourlySync();
            co_return;
        }

        // A copy, since the active server can change while the downloads below are suspended.
        const ServerProfile profile = *m_servers->activeServer();
        if (profile.type == QLatin1String("xtream"))
            m_servers->useClientOf(profile);
        else
            m_servers->dropClient();

        // No client means the catalogue comes from a playlist. A type other than "m3u" skips the
        // download and goes straight to what the database holds.
        if (!m_servers->xtreamService()) {
            if (profile.type == QLatin1String("m3u")) {
                setProgress(0.2, QStringLiteral("جاري تحميل قائمة التشغيل..."));
                notify();
                try {
                    auto loading = saveWhenAny(m_m3uService->parseFromUrl(profile.url, listOptionsOf(profile)), allTypes());
                    co_await loading;
                } catch (...) {
                    qCWarning(lcLoader) << "playlist load failed:" << logging::currentError();
                    // Start-up goes on with whatever the database holds.
                }
                if (!self)
                    co_return;
            }
            setProgress(0.9, QStringLiteral("جاري تجهيز المحتوى..."));
            notify();
            auto finishing = _finishStartup();
            co_await finishing;
            if (!self)
                co_return;
            m_remote->_startHourlySync();
            co_return;
        }

        // Xtream: the M3U export holds every type in one download.
        const XtreamService client = *m_servers->xtreamService();
        setProgress(0.1, QStringLiteral("جاري تحميل المحتوى..."));
        notify();
        StreamList exported;
        {
            // Scoped: the finished task would keep a second reference to the list.
            auto exporting = m_m3uService->parseFromUrl(client.m3uUrl());
            exported = co_await exporting;
        }
        if (!self)
            co_return;
        // An export with entries finishes the start here; an empty one falls through to the API
        // steps below.
        if (!exported.isEmpty()) {
            setProgress(0.7, QStringLiteral("جاري التجهيز..."));
            notify();
            // Moved and not copied, as the list can hold a whole catalogue. It is empty for this
            // method afterwards.
            auto saving = m_db->saveStreams(std::move(exported), allTypes());
            co_await saving;
            if (!self)
                co_return;
            auto finishing = _finishStartup();
            co_await finishing;
            if (!self)
                co_return;
            // The export path has not stored the server's category order, so that is made up for
            // behind the screen. The full-list download is not started, as the export was saved
            // for all types.
            startDetached(_storeMissingCategoryOrders());
            m_remote->_startHourlySync();
            co_return;
        }

        // Xtream API: live channels in full, samples of movies and series, the rest later.
        setProgress(0.2, QStringLiteral("جاري تحميل القنوات..."));
        notify();
        auto fetchingCategories = client.fetchCategories(QStringLiteral("get_live_categories"));
        const xtream::CategoryMap liveCategories = co_await fetchingCategories;
        if (!self)
            co_return;
        // Stored ahead of the channels, so the order is in place by the time the categories are
        // first listed.
        auto ordering = storeCategoryOrder(m_db, kLive, liveCategories);
        co_await ordering;
        if (!self)
            co_return;
        try {
            auto loading = loading::saveListWhenAny(this, m_db, client, kLive, {kLive});
            co_await loading;
        } catch (...) {
            qCWarning(lcLoader) << "live channels load failed:" << logging::currentError();
            // Live channels can be fetched again with a forced reload.
        }
        if (!self)
            co_return;

        setProgress(0.5, QStringLiteral("جاري تحميل عينة من الأفلام..."));
        notify();
        // Waits at most sampleWait, so a slow server costs the start a bounded time per sample.
        // The full list follows from _loadBackgroundContent.
        auto movieSample = waitAtMost(m_background->_preloadSample(kMovie), m_timings.sampleWait);
        co_await movieSample;
        if (!self)
            co_return;

        setProgress(0.65, QStringLiteral("جاري تحميل عينة من المسلسلات..."));
        notify();
        auto seriesSample = waitAtMost(m_background->_preloadSample(kSeries), m_timings.sampleWait);
        co_await seriesSample;
        if (!self)
            co_return;

        setProgress(0.8, QStringLiteral("جاري التجهيز..."));
        notify();
        auto finishing = _finishStartup();
        co_await finishing;
        if (!self)
            co_return;
        // Started after the dashboard is up, so the large downloads do not compete with the steps
        // the user waits for.
        startDetached(m_background->_loadBackgroundContent());
        m_remote->_startHourlySync();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Both flags are set in spite of the error, so that a screen waiting for either one moves
        // on and can show the message.
        setError(QStringLiteral("خطأ في التهيئة: ") + errorText(e));
        setReady(true);
        setInitialized(true);
        notify();
    }
}

QCoro::Task<> CatalogueLoader::_completeCatalogue()
{
    // Repairs a catalogue whose earlier save did not finish. It first fetches everything in one
    // download and, if that yields nothing for an Xtream account, asks the API for the incomplete
    // types alone.
    QPointer<CatalogueLoader> self(this);
    try {
        auto reading = m_db->incompleteTypes();
        const QStringList missing = co_await reading;
        if (!self || missing.isEmpty() || !m_servers->activeServer())
            co_return;
        // Remembered to notice a change of server: entries fetched for the old one must not be
        // saved into the new one's catalogue.
        const quint64 generation = m_servers->generation();
        const ServerProfile profile = *m_servers->activeServer();
        // The pointer is tested first, because m_servers is a member and may not be read once the
        // object is gone.
        const auto stillWanted = [&] { return self && generation == m_servers->generation(); };

        // A playlist (or the account's export) holds every type: fetched again in full, it
        // overwrites what the cut save stored and adds what it never reached.
        const QString url = m_servers->xtreamService() ? m_servers->xtreamService()->m3uUrl() : wholePlaylistUrl(profile);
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
        if (!saved && m_servers->xtreamService()) {
            const XtreamService client = *m_servers->xtreamService();
            for (const QString &kind : missing) {
                // The list of incomplete types may name one that has no API list; such names are
                // passed over.
                if (kind != kLive && kind != kMovie && kind != kSeries)
                    continue;
                auto saving = loading::saveListWhenAny(this, m_db, client, kind, {kind}, stillWanted);
                co_await saving;
                if (!stillWanted())
                    co_return;
            }
        }
        // Pages cached before the repair may lack entries, so they go before anything is shown
        // again.
        m_catalogue->clearCache();
        auto loading = m_discovery->_loadDashboard();
        co_await loading;
        if (!stillWanted())
            co_return;
        if (m_catalogue->currentType() != kDashboard) {
            // True re-reads whichever category is selected, since new entries may belong to any of
            // them.
            auto refreshing = m_catalogue->_refreshOpenType(m_catalogue->currentType(), true);
            co_await refreshing;
            if (!self)
                co_return;
        }
        notify();
    } catch (...) {
        qCWarning(lcLoader) << "completing the catalogue failed:" << logging::currentError();
        // What is stored stays usable; the next start tries again.
    }
}

QCoro::Task<> CatalogueLoader::_storeMissingCategoryOrders()
{
    QPointer<CatalogueLoader> self(this);
    if (!m_servers->xtreamService())
        co_return;
    const XtreamService client = *m_servers->xtreamService();
    const quint64 generation = m_servers->generation();
    // Pairs each type with its API action; movies are listed under "vod" there.
    const std::pair<QString, QString> kinds[] = {{kLive, QStringLiteral("get_live_categories")},
                                                 {kMovie, QStringLiteral("get_vod_categories")},
                                                 {kSeries, QStringLiteral("get_series_categories")}};
    for (const auto &[type, action] : kinds) {
        try {
            auto reading = m_db->getSetting(QStringLiteral("category_order_") + type);
            const std::optional<QString> stored = co_await reading;
            // Checked after both the read and the download, so that one account's order is not
            // stored for the catalogue of another.
            if (!self || generation != m_servers->generation())
                co_return;
            // An order already stored is kept. An empty one counts as missing and is fetched
            // again.
            if (stored && !stored->isEmpty())
                continue;
            auto fetching = client.fetchCategories(action);
            const xtream::CategoryMap categories = co_await fetching;
            if (!self || generation != m_servers->generation())
                co_return;
            // An empty answer is not stored, which leaves the type open for a later attempt.
            if (categories.names().isEmpty())
                continue;
            auto storing = storeCategoryOrder(m_db, type, categories);
            co_await storing;
            if (!self)
                co_return;
            // Drops the pages of this type alone; if the type is open, it is re-read below. With
            // false, the counts are renewed but a selected category other than "الكل" keeps its
            // rows.
            m_catalogue->_dropTypeCaches(type);
            if (m_catalogue->currentType() == type) {
                auto refreshing = m_catalogue->_refreshOpenType(type, false);
                co_await refreshing;
                if (!self)
                    co_return;
                notify();
            }
        } catch (...) {
            qCWarning(lcLoader) << "storing a category order failed:" << logging::currentError();
            // The catalogue stays in name order until a later start stores the server's.
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Switching the view

QCoro::Task<> CatalogueLoader::loadData(QString type, bool forceRefresh)
{
    // Switches the view to a type. Without forceRefresh it shows what is stored and downloads
    // nothing; with it, types that are empty are fetched first.
    QPointer<CatalogueLoader> self(this);
    // Reads the type being left, so it has to come before setCurrentType. Only a live stream is
    // stopped: a movie goes on when the view changes.
    if (m_catalogue->currentType() == kLive && type != kLive && m_playback->currentStream()
        && m_playback->currentStream()->streamType == kLive) {
        auto stopping = _stopLivePlayback();
        co_await stopping;
        if (!self)
            co_return;
    }
    m_catalogue->setCurrentType(type);
    setError(std::nullopt);
    // The view has switched by now, but without a server there is nothing to read or fetch.
    if (!m_servers->activeServer())
        co_return;

    const bool dashboard = type == kDashboard;
    // A dashboard that has featured movies or live entries is kept as it is. Only favourites and
    // history are read again, as they can change while other screens are open.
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
            qCWarning(lcLoader) << "reloading favourites and history failed:" << logging::currentError();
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
        // Empty counts mean nothing is stored for this type, so the view is cleared to keep the
        // previous type's entries from staying on screen.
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
        setLoading(true);
        notify();
        try {
            auto fetching = _fetchMissing(type);
            co_await fetching;
        } catch (const std::exception &e) {
            // The message is set but the method goes on, so whatever the database holds is still
            // shown below.
            if (self)
                setError(QStringLiteral("خطأ في تحميل البيانات: ") + errorText(e));
        }
        if (!self)
            co_return;
        setLoading(false);
    }

    // Reached after a forced refresh, or for a dashboard that had no rows yet.
    if (dashboard) {
        auto loading = m_discovery->_loadDashboard();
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

// Fills empty types and leaves stored ones alone, so a forced refresh does not renew a list that
// is already there. The caller must have checked that a server is active, as it is dereferenced at
// once. Failures pass to loadData, which turns them into the message, and the remaining types are
// then not tried.
QCoro::Task<> CatalogueLoader::_fetchMissing(QString type)
{
    QPointer<CatalogueLoader> self(this);
    const ServerProfile profile = *m_servers->activeServer();
    const bool dashboard = type == kDashboard;

    if (!m_servers->xtreamService()) {
        auto counting = m_db->countStreamsByType(kLive);
        const qint64 live = co_await counting;
        // For a playlist, the live count stands for the whole, since one download carries all
        // types: a single stored channel is enough to skip it.
        if (!self || live > 0)
            co_return;
        const QString url = wholePlaylistUrl(profile);
        if (url.isEmpty())
            co_return;
        auto loading = saveWhenAny(m_m3uService->parseFromUrl(url), allTypes());
        co_await loading;
        if (!self)
            co_return;
        // The playlist may have filled any type, so the whole cache goes and not just one type's
        // pages.
        m_catalogue->clearCache();
        co_return;
    }

    // A copy: an activation may replace the client while this one downloads.
    const XtreamService client = *m_servers->xtreamService();
    for (const QString &kind : {kLive, kMovie, kSeries}) {
        // The dashboard shows several types and therefore wants all three; another view wants its
        // own.
        if (type != kind && !dashboard)
            continue;
        auto counting = m_db->countStreamsByType(kind);
        const qint64 stored = co_await counting;
        if (!self)
            co_return;
        // On the dashboard with 1200 channels, 0 movies and 0 series stored, live is skipped and
        // the other two are fetched.
        if (stored > 0)
            continue;
        auto loading = loading::saveListWhenAny(this, m_db, client, kind, {kind});
        co_await loading;
        if (!self)
            co_return;
        m_catalogue->_dropTypeCaches(kind);
        // Told after each type, so the screens can follow along while the next list downloads.
        notify();
    }
}

// ---------------------------------------------------------------------------------------------
// Server operations

QCoro::Task<> CatalogueLoader::activateServer(ServerProfile profile)
{
    // Replaces the current catalogue with that of another server. The old entries are cleared
    // before the new ones are fetched, so a failure after that point leaves an empty catalogue
    // with an error message, not a mix of two servers.
    QPointer<CatalogueLoader> self(this);
    setLoading(true);
    setError(std::nullopt);
    notify();
    try {
        m_servers->beginNewCatalogue();
        profile.isActive = true;
        // Stored before the server becomes active in memory: if storing throws, the previous
        // server stays the active one.
        auto storing = m_servers->storeActive(profile.id);
        co_await storing;
        if (!self)
            co_return;
        m_servers->setActive(profile);
        auto listing = m_servers->reload();
        co_await listing;
        if (!self)
            co_return;
        // Nothing of the previous catalogue stays on screen: the view goes home.
        m_catalogue->clearCache();
        // Set before the lists are emptied, so that a screen open on movies, for example, does not
        // remain on a type without entries.
        m_catalogue->setCurrentType(kDashboard);
        m_catalogue->_showNothing();
        // Also what makes the later loadData(kDashboard, true) download everything: _fetchMissing
        // skips types that still have entries.
        auto clearing = m_db->clearAllStreams();
        co_await clearing;
        if (!self)
            co_return;

        if (profile.type == QLatin1String("xtream")) {
            m_servers->useClientOf(profile);
            const XtreamService client = *m_servers->xtreamService();
            auto checking = client.authenticate();
            const std::optional<QJsonObject> answer = co_await checking;
            if (!self)
                co_return;

            // No answer and a refused account are treated alike: the API is of no use, but the M3U
            // links may still work.
            if (!answer || ServerManager::refusesAccount(*answer)) {
                // Served through its M3U links, like a plain playlist, until the next start.
                QStringList links{client.m3uUrl()};
                // The link built from the account is tried first, the address entered in the
                // profile second. The first one that yields saved entries ends the search.
                if (!profile.url.isEmpty())
                    links.append(profile.url);
                for (const QString &link : std::as_const(links)) {
                    auto loading = saveWhenAny(m_m3uService->parseFromUrl(link), allTypes());
                    const bool saved = co_await loading;
                    if (!self)
                        co_return;
                    if (!saved)
                        continue;
                    // Without a client, other steps such as _fetchMissing treat the server as a
                    // playlist and no longer turn to the API that refused it.
                    m_servers->dropClient();
                    setReady(true);
                    setLoading(false);
                    notify();
                    auto dashboard = m_discovery->_loadDashboard();
                    co_await dashboard;
                    co_return;
                }
                // Reached when none of the links gave entries.
                setError(QStringLiteral("فشل الاتصال بالسيرفر"));
                setLoading(false);
                notify();
                co_return;
            }

            auto recording = m_servers->recordAccount(profile, *answer);
            co_await recording;
            if (!self)
                co_return;
            // The forced load takes over from here: it fetches the three types, ends the loading
            // state and sets its own error message.
            auto loading = loadData(kDashboard, true);
            co_await loading;
            co_return;
        }

        // A client left from the previous Xtream server would make the following steps query the
        // wrong account.
        m_servers->dropClient();
        if (profile.type == QLatin1String("m3u")) {
            try {
                auto loading = saveWhenAny(m_m3uService->parseFromUrl(profile.url, listOptionsOf(profile)), allTypes());
                const bool saved = co_await loading;
                if (!self)
                    co_return;
                // The download ended without an exception but nothing was saved, which gets its
                // own message asking the user to check the link.
                if (!saved) {
                    setError(QStringLiteral("لا يمكن تحميل قائمة التشغيل - تأكد من الرابط"));
                    setLoading(false);
                    notify();
                    co_return;
                }
                // The entries are stored by now, so loading ends before the dashboard is read and
                // the screen is free sooner.
                setReady(true);
                setLoading(false);
                notify();
                auto dashboard = m_discovery->_loadDashboard();
                co_await dashboard;
            } catch (const std::exception &e) {
                // Caught here and not by the outer handler, so the message names the playlist as
                // the cause.
                if (!self)
                    co_return;
                setError(QStringLiteral("خطأ في تحميل قائمة التشغيل: ") + errorText(e));
                setLoading(false);
                notify();
            }
            co_return;
        }

        // For the remaining types, _fetchMissing downloads a playlist only if wholePlaylistUrl
        // gives a link for the profile.
        auto loading = loadData(kDashboard, true);
        co_await loading;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Also covers failures of the steps before the download, such as storing the active server
        // or clearing the entries. Loading has to end here, or its indicator would stay on.
        setError(QStringLiteral("خطأ في تفعيل السيرفر: ") + errorText(e));
        setLoading(false);
        notify();
    }
}
