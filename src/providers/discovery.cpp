#include "app_provider.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>

namespace {

// Title rules use ASCII word characters and ASCII word boundaries, but Unicode white space
// (the White_Space property, the same set QChar::isSpace and QString::trimmed use). PCRE's
// own \s is ASCII-only here, so the white-space class is spelled out.
#define ZV_SPACE "\\t\\n\\x0B\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
#define ZV_WORD "A-Za-z0-9_"
#define ZV_BEFORE "(?<![" ZV_WORD "])"
#define ZV_AFTER "(?![" ZV_WORD "])"

// One set per thread: titles are normalised on workers as well as on the UI thread, and a
// pattern object is only reentrant.
struct TitlePatterns {
    QRegularExpression parenthesised{QStringLiteral("\\([^)]*\\)")};
    QRegularExpression bracketed{QStringLiteral("\\[[^\\]]*\\]")};
    QRegularExpression year{QStringLiteral(ZV_BEFORE "(?:19|20)[0-9]{2}" ZV_AFTER)};
    QRegularExpression releaseTag{QStringLiteral(
        ZV_BEFORE "(?:hd|fhd|4k|sd|cam|web|webrip|bluray|x264|x265|hevc)" ZV_AFTER)};
    QRegularExpression notKeyChar{QStringLiteral("[^" ZV_WORD ZV_SPACE "]")};
};

const TitlePatterns &titlePatterns()
{
    thread_local const TitlePatterns patterns;
    return patterns;
}

struct QualityPatterns {
    static constexpr auto opts = QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re8K{QStringLiteral("8K"), opts};
    QRegularExpression re4K{QStringLiteral("4K"), opts};
    QRegularExpression reFHD{QStringLiteral("FHD|1080"), opts};
    QRegularExpression reHD{QStringLiteral("HD|720"), opts};
    QRegularExpression reSD{QStringLiteral("SD|480"), opts};
};

#undef ZV_SPACE
#undef ZV_WORD
#undef ZV_BEFORE
#undef ZV_AFTER

// Containment in either direction, where the shorter text has at least four characters.
bool looselyContains(const QString &a, const QString &b)
{
    if (std::min(a.size(), b.size()) < 4)
        return false;
    return a.size() >= b.size() ? a.contains(b) : b.contains(a);
}

// Words of a normalised title with at least two characters.
QSet<QString> wordsOf(const QString &normalized)
{
    QSet<QString> words;
    for (const QStringView w : QStringView(normalized).split(u' ')) {
        if (w.size() >= 2)
            words.insert(w.toString());
    }
    return words;
}

// Text before the first space; a title without a space has no first word.
QStringView firstWordOf(const QString &normalized)
{
    const qsizetype space = normalized.indexOf(u' ');
    return space < 0 ? QStringView() : QStringView(normalized).left(space);
}

const StreamModel &pickRandom(const StreamList &rows)
{
    return rows.at(QRandomGenerator::global()->bounded(rows.size()));
}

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
    int pending = 6;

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
    const StreamList rows = co_await request;
    join->settle(slot, rows);
}

// The coroutine keeps itself alive until it ends; nothing waits for it.
void startDetached(QCoro::Task<> &&task)
{
    Q_UNUSED(task);
}

template<typename Fn>
auto offThread(Fn fn)
{
    return QtConcurrent::run(std::move(fn));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure rules

QString AppProvider::_normalizeTitle(const QString &title)
{
    const TitlePatterns &re = titlePatterns();
    QString t = title.toLower().trimmed();
    if (t.contains(u'('))
        t.replace(re.parenthesised, QStringLiteral(" "));
    if (t.contains(u'['))
        t.replace(re.bracketed, QStringLiteral(" "));
    if (t.contains(u"19") || t.contains(u"20"))
        t.replace(re.year, QStringLiteral(" "));
    t.replace(re.releaseTag, QStringLiteral(" "));

    // Foreign characters become spaces and white-space runs one space, trimmed: done in one
    // pass, since every space a foreign character leaves is collapsed with its neighbours.
    QString out;
    out.reserve(t.size());
    bool gap = false;
    for (const QChar c : std::as_const(t)) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                          || (u >= u'0' && u <= u'9') || u == u'_' || (u >= 0x0600 && u <= 0x06FF);
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty())
            out.append(u' ');
        gap = false;
        out.append(c);
    }
    return out;
}

double AppProvider::_fuzzyScore(const QString &query, const QSet<QString> &queryWords,
                                const QString &candidate)
{
    if (candidate.isEmpty())
        return 0;
    if (candidate == query)
        return 1.0;
    const QSet<QString> candidateWords = wordsOf(candidate);
    if (queryWords.isEmpty() || candidateWords.isEmpty())
        return 0;

    qsizetype shared = 0;
    for (const QString &w : queryWords) {
        if (candidateWords.contains(w))
            ++shared;
    }
    const qsizetype either = queryWords.size() + candidateWords.size() - shared;
    const double overlap = double(shared) / double(either);
    const double containment = looselyContains(query, candidate) ? 0.3 : 0;
    const QStringView first = firstWordOf(query);
    const double sameStart = first.size() >= 3 && first == firstWordOf(candidate) ? 0.15 : 0;
    return std::clamp(overlap + containment + sameStart, 0.0, 1.0);
}

QString AppProvider::_trendingKey(const QString &title)
{
    // Deleting before trimming: a title of Arabic words only leaves white space, which must
    // become an empty key rather than a space that every multi-word title contains.
    QString key = title.toLower();
    key.remove(titlePatterns().notKeyChar);
    return key.trimmed();
}

QString AppProvider::extractQuality(const QString &name)
{
    thread_local const QualityPatterns re;
    if (re.re8K.match(name).hasMatch())
        return QStringLiteral("8K");
    if (re.re4K.match(name).hasMatch())
        return QStringLiteral("4K");
    if (re.reFHD.match(name).hasMatch())
        return QStringLiteral("FHD");
    if (re.reHD.match(name).hasMatch())
        return QStringLiteral("HD");
    if (re.reSD.match(name).hasMatch())
        return QStringLiteral("SD");
    return {};
}

StreamList AppProvider::_matchTitles(const StreamList &local, const StreamList &tmdbItems)
{
    if (local.isEmpty() || tmdbItems.isEmpty())
        return {};

    // Normalised title -> slot; a later entry with the same title takes over the slot but keeps
    // its place in the walk order of the loose pass.
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(local.size());
    QList<QString> keys;
    QList<qsizetype> entryOf;
    keys.reserve(local.size());
    entryOf.reserve(local.size());
    for (qsizetype i = 0; i < local.size(); ++i) {
        QString title = _normalizeTitle(local[i].name);
        if (title.isEmpty())
            continue;
        const auto it = slotOf.constFind(title);
        if (it != slotOf.cend()) {
            entryOf[*it] = i;
            continue;
        }
        slotOf.insert(title, keys.size());
        keys.append(std::move(title));
        entryOf.append(i);
    }

    StreamList result;
    QSet<QString> used;
    for (const StreamModel &item : tmdbItems) {
        const QString title = _normalizeTitle(item.name);
        if (title.isEmpty() || used.contains(title))
            continue;
        if (const auto it = slotOf.constFind(title); it != slotOf.cend()) {
            result.append(local[entryOf[*it]]);
            used.insert(title);
            continue;
        }
        if (title.size() < 4)
            continue;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (looselyContains(keys[k], title)) {
                result.append(local[entryOf[k]]);
                used.insert(title);
                break;
            }
        }
    }
    return result;
}

StreamList AppProvider::_rankSimilar(const QString &normalizedQuery, const StreamList &candidates)
{
    if (normalizedQuery.isEmpty())
        return {};
    const QSet<QString> queryWords = wordsOf(normalizedQuery);
    struct Scored {
        qsizetype index;
        double score;
    };
    QList<Scored> kept;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString title = _normalizeTitle(candidates[i].name);
        if (title.isEmpty())
            continue;
        const double score = _fuzzyScore(normalizedQuery, queryWords, title);
        if (score > 0.25)
            kept.append({i, score});
    }
    // Equal scores keep the candidates' own order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    StreamList result;
    QSet<QString> taken;
    for (const Scored &s : kept) {
        const StreamModel &c = candidates[s.index];
        if (taken.contains(c.id))
            continue;
        taken.insert(c.id);
        result.append(c);
        if (result.size() == 8)
            break;
    }
    return result;
}

std::optional<StreamModel> AppProvider::_pickByTitle(const QString &normalizedTitle,
                                                     const StreamList &rows)
{
    QStringList titles;
    titles.reserve(rows.size());
    for (const StreamModel &s : rows)
        titles.append(_normalizeTitle(s.name));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (titles[i] == normalizedTitle)
            return rows[i];
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!titles[i].isEmpty() && looselyContains(titles[i], normalizedTitle))
            return rows[i];
    }
    return std::nullopt;
}

StreamList AppProvider::_trendingPoolMatches(const StreamList &pool, const StreamList &trending)
{
    QStringList keys;
    for (const StreamModel &t : trending) {
        QString key = _trendingKey(t.name);
        if (!key.isEmpty())
            keys.append(std::move(key));
    }
    StreamList out;
    if (keys.isEmpty())
        return out;
    for (const StreamModel &s : pool) {
        const QString own = _trendingKey(s.name);
        if (own.isEmpty())
            continue;
        const bool hit = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
            return own.contains(k) || k.contains(own);
        });
        if (hit)
            out.append(s);
    }
    return out;
}

QCoro::Task<StreamList> AppProvider::_matchTitlesOffThread(StreamList local, StreamList tmdbItems)
{
    auto matching = offThread([local, tmdbItems] { return _matchTitles(local, tmdbItems); });
    StreamList result = co_await matching;
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> AppProvider::_loadDashboard()
{
    QPointer<AppProvider> self(this);
    try {
        auto readingHistory = m_db->getHistory();
        const StreamList history = co_await readingHistory;
        if (!self)
            co_return;
        m_history->replace(history);
        auto reloading = reloadFavorites();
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
        notify();

        if (m_trendingMovies->count() == 0) {
            // All six together, bounded as one: a silent TMDB must not hold the dashboard.
            auto join = std::make_shared<TmdbJoin>();
            const TmdbService *tmdb = m_tmdbService.get();
            startDetached(collect(tmdb->fetchTrendingMovies(), join, 0));
            startDetached(collect(tmdb->fetchTrendingSeries(), join, 1));
            startDetached(collect(tmdb->fetchNetflixLatest(), join, 2));
            startDetached(collect(tmdb->fetchDisneyLatest(), join, 3));
            startDetached(collect(tmdb->fetchAmazonPrimeLatest(), join, 4));
            startDetached(collect(tmdb->fetchShahidLatest(), join, 5));
            bool inTime = join->pending == 0;
            if (!inTime) {
                auto settling = qCoro(join.get(), &TmdbJoin::settled, m_tmdbListWait);
                const auto settled = co_await settling;
                inTime = settled.has_value();
            }
            if (!self)
                co_return;
            const std::array<StreamList, 6> lists = inTime ? join->lists : std::array<StreamList, 6>{};
            m_trendingMovies->replace(lists[0]);
            m_trendingSeries->replace(lists[1]);
            m_netflixLatest->replace(lists[2]);
            m_disneyLatest->replace(lists[3]);
            m_amazonPrimeLatest->replace(lists[4]);
            m_shahidLatest->replace(lists[5]);
        } else if (m_localTrendingMovies->count() > 0 && m_localTrendingSeries->count() > 0) {
            co_return;
        }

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
        notify();
    } catch (...) {
        // A failed load leaves what it had assigned; the next load tries again.
    }
}

QCoro::Task<StreamList> AppProvider::_matchTrendingLocal(QString type, StreamList tmdbItems)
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
        co_return StreamList();
    }
}

QCoro::Task<std::optional<StreamModel>> AppProvider::resolveTmdbToLocal(StreamModel entry)
{
    try {
        if (!entry.id.startsWith(QLatin1String("tmdb_")))
            co_return entry;
        const QString title = _normalizeTitle(entry.name);
        if (title.isEmpty())
            co_return std::nullopt;

        auto searching = m_db->searchStreams(entry.streamType, entry.name);
        const StreamList found = co_await searching;
        if (!found.isEmpty()) {
            auto picking = offThread([title, found] { return _pickByTitle(title, found); });
            const std::optional<StreamModel> hit = co_await picking;
            if (hit)
                co_return hit;
        }
        auto reading = m_db->getStreamsByTypeAndCategory(entry.streamType, allCategory(), 5000);
        const StreamList local = co_await reading;
        auto picking = offThread([title, local] { return _pickByTitle(title, local); });
        const std::optional<StreamModel> hit = co_await picking;
        co_return hit;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<StreamList> AppProvider::findSimilarLocal(StreamModel entry)
{
    try {
        const QString query = _normalizeTitle(entry.name);
        if (query.isEmpty())
            co_return StreamList();
        auto searching = m_db->searchStreams(entry.streamType, entry.name);
        StreamList candidates = co_await searching;
        if (candidates.size() < 30) {
            auto reading = m_db->getStreamsByTypeAndCategory(entry.streamType, allCategory(), 5000);
            candidates = co_await reading;
        }
        auto ranking = offThread([query, candidates] { return _rankSimilar(query, candidates); });
        StreamList similar = co_await ranking;
        co_return similar;
    } catch (...) {
        co_return StreamList();
    }
}

QCoro::Task<std::optional<StreamModel>> AppProvider::smartPick(QString type)
{
    QPointer<AppProvider> self(this);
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
        if (fresh.isEmpty())
            m_recentlyPicked.clear();
        else
            pool = fresh;

        const bool movie = type == QLatin1String("movie");
        const bool series = type == QLatin1String("series");
        const auto picked = [this](const StreamModel &s) {
            m_recentlyPicked.insert(s.id);
            return std::optional<StreamModel>(s);
        };

        const StreamList matched = movie    ? m_localTrendingMovies->rows()
                                   : series ? m_localTrendingSeries->rows()
                                            : StreamList();
        if (!matched.isEmpty())
            co_return picked(pickRandom(notPicked(matched, m_recentlyPicked)));

        const StreamList trending = movie    ? m_trendingMovies->rows()
                                    : series ? m_trendingSeries->rows()
                                             : StreamList();
        if (!trending.isEmpty()) {
            auto matching = offThread([pool, trending] { return _trendingPoolMatches(pool, trending); });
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

        StreamList presentable;
        for (const StreamModel &s : pool) {
            if (s.name.size() > 3 && !s.iconUrl.isEmpty())
                presentable.append(s);
        }
        co_return picked(pickRandom(presentable.isEmpty() ? pool : presentable));
    } catch (...) {
        co_return std::nullopt;
    }
}

#include "discovery.moc"
