/*
 * Fills the dashboard's row models and answers questions about single titles by matching TMDB
 * items against the local catalogue. A dashboard load puts the local rows in place first, then
 * waits a bounded time for the TMDB lists, then derives the local trending rows from them. The
 * smart pick draws on the rows such a load left behind and falls back to the database's own
 * entries. Title matching runs on worker threads over copies of the lists, while the models and
 * the set of recent picks are touched from the coroutines themselves. Since the object can be
 * deleted while a coroutine is suspended, a QPointer is checked before members are used again.
 */
#include "discovery.h"

#include "logging.h"
#include "detached.h"
#include "catalogue_names.h"
#include "database_service.h"
#include "library.h"
#include "titles.h"
#include "tmdb_service.h"

#include <QPointer>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>

namespace {

// The rows must not be empty, as there would be no valid index to draw. The result refers into the
// list, so it has to be copied before the list goes away.
const StreamModel &pickRandom(const StreamList &rows)
{
    return rows.at(QRandomGenerator::global()->bounded(rows.size()));
}

// When every row was picked before, the full list comes back instead of an empty one. The result
// is therefore empty only if the input was, and callers that checked the input can pass it
// straight to pickRandom.
StreamList notPicked(const StreamList &rows, const QSet<QString> &picked)
{
    StreamList out;
    for (const StreamModel &s : rows) {
        if (!picked.contains(s.id))
            out.append(s);
    }
    return out.isEmpty() ? rows : out;
}

// The six dashboard lists of one load, gathered as they arrive.
class TmdbJoin : public QObject {
    Q_OBJECT
public:
    std::array<StreamList, 6> lists;
    // Counts the slots still open and must match the number of requests started, or settled()
    // would come too early or not at all.
    int pending = 6;

    // To be called once per slot, since the countdown does not look at which slot was filled. An
    // empty answer counts as settled too.
    void settle(int slot, const StreamList &rows)
    {
        lists[slot] = rows;
        if (--pending == 0)
            emit settled();
    }

signals:
    void settled();
};

// Runs one request to its end and hands the answer to the join, which may already be given up.
QCoro::Task<> collect(QCoro::Task<StreamList> request, std::shared_ptr<TmdbJoin> join, int slot)
{
    // The request and the join are held by value in this coroutine. An answer that comes after the
    // dashboard stopped waiting still has a live join to write to, and its rows simply go unused.
    const StreamList rows = co_await request;
    join->settle(slot, rows);
}

// An absent entry becomes an invalid QVariant, which is how the QML calls report that nothing was
// found.
QVariant entryOrNull(const std::optional<StreamModel> &entry)
{
    return entry ? QVariant::fromValue(*entry) : QVariant();
}

QVariantList entries(const StreamList &rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const StreamModel &s : rows)
        out.append(QVariant::fromValue(s));
    return out;
}

// Runs the function on Qt's global thread pool and returns a future the coroutines can await.
// Callers capture their lists by value, so the worker shares no members with the object and may
// outlive it.
template <typename Fn>
auto offThread(Fn fn)
{
    return QtConcurrent::run(std::move(fn));
}

} // namespace

Discovery::Discovery(DatabaseService *db, Library *library, const TmdbService *tmdb, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_library(library),
      m_tmdb(tmdb)
{
}

Discovery::~Discovery() = default;

QString Discovery::qualityOf(const QString &name) const
{
    return titles::extractQuality(name);
}

QCoro::Task<StreamList> Discovery::_matchTitlesOffThread(StreamList local, StreamList tmdbItems)
{
    auto matching = offThread([local, tmdbItems] { return titles::_matchTitles(local, tmdbItems); });
    StreamList result = co_await matching;
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> Discovery::_loadDashboard()
{
    // The pointer turns null when the object is deleted during one of the waits below. Each wait
    // is followed by a check, because going on would write to models that no longer exist.
    QPointer<Discovery> self(this);
    try {
        auto reloadingHistory = m_library->reloadHistory();
        co_await reloadingHistory;
        if (!self)
            co_return;
        auto reloading = m_library->reloadFavorites();
        co_await reloading;
        if (!self)
            co_return;

        auto readingLive = m_db->getStreamsByTypeAndCategory(QStringLiteral("live"), allCategory(), 30);
        const StreamList live = co_await readingLive;
        if (!self)
            co_return;
        m_dashboardLive->replace(live);
        auto readingMovies = m_db->getStreamsByTypeAndCategory(QStringLiteral("movie"), allCategory(), 30);
        const StreamList movies = co_await readingMovies;
        if (!self)
            co_return;
        m_dashboardMovies->replace(movies);

        // The shuffle works on a copy, so the dashboard's movie row keeps the database order. With
        // fewer than 15 movies the featured row holds them all.
        StreamList featured = movies;
        std::shuffle(featured.begin(), featured.end(), *QRandomGenerator::global());
        m_featuredMovies->replace(featured.mid(0, 15));

        auto readingTopMovies = m_db->getTopRatedStreams(QStringLiteral("movie"));
        const StreamList topMovies = co_await readingTopMovies;
        if (!self)
            co_return;
        m_topRatedMovies->replace(topMovies);
        auto readingTopSeries = m_db->getTopRatedStreams(QStringLiteral("series"));
        const StreamList topSeries = co_await readingTopSeries;
        if (!self)
            co_return;
        m_topRatedSeries->replace(topSeries);
        // Announced before TMDB is asked, so the local rows can be shown without waiting for the
        // network.
        emit rowsChanged();

        if (!m_tmdb)
            co_return; // no TMDB: its rows stay empty
        // The trending movies stand for all six lists: while that row has entries, later loads
        // keep the lists and skip the requests. If it is empty, all six are requested again,
        // whatever the other five hold.
        if (m_trendingMovies->count() == 0) {
            // All six together, bounded as one: a silent TMDB must not hold the dashboard.
            auto join = std::make_shared<TmdbJoin>();
            const TmdbService *tmdb = m_tmdb;
            startDetached(collect(tmdb->fetchTrendingMovies(), join, 0));
            startDetached(collect(tmdb->fetchTrendingSeries(), join, 1));
            startDetached(collect(tmdb->fetchNetflixLatest(), join, 2));
            startDetached(collect(tmdb->fetchDisneyLatest(), join, 3));
            startDetached(collect(tmdb->fetchAmazonPrimeLatest(), join, 4));
            startDetached(collect(tmdb->fetchShahidLatest(), join, 5));
            // Requests that finish without suspending have already emitted settled() by now.
            // Waiting for the signal then would last the full time limit, so the counter is looked
            // at first.
            bool inTime = join->pending == 0;
            if (!inTime) {
                // The wait yields an empty optional when the time limit passes first. The local
                // shared pointer keeps the sender alive meanwhile.
                auto settling = qCoro(join.get(), &TmdbJoin::settled, m_tmdbListWait);
                const auto settled = co_await settling;
                inTime = settled.has_value();
            }
            if (!self)
                co_return;
            // All or nothing: if even one list is late, all six rows are emptied, including those
            // whose answer arrived. The empty trending row then makes the next load ask again.
            const std::array<StreamList, 6> lists = inTime ? join->lists : std::array<StreamList, 6>{};
            m_trendingMovies->replace(lists[0]);
            m_trendingSeries->replace(lists[1]);
            m_netflixLatest->replace(lists[2]);
            m_disneyLatest->replace(lists[3]);
            m_amazonPrimeLatest->replace(lists[4]);
            m_shahidLatest->replace(lists[5]);
        } else if (m_localTrendingMovies->count() > 0 && m_localTrendingSeries->count() > 0) {
            // The lists were kept and both local rows are filled, so nothing is left to do. If
            // either is empty, for example because the catalogue had no entries at the last load,
            // both are matched again from the kept lists.
            co_return;
        }

        // A failure in the matching is caught there and gives an empty list, so trouble with the
        // movies does not stop the series below.
        auto matchingMovies = _matchTrendingLocal(QStringLiteral("movie"), m_trendingMovies->rows());
        const StreamList localMovies = co_await matchingMovies;
        if (!self)
            co_return;
        m_localTrendingMovies->replace(localMovies);
        auto matchingSeries = _matchTrendingLocal(QStringLiteral("series"), m_trendingSeries->rows());
        const StreamList localSeries = co_await matchingSeries;
        if (!self)
            co_return;
        m_localTrendingSeries->replace(localSeries);
        emit rowsChanged();
    } catch (...) {
        qCWarning(lcDiscovery) << "dashboard load failed:" << logging::currentError();
        // A failed load leaves what it had assigned; the next load tries again.
    }
}

// Any type other than "movie" is handled as series. The live row, the TMDB lists and their local
// matches are left as they are.
QCoro::Task<> Discovery::_refreshDashboardRows(QString type)
{
    QPointer<Discovery> self(this);
    if (type == QStringLiteral("movie")) {
        auto readingMovies = m_db->getStreamsByTypeAndCategory(QStringLiteral("movie"), allCategory(), 30);
        const StreamList movies = co_await readingMovies;
        if (!self)
            co_return;
        // A new pick only when the row it is taken from changed, so the featured row does not
        // jump on every portion.
        if (movies != m_dashboardMovies->rows() || m_featuredMovies->count() == 0) {
            // Also reached when the movies are unchanged but the featured row is still empty, so
            // that it gets its first pick.
            m_dashboardMovies->replace(movies);
            StreamList featured = movies;
            std::shuffle(featured.begin(), featured.end(), *QRandomGenerator::global());
            m_featuredMovies->replace(featured.mid(0, 15));
        }
        auto readingTop = m_db->getTopRatedStreams(QStringLiteral("movie"));
        const StreamList top = co_await readingTop;
        if (!self)
            co_return;
        m_topRatedMovies->replace(top);
    } else {
        auto readingTop = m_db->getTopRatedStreams(QStringLiteral("series"));
        const StreamList top = co_await readingTop;
        if (!self)
            co_return;
        m_topRatedSeries->replace(top);
    }
}

// With either side empty there is nothing to match, so the database or the worker is not bothered.
// Exceptions are logged and turned into an empty list, which callers cannot tell from having no
// match.
QCoro::Task<StreamList> Discovery::_matchTrendingLocal(QString type, StreamList tmdbItems)
{
    try {
        if (tmdbItems.isEmpty())
            co_return StreamList();
        auto reading = m_db->getStreamsByTypeAndCategory(type, allCategory(), 5000);
        const StreamList local = co_await reading;
        if (local.isEmpty())
            co_return StreamList();
        auto matching = _matchTitlesOffThread(local, tmdbItems);
        StreamList matched = co_await matching;
        co_return matched;
    } catch (...) {
        qCWarning(lcDiscovery) << "matching trending titles failed:" << logging::currentError();
        co_return StreamList();
    }
}

QCoro::Task<std::optional<StreamModel>> Discovery::resolveTmdbToLocal(StreamModel entry)
{
    try {
        // The id prefix alone decides what counts as a TMDB item. Any other entry is returned
        // without touching the database.
        if (!entry.id.startsWith(QLatin1String("tmdb_")))
            co_return entry;
        // A name that normalises to nothing cannot be compared with local titles, so it resolves
        // to no entry.
        const QString title = titles::_normalizeTitle(entry.name);
        if (title.isEmpty())
            co_return std::nullopt;

        // The search uses the name as given, while the normalised title decides among the hits.
        // This narrow step comes first because it can spare the much larger read below.
        auto searching = m_db->searchStreams(entry.streamType, entry.name);
        const StreamList found = co_await searching;
        if (!found.isEmpty()) {
            auto picking = offThread([title, found] { return titles::_pickByTitle(title, found); });
            const std::optional<StreamModel> hit = co_await picking;
            if (hit)
                co_return hit;
        }
        // Reached when the search found nothing or none of its hits was accepted, for instance
        // because the local name is written differently. The same comparison then runs over a
        // broad read of the type.
        auto reading = m_db->getStreamsByTypeAndCategory(entry.streamType, allCategory(), 5000);
        const StreamList local = co_await reading;
        auto picking = offThread([title, local] { return titles::_pickByTitle(title, local); });
        const std::optional<StreamModel> hit = co_await picking;
        co_return hit;
    } catch (...) {
        qCWarning(lcDiscovery) << "resolving a TMDB title failed:" << logging::currentError();
        co_return std::nullopt;
    }
}

QCoro::Task<StreamList> Discovery::findSimilarLocal(StreamModel entry)
{
    try {
        const QString query = titles::_normalizeTitle(entry.name);
        if (query.isEmpty())
            co_return StreamList();
        auto searching = m_db->searchStreams(entry.streamType, entry.name);
        StreamList candidates = co_await searching;
        // A short search result is replaced by the broad read, not added to it: 29 hits are
        // dropped in favour of the wider list, while 30 are ranked as they are.
        if (candidates.size() < 30) {
            auto reading = m_db->getStreamsByTypeAndCategory(entry.streamType, allCategory(), 5000);
            candidates = co_await reading;
        }
        auto ranking = offThread([query, candidates] { return titles::_rankSimilar(query, candidates); });
        StreamList similar = co_await ranking;
        co_return similar;
    } catch (...) {
        qCWarning(lcDiscovery) << "finding similar titles failed:" << logging::currentError();
        co_return StreamList();
    }
}

// Works through a series of sources, from local trending titles down to any entry of the pool, and
// ends at the first that offers something. Null means an empty pool, a failure, or that the object
// was deleted meanwhile.
QCoro::Task<std::optional<StreamModel>> Discovery::smartPick(QString type)
{
    QPointer<Discovery> self(this);
    try {
        auto reading = m_db->getStreamsByTypeAndCategory(type, allCategory(), 1000);
        StreamList pool = co_await reading;
        if (!self || pool.isEmpty())
            co_return std::nullopt;

        StreamList fresh;
        for (const StreamModel &s : pool) {
            if (!m_recentlyPicked.contains(s.id))
                fresh.append(s);
        }
        // Once the whole pool has been picked, the memory is cleared and the full pool is open
        // again. One set serves all types, so this also forgets the picks of the others.
        if (fresh.isEmpty())
            m_recentlyPicked.clear();
        else
            pool = fresh;

        const bool movie = type == QLatin1String("movie");
        const bool series = type == QLatin1String("series");
        // Remembers the id and returns a copy, which matters because the entry may lie in a
        // temporary list. It writes to a member, so it may run only while the object is known to
        // be alive.
        const auto picked = [this](const StreamModel &s) {
            m_recentlyPicked.insert(s.id);
            return std::optional<StreamModel>(s);
        };

        // Live and other types have no trending rows; they get an empty list and fall through to
        // the later steps.
        const StreamList matched = movie    ? m_localTrendingMovies->rows()
                                   : series ? m_localTrendingSeries->rows()
                                            : StreamList();
        if (!matched.isEmpty())
            co_return picked(pickRandom(notPicked(matched, m_recentlyPicked)));

        const StreamList trending = movie    ? m_trendingMovies->rows()
                                    : series ? m_trendingSeries->rows()
                                             : StreamList();
        if (!trending.isEmpty()) {
            // The pool passed on is already without recent picks, unless all had been used and the
            // memory was just cleared. Both lists are copied for the worker, as the models may
            // change during the wait.
            auto matching = offThread([pool, trending] { return titles::_trendingPoolMatches(pool, trending); });
            const StreamList hits = co_await matching;
            if (!self)
                co_return std::nullopt;
            if (!hits.isEmpty())
                co_return picked(pickRandom(hits));
        }

        StreamList rated;
        if (movie && m_topRatedMovies->count() > 0) {
            rated = notPicked(m_topRatedMovies->rows(), m_recentlyPicked);
        } else if (series && m_topRatedSeries->count() > 0) {
            rated = notPicked(m_topRatedSeries->rows(), m_recentlyPicked);
        } else {
            // Without a filled top-rated row, the ratings in the pool decide. Text that is not a
            // number, such as an empty rating, is passed over; "7.0" is accepted and "6.9" is not.
            for (const StreamModel &s : pool) {
                bool isNumber = false;
                const double rating = s.rating.trimmed().toDouble(&isNumber);
                if (isNumber && rating >= 7.0)
                    rated.append(s);
            }
        }
        if (!rated.isEmpty())
            co_return picked(pickRandom(rated));

        if (type == QLatin1String("live")) {
            // The Latin keywords must be lower case, because the category name is lowered before
            // the comparison. They match anywhere inside it, so "Sports HD" is found by "sport".
            static const QStringList keywords = {
                QStringLiteral("sport"), QStringLiteral("movie"), QStringLiteral("film"),
                QStringLiteral("cinema"), QStringLiteral("رياض"), QStringLiteral("سينم"),
                QStringLiteral("أفلام"), QStringLiteral("أكشن"), QStringLiteral("mbc"),
                QStringLiteral("osn")};
            StreamList themed;
            for (const StreamModel &s : pool) {
                const QString category = s.categoryName.toLower();
                if (std::any_of(keywords.cbegin(), keywords.cend(),
                                [&](const QString &k) { return category.contains(k); }))
                    themed.append(s);
            }
            if (!themed.isEmpty())
                co_return picked(pickRandom(themed));
        }

        // Last resort: entries with an icon and a name of at least four characters are preferred.
        // If there are none the whole pool is used, which cannot be empty here because it was
        // checked above and is only ever replaced by a non-empty list.
        StreamList presentable;
        for (const StreamModel &s : pool) {
            if (s.name.size() > 3 && !s.iconUrl.isEmpty())
                presentable.append(s);
        }
        co_return picked(pickRandom(presentable.isEmpty() ? pool : presentable));
    } catch (...) {
        qCWarning(lcDiscovery) << "smart pick failed:" << logging::currentError();
        co_return std::nullopt;
    }
}

QCoro::QmlTask Discovery::smartPickQml(const QString &type)
{
    // The pointer and the type are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would vanish with the temporary lambda at its
    // first suspension. The same holds for the other QML calls below.
    return [](QPointer<Discovery> self, QString t) -> QCoro::Task<QVariant> {
        auto picking = self->smartPick(t);
        const std::optional<StreamModel> picked = co_await picking;
        co_return entryOrNull(picked);
    }(QPointer<Discovery>(this), type);
}

QCoro::QmlTask Discovery::resolveTmdbToLocalQml(const StreamModel &entry)
{
    return [](QPointer<Discovery> self, StreamModel e) -> QCoro::Task<QVariant> {
        auto resolving = self->resolveTmdbToLocal(e);
        // After the wait only the local result is used, so no check of the object is needed.
        const std::optional<StreamModel> local = co_await resolving;
        co_return entryOrNull(local);
    }(QPointer<Discovery>(this), entry);
}

QCoro::QmlTask Discovery::findSimilarLocalQml(const StreamModel &entry)
{
    return [](QPointer<Discovery> self, StreamModel e) -> QCoro::Task<QVariant> {
        auto finding = self->findSimilarLocal(e);
        const StreamList similar = co_await finding;
        // Nothing similar is an empty list here, not null, so QML can go through it directly.
        co_return QVariant(entries(similar));
    }(QPointer<Discovery>(this), entry);
}

QCoro::Task<Discovery::PosterChoice> Discovery::_onPosterTap(StreamModel entry)
{
    QPointer<Discovery> self(this);
    PosterChoice choice;
    // The entry is copied here because the search for similar titles may still need it; that
    // second call is its last use and takes it by move. A local poster resolves to itself and so
    // returns before any similar titles are looked up.
    auto resolving = resolveTmdbToLocal(entry);
    choice.local = co_await resolving;
    if (!self || choice.local)
        co_return choice;
    auto finding = findSimilarLocal(std::move(entry));
    choice.similar = co_await finding;
    co_return choice;
}

QCoro::QmlTask Discovery::posterTapQml(const StreamModel &entry)
{
    return [](QPointer<Discovery> self, StreamModel e) -> QCoro::Task<QVariant> {
        auto choosing = self->_onPosterTap(e);
        const PosterChoice choice = co_await choosing;
        // Both keys are present in each answer. The similar list stays empty when a local entry
        // was found.
        co_return QVariantMap{{QStringLiteral("local"), entryOrNull(choice.local)},
                              {QStringLiteral("similar"), entries(choice.similar)}};
    }(QPointer<Discovery>(this), entry);
}

#include "discovery.moc"
