/*
 * Downloads an account's movie and series lists in the background and stores them portion by
 * portion. A full pass waits first, then takes movies before series and skips a type whose
 * completeness mark is set; a separate sample preload stores just the first entries of one type.
 * Fetching and decoding go to a one-thread pool, while saving, list refreshes and progress are
 * handled by coroutines that suspend between steps. The server manager's generation number,
 * captured at the start and compared after waits, tells whether another profile has taken over. A
 * type that falls short of a nearly full list stays unmarked, so a later pass downloads it again.
 */
#include "background_download.h"

#include "logging.h"
#include "catalogue_browser.h"
#include "discovery.h"
#include "list_stream.h"
#include "server_manager.h"
#include "stream_feed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>

namespace {

using loading::kMovie;
using loading::kSeries;

// Setting that holds a type's completeness mark. Here, in the two helpers below and in
// progressOf(), whatever is not kMovie counts as series, so callers must pass one of the two.
QString completeKey(const QString &type)
{
    return type == kMovie ? QStringLiteral("movies_complete") : QStringLiteral("series_complete");
}

QString categoriesActionOf(const QString &type)
{
    return type == kMovie ? QStringLiteral("get_vod_categories") : QStringLiteral("get_series_categories");
}

QString entriesActionOf(const QString &type)
{
    return type == kMovie ? QStringLiteral("get_vod_streams") : QStringLiteral("get_series");
}

// The worker's list request for a message: only movies and series become entries; any other
// list is still counted, so its progress can tell how long it is.
ListRequest listRequestOf(const BackgroundDownload::BackgroundRequest &message)
{
    ListRequest request;
    request.url = message.url;
    request.headers = message.headers;
    request.account = xtream::Account(message.host, message.username, message.password);
    request.categories = message.catMap;
    const std::optional<xtream::EntryKind> kind = xtream::kindFromName(message.kind);
    // Live is only a filler for an unknown kind; makesEntries is false in that case, so no entries
    // are built from it.
    request.kind = kind.value_or(xtream::EntryKind::Live);
    request.makesEntries = kind && *kind != xtream::EntryKind::Live;
    request.keys = xtream::Keys::OwnKind;
    request.timeout = message.timeout;
    // The request carries a bare pointer to the flag, so an owner of the shared flag has to stay
    // alive for as long as the list is being read.
    request.cancelled = message.cancelled.get();
    return request;
}

// Portions waiting between the worker and the saving flow: enough to keep both busy, few enough
// that a slow save never holds much of a list.
constexpr qsizetype feedCapacity = 8;

} // namespace

// ---------------------------------------------------------------------------------------------
// The worker

BackgroundDownload::BackgroundAnswer BackgroundDownload::_fetchAndParseStreams(BackgroundRequest message)
{
    BackgroundAnswer answer;
    // Decoded in portions: a sample stops the decode once it has its entries.
    const ListOutcome outcome = streamList(listRequestOf(message), portionSize, {}, [&](StreamList portion) {
        answer.entries.append(std::move(portion));
        // A negative keep means the whole list. With keep at 100 and portions of 60, the second
        // portion brings 120 entries, which are cut to 100 before the decode is stopped.
        if (message.keep >= 0 && answer.entries.size() >= message.keep) {
            answer.entries.resize(message.keep);
            return false;
        }
        return true;
    });
    answer.total = outcome.total;
    answer.wholeList = outcome.wholeList;
    return answer;
}

namespace {

// The worker's message for one type of the client's account.
BackgroundDownload::BackgroundRequest requestFor(const XtreamService &client, const QString &type,
                                                 const xtream::CategoryMap &categories,
                                                 std::chrono::milliseconds timeout,
                                                 std::shared_ptr<std::atomic_bool> cancelled)
{
    BackgroundDownload::BackgroundRequest r;
    // The action is appended with "&", which relies on baseUrl() already carrying a query string.
    r.url = client.baseUrl() + QStringLiteral("&action=") + entriesActionOf(type);
    r.headers = XtreamService::requestHeaders();
    r.host = client.host();
    r.username = client.username();
    r.password = client.password();
    r.catMap = categories;
    r.kind = type;
    r.timeout = timeout;
    r.cancelled = std::move(cancelled);
    return r;
}

// Suspends the calling coroutine until the pool has run the fetch, so the caller's thread is not
// blocked. The message is taken by value because the job may start after the caller has moved on.
QCoro::Task<BackgroundDownload::BackgroundAnswer> runOnWorker(QThreadPool *pool,
                                                              BackgroundDownload::BackgroundRequest message)
{
    QFuture<BackgroundDownload::BackgroundAnswer> running = QtConcurrent::run(
        pool, [message = std::move(message)]() { return BackgroundDownload::_fetchAndParseStreams(message); });
    auto finishing = qCoro(running).waitForFinished();
    co_await finishing;
    // Taken, not copied: the UI thread must own the only copy, or dropping each saved portion
    // would first copy the whole list.
    co_return running.takeResult();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Progress

BackgroundDownload::BackgroundDownload(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_db(parts.database),
      m_servers(parts.servers),
      m_catalogue(parts.catalogue),
      m_discovery(parts.discovery),
      m_gate(parts.gate)
{
    // One thread means jobs given to this pool run one after another: a sample asked for during
    // another fetch waits its turn.
    m_worker->setMaxThreadCount(1);
}

BackgroundDownload::~BackgroundDownload()
{
    // Runs before the members are destroyed, so a list still being read on the worker can stop
    // early.
    m_workerCancelled->store(true);
}

// Adds up the types that are loading and whose total is known: 250 of 1000 movies gives 25, and 50
// of 200 series loading beside them would still give 25, from 300 of 1200. Without such a type
// there is no percentage, which differs from 0.
std::optional<int> BackgroundDownload::bgPercent() const
{
    qint64 saved = 0;
    qint64 total = 0;
    for (const TypeProgress *p : {&m_movie, &m_series}) {
        if (p->state == QLatin1String("loading") && p->total > 0) {
            saved += p->saved;
            total += p->total;
        }
    }
    if (total == 0)
        return std::nullopt;
    return int(std::lround(std::clamp(double(saved) / double(total) * 100.0, 0.0, 100.0)));
}

// An empty QVariant reaches QML as undefined, so a screen can tell "nothing to show" from 0
// percent.
QVariant BackgroundDownload::bgPercentValue() const
{
    const std::optional<int> p = bgPercent();
    return p ? QVariant(*p) : QVariant();
}

BackgroundDownload::TypeProgress &BackgroundDownload::progressOf(const QString &type)
{
    return type == kMovie ? m_movie : m_series;
}

// Changes the state only. The saved and total counts stay readable, while bgPercent() leaves the
// type out as soon as it is no longer "loading".
void BackgroundDownload::settle(const QString &type, const QString &state)
{
    progressOf(type).state = state;
    emit progressChanged();
}

// ---------------------------------------------------------------------------------------------
// Sample and full download

QCoro::Task<> BackgroundDownload::_preloadSample(QString type)
{
    // This object can be deleted while the coroutine is suspended, so self is tested after a wait
    // before members are used again.
    QPointer<BackgroundDownload> self(this);
    try {
        if (!m_servers->xtreamService() || !m_servers->activeServer())
            co_return;
        const quint64 generation = m_servers->generation();
        // A copy, so the requests made after a wait do not depend on the manager's pointer still
        // being valid.
        const XtreamService client = *m_servers->xtreamService();
        auto reading = m_db->getSetting(completeKey(type));
        const std::optional<QString> complete = co_await reading;
        // A missing mark compares unequal to "true" and lets the sample go on; with a complete
        // catalogue stored, a sample would add nothing.
        if (!self || complete == QLatin1String("true"))
            co_return;

        auto fetchingCategories = client.fetchCategories(categoriesActionOf(type));
        const xtream::CategoryMap categories = co_await fetchingCategories;
        if (!self)
            co_return;
        auto ordering = loading::storeCategoryOrder(m_db, type, categories);
        co_await ordering;
        if (!self)
            co_return;

        BackgroundRequest message = requestFor(client, type, categories,
                                               m_timings.workerTimeout, m_workerCancelled);
        // This limit is what makes the fetch a sample; the rest of the message is the same as for
        // a full download.
        message.keep = sampleSize;
        auto running = runOnWorker(m_worker.get(), std::move(message));
        BackgroundAnswer answer = co_await running;
        // A sample fetched for a profile that has since been replaced is dropped here, before it
        // reaches the database.
        if (!self || generation != m_servers->generation() || answer.entries.isEmpty())
            co_return;
        auto saving = m_db->saveStreams(std::move(answer.entries));
        co_await saving;
    } catch (...) {
        qCWarning(lcDownload) << "sample preload failed:" << logging::currentError();
        // A missing sample only means the full download fills the lists a little later.
    }
}

void BackgroundDownload::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

QCoro::Task<> BackgroundDownload::_loadBackgroundContent()
{
    QPointer<BackgroundDownload> self(this);
    // A call made while a pass is running is dropped, not queued.
    if (!m_servers->xtreamService() || m_running)
        co_return;
    // Set before the first wait, so a second call during the start delay already finds the pass
    // running.
    setRunning(true);
    // Every way out ends the pass, the early ones too; a download that is gone tells no one.
    const auto ending = qScopeGuard([self] {
        if (self)
            self->setRunning(false);
    });
    const quint64 generation = m_servers->generation();
    const auto stillWanted = [&] {
        // self has to come first: the other tests read members of this object, which may be gone.
        return self && m_servers->xtreamService() && m_servers->activeServer()
               && generation == m_servers->generation();
    };

    auto waiting = m_gate->pause(m_timings.backgroundDelay);
    co_await waiting;
    if (!self || m_gate->isClosed())
        co_return;

    for (const QString &type : {kMovie, kSeries}) {
        auto reading = m_db->getSetting(completeKey(type));
        // Declared outside the try so that a failed read leaves it empty; the type then counts as
        // incomplete and is downloaded.
        std::optional<QString> complete;
        try {
            complete = co_await reading;
        } catch (...) {
            qCWarning(lcDownload) << "reading the completeness mark failed:" << logging::currentError();
        }
        if (!self)
            co_return;
        if (complete == QLatin1String("true")) {
            settle(type, QStringLiteral("done"));
            continue;
        }
        // Skips the download, not the loop: the next type's mark is still read, so a type that is
        // already complete is still shown as done.
        if (!stillWanted())
            continue;
        const QString url = m_servers->xtreamService()->baseUrl() + QStringLiteral("&action=") + entriesActionOf(type);
        auto downloading = _downloadAndSaveType(url, categoriesActionOf(type), type);
        co_await downloading;
        if (!self)
            co_return;
        // The rest is taken only between the two types; nothing follows series.
        if (type == kMovie) {
            auto resting = m_gate->pause(m_timings.betweenTypes);
            co_await resting;
            if (!self || m_gate->isClosed())
                co_return;
        }
    }
}

QCoro::Task<> BackgroundDownload::_downloadAndSaveType(QString url, QString categoriesAction, QString type)
{
    QPointer<BackgroundDownload> self(this);
    // Both references point into this object, so they may be used after a wait only once self has
    // been tested.
    int &saved = progressOf(type).saved;
    int &total = progressOf(type).total;

    progressOf(type).state = QStringLiteral("loading");
    saved = 0;
    // While the total is 0, bgPercent() ignores this type, so no percentage from an earlier run
    // shows up before the new total is known.
    total = 0;
    emit progressChanged();
    if (!m_servers->xtreamService()) {
        settle(type, QStringLiteral("idle"));
        co_return;
    }
    const quint64 generation = m_servers->generation();
    const XtreamService client = *m_servers->xtreamService();

    try {
        auto fetchingCategories = client.fetchCategories(categoriesAction);
        const xtream::CategoryMap categories = co_await fetchingCategories;
        if (!self)
            co_return;
        auto ordering = loading::storeCategoryOrder(m_db, type, categories);
        co_await ordering;
        if (!self)
            co_return;

        BackgroundRequest message = requestFor(client, type, categories,
                                               m_timings.workerTimeout, m_workerCancelled);
        // The caller's URL replaces the one requestFor() built; account, headers and categories
        // are kept.
        message.url = url;
        // The worker decodes the list while the portions it already made are saved here; a
        // full feed holds it up, so only a few portions are ever held at once.
        const auto feed = std::make_shared<StreamFeed>(feedCapacity, m_workerCancelled.get());
        // Closes the feed on every way out, exceptions included. Without it, a worker held up by a
        // full feed would be left with no reader.
        const auto leaving = qScopeGuard([feed] { feed->close(); });
        startListFeed(m_worker.get(), listRequestOf(message), feed, portionSize);

        // The total is what the feed announces, while received counts the entries handed to the
        // database in this run; the completeness test below compares the two.
        qsizetype listTotal = 0;
        qsizetype received = 0;
        bool wholeList = false;
        for (;;) {
            auto reading = feed->next();
            StreamFeed::Item item = co_await reading;
            if (!self)
                co_return;
            if (generation != m_servers->generation()) {
                // Another profile took over; nothing more of this one goes into its catalogue.
                settle(type, QStringLiteral("idle"));
                co_return;
            }
            if (item.kind == StreamFeed::Item::End) {
                // A list that was stopped or cut off does not count as whole, however many entries
                // arrived.
                wholeList = item.whole && !item.stopped;
                break;
            }
            if (item.kind == StreamFeed::Item::Total) {
                listTotal = item.total;
                // An empty list ends as idle without a mark, and the entries already stored are
                // left alone.
                if (listTotal == 0) {
                    settle(type, QStringLiteral("idle"));
                    co_return;
                }
                total = int(listTotal);
                emit progressChanged();
                continue;
            }
            // Read before the move below, which gives the entries away.
            const qsizetype size = item.entries.size();
            auto saving = m_db->saveStreams(std::move(item.entries));
            co_await saving;
            if (!self)
                co_return;
            // Saving is a wait too, so the profile is compared again before caches and visible
            // lists are touched.
            if (generation != m_servers->generation()) {
                settle(type, QStringLiteral("idle"));
                co_return;
            }
            received += size;
            saved += int(size);
            // Comes before both refreshes, which could otherwise show lists cached before this
            // portion was saved.
            m_catalogue->_dropTypeCaches(type);
            auto refreshing = m_discovery->_refreshDashboardRows(type);
            co_await refreshing;
            if (!self)
                co_return;
            auto refreshingOpen = m_catalogue->_refreshOpenType(type, false);
            co_await refreshingOpen;
            if (!self)
                co_return;
            emit progressChanged();
            // The worker can go on decoding during this pause until the feed holds its eight
            // portions.
            auto resting = m_gate->pause(m_timings.portionPause);
            co_await resting;
            if (!self || m_gate->isClosed())
                co_return;
        }
        if (received == 0) {
            settle(type, QStringLiteral("idle"));
            co_return;
        }

        // Five percent may be missing: a total of 250 gives 237.5, rounded down to 237. A total of
        // 1 would round down to 0, so at least one entry is required.
        const qint64 needed = std::max<qint64>(1, qint64(std::floor(0.95 * double(listTotal))));
        const bool enough = wholeList && received >= needed;
        if (enough) {
            // A catalogue first stored from the M3U export holds these titles under "m3u_" ids;
            // a full list that covers them supersedes them, so each title is listed once.
            auto removing = m_db->removeStreamsByIdPrefix(type, QStringLiteral("m3u_"), received);
            const qint64 removed = co_await removing;
            if (!self)
                co_return;
            // The loop has already refreshed the lists after its last portion, so another round is
            // needed only if rows were really removed.
            if (removed > 0) {
                m_catalogue->_dropTypeCaches(type);
                auto refreshingRows = m_discovery->_refreshDashboardRows(type);
                co_await refreshingRows;
                if (!self)
                    co_return;
                auto refreshingOpen = m_catalogue->_refreshOpenType(type, true);
                co_await refreshingOpen;
                if (!self)
                    co_return;
            }
        }
        // Entries received and rows stored can differ, so the table itself is counted before the
        // type is marked.
        auto counting = m_db->countStreamsByType(type);
        const qint64 stored = co_await counting;
        if (!self)
            co_return;
        if (enough && stored >= needed) {
            auto marking = m_db->markTypeComplete(type, completeKey(type));
            co_await marking;
            if (!self)
                co_return;
            settle(type, QStringLiteral("done"));
        } else {
            // The portions already saved stay in the database; only the mark is withheld, so a
            // later pass fetches the list again.
            settle(type, QStringLiteral("idle"));
        }
    } catch (...) {
        // The error ends here and does not reach the calling pass, so a failed movie download
        // still lets series have its turn.
        qCWarning(lcDownload) << "download failed:" << logging::currentError();
        if (!self)
            co_return;
        settle(type, QStringLiteral("idle"));
    }
}
