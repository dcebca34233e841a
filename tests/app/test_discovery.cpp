/*
 * Checks how Discovery matches TMDB titles to the local catalogue, suggests similar titles, picks
 * entries at random-free expectations and fills the dashboard rows. Before a case or data row
 * runs, init() opens a database, installs the fake TMDB routes and saves the seeded titles; the
 * case then builds a Discovery over them and waits on its asynchronous calls. The fake server and
 * the TMDB service are shared by the whole run, while library and discovery are rebuilt on demand
 * and torn down before the database closes. A changed answer delay takes effect once serveTmdb()
 * is called again.
 */
#include "app_provider.h"
#include "common/records.h"
#include "api_security.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Discovery against a real catalogue file of a few thousand titles and TMDB served from
// 127.0.0.1.
namespace {

using test::idsOf;
using test::namesOf;

// Builds a catalogue row whose url and isSeries follow from the id and type: entry("s_bb", ...,
// "series") gets a url ending in "/s_bb" and isSeries true. Rating and icon stay null unless
// given, which the smart pick pools use to mix rated and unrated rows.
StreamModel entry(const QString &id, const QString &name, const QString &type,
                  const QString &category = QStringLiteral("General"),
                  const QString &rating = QString(), const QString &icon = QString())
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = "http://127.0.0.1/" + id;
    s.streamType = type;
    s.categoryName = category;
    s.rating = rating;
    s.iconUrl = icon;
    s.isSeries = type == QLatin1String("series");
    return s;
}

// Builds an item as TMDB would supply it: tmdbItem(9, ...) has the id "tmdb_9" and no url. The
// cases expect such an item to be looked up in the catalogue, whereas one made by entry() counts
// as local already.
StreamModel tmdbItem(int id, const QString &name, const QString &type)
{
    StreamModel s;
    s.id = "tmdb_" + QString::number(id);
    s.name = name;
    s.streamType = type;
    s.categoryName = QStringLiteral("TMDB");
    s.isSeries = type == QLatin1String("series");
    return s;
}

// Numbers the titles upward from firstId, so five titles with firstId 100 get ids 100 to 104. The
// order of the list is kept, and the cases compare against that order.
QByteArray tmdbAnswer(const QStringList &titles, int firstId)
{
    QJsonArray results;
    for (const QString &t : titles)
        results.append(QJsonObject{{"id", firstId++}, {"title", t}, {"vote_average", 7.5}});
    return QJsonDocument(QJsonObject{{"results", results}}).toJson(QJsonDocument::Compact);
}

// The five titles cover different outcomes against the seeded rows: "Heat" and "The Matrix" match
// once the year and tag are ignored, "Dune" is contained in a longer title, "Up" is too short to
// match "Up in the Air", and "Nonexistent Title" has no counterpart.
const QStringList trendingMovieTitles = {"Heat", "Dune", "Up", "Nonexistent Title", "The Matrix"};
const QStringList trendingSeriesTitles = {"Breaking Bad", QString::fromUtf8("باب الحارة")};

} // namespace

// Members are declared in dependency order, because C++ destroys them in reverse: the discovery
// goes before the library and TMDB service whose raw pointers it was given, and the service goes
// before the fake server.
class TestDiscovery : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    std::unique_ptr<FakeServer> m_tmdb;
    // Read when serveTmdb() builds its handlers, not when a request arrives. Setting it alone
    // changes nothing for routes already installed.
    std::chrono::milliseconds m_tmdbDelay{0};

    std::unique_ptr<TmdbService> m_tmdbService;

    std::unique_ptr<Library> m_library;
    std::unique_ptr<Discovery> m_discovery;

    // A fresh discovery part with the library it reads, wired as the holder wires them.
    Discovery *discovery()
    {
        // The old discovery was given a raw pointer to the old library, so it must go before the
        // next line replaces that library.
        m_discovery.reset();
        m_library = std::make_unique<Library>(m_data.db());
        m_discovery = std::make_unique<Discovery>(m_data.db(), m_library.get(), m_tmdbService.get());
        return m_discovery.get();
    }

    // Builds the whole holder over the same database and TMDB service. The caller owns it and must
    // let it go before cleanup() closes the database.
    std::unique_ptr<AppProvider> provider()
    {
        return m_data.holder({.tmdb = m_tmdbService.get()});
    }

    // A catalogue with a few thousand fillers around the titles the cases look for.
    void seedCatalogue()
    {
        // Seeds 3547 rows: 40 live, 3005 movies and 502 series. There are more live channels and
        // movies than the 30 a dashboard row shows, so the caps can be checked.
        StreamList rows;
        for (int i = 0; i < 40; ++i)
            rows << entry("l" + QString::number(i), "Channel " + QString::number(i), "live", "News");
        // Years, tags and suffixes are part of these names on purpose, as the matching has to see
        // past them. "Up in the Air" is there as the tempting wrong answer for the title "Up".
        rows << entry("m_upair", "Up in the Air", "movie", "Drama", "6.5")
             << entry("m_dune2", "Dune Part Two 4K", "movie", "Sci-Fi", "8.1")
             << entry("m_matrix", "The Matrix (1999) [HD]", "movie", "Sci-Fi", "8.7")
             << entry("m_heat", "Heat (1995)", "movie", "Crime", "8.3")
             << entry("m_spidey", "Spider Man No Way Home (2021)", "movie", "Action", "7.9");
        // Zero padding makes the fillers sort by number as text: i = 7 gives the id "mf7" and the
        // name "Filler Movie 0007". Their 5.0 rating keeps them below the five named movies.
        for (int i = 0; i < 3000; ++i)
            rows << entry(QString("mf%1").arg(i), QString("Filler Movie %1").arg(i, 4, 10, QChar('0')),
                          "movie", "Archive", "5.0");
        // At 9.5 this is the highest rated series, which the dashboard case relies on when it
        // expects it first among the top rated.
        rows << entry("s_bb", "Breaking Bad S01", "series", "Drama", "9.5")
             << entry("s_bab", QString::fromUtf8("باب الحارة"), "series", "Arabic", "6.0");
        for (int i = 0; i < 500; ++i)
            rows << entry(QString("sf%1").arg(i), QString("Filler Show %1").arg(i, 3, 10, QChar('0')),
                          "series", "Archive", "4.0");
        test::wait(m_data.db()->saveStreams(rows));
    }

    // Installs the three TMDB routes with the current delay. Cases call it again after changing
    // the delay and rely on the new handlers taking the place of those from init().
    void serveTmdb()
    {
        const auto delay = m_tmdbDelay;
        // Everything is captured by value, since the handlers outlive this call. firstId is copied
        // again for the answer, so repeated requests get the same ids.
        auto list = [delay](QStringList titles, int firstId) {
            return [delay, titles, firstId](const FakeRequest &) {
                FakeResponse r = FakeResponse::json(tmdbAnswer(titles, firstId));
                r.delay = delay;
                return r;
            };
        };
        m_tmdb->route("/trending/movie/day", list(trendingMovieTitles, 100));
        m_tmdb->route("/trending/tv/day", list(trendingSeriesTitles, 200));
        // Four provider lists share this one path and differ by the with_watch_providers query.
        // Distinct titles let the dashboard case prove that an answer reached its own row; an
        // unlisted provider would show up as "Other".
        m_tmdb->route("/discover/movie", [delay](const FakeRequest &req) {
            const QString provider = req.queryValue("with_watch_providers");
            const QHash<QString, QString> names = {{"8", "Netflix Pick"}, {"337", "Disney Pick"}, {"9", "Prime Pick"}, {"1715", "Shahid Pick"}};
            FakeResponse r = FakeResponse::json(tmdbAnswer({names.value(provider, "Other")}, 300));
            r.delay = delay;
            return r;
        });
    }

private slots:
    // The order matters: the installation is isolated first, the key and base address are in the
    // environment before ApiSecurity reloads, and the TMDB service is created last, so it starts
    // with the fake server's address in place.
    void initTestCase()
    {
        QVERIFY(m_data.isolateInstallation());
        m_tmdb = std::make_unique<FakeServer>();
        QVERIFY(m_tmdb->isListening());
        qputenv("ZAVORA_TMDB_API_KEY", "0123456789abcdef0123456789abcdef");
        qputenv("ZAVORA_TMDB_API_BASE", m_tmdb->base().toUtf8());
        ApiSecurity::reload();
        m_tmdbService = std::make_unique<TmdbService>();
    }

    // Qt Test runs this before every data row too, so rows cannot affect one another through the
    // catalogue. The delay is reset before serveTmdb() reads it, and clearing the requests lets
    // cases count from zero.
    void init()
    {
        QVERIFY(m_data.open());
        m_tmdbDelay = std::chrono::milliseconds(0);
        m_tmdb->clearRequests();
        serveTmdb();
        seedCatalogue();
    }

    // Users go before what they use: discovery, then library, then the database. Qt Test also runs
    // this after a failed case.
    void cleanup()
    {
        m_discovery.reset();
        m_library.reset();
        m_data.close();
    }

    void trendingMatch_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("tmdbTitles");
        QTest::addColumn<QStringList>("expectedIds");

        // Three of the five titles come back, in TMDB's order rather than the catalogue's. "Up" is
        // dropped although "Up in the Air" contains it.
        QTest::newRow("exact and loose in TMDB order")
            << "movie" << trendingMovieTitles << QStringList{"m_heat", "m_dune2", "m_matrix"};
        QTest::newRow("punctuation and year ignored")
            << "movie" << QStringList{"Spider-Man: No Way Home"} << QStringList{"m_spidey"};
        QTest::newRow("series, Arabic exact") << "series" << trendingSeriesTitles
                                              << QStringList{"s_bb", "s_bab"};
        QTest::newRow("nothing from an empty list") << "movie" << QStringList{} << QStringList{};
        // "Heat (1995)" is in the catalogue as a movie, so an answer here would mean the type
        // filter was lost.
        QTest::newRow("other type not searched") << "series" << QStringList{"Heat"} << QStringList{};
    }

    void trendingMatch()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, tmdbTitles);
        auto p = discovery();
        StreamList items;
        for (int i = 0; i < tmdbTitles.size(); ++i)
            items << tmdbItem(i + 1, tmdbTitles[i], type);
        QTEST(idsOf(test::wait(p->_matchTrendingLocal(type, items))), "expectedIds");
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedId");

        // Counts as exact although the stored name is "The Matrix (1999) [HD]": year and tag are
        // left out of the comparison.
        QTest::newRow("exact through the name search") << "The Matrix"
                                                       << "m_matrix";
        QTest::newRow("containment through the name search") << "Dune"
                                                             << "m_dune2";
        // The stored name has neither hyphen nor colon, so this row covers the fallback that
        // compares cleaned titles of the same type.
        QTest::newRow("exact through the type's first titles")
            << "Spider-Man: No Way Home"
            << "m_spidey";
        QTest::newRow("too short to match loosely") << "Up"
                                                    << "";
        // Nothing comparable is left of such a name. An empty key is contained in any title, so it
        // has to yield no match.
        QTest::newRow("symbols only") << "!!!"
                                      << "";
        QTest::newRow("absent") << "Nonexistent Title"
                                << "";
    }

    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, expectedId);
        auto p = discovery();
        const std::optional<StreamModel> got = test::wait(p->resolveTmdbToLocal(tmdbItem(9, name, "movie")));
        // No match is turned into an empty string, which is why an empty expectedId in the data
        // means that nothing may be found.
        QCOMPARE(got ? got->id : QString(), expectedId);
    }

    // "x1" is not in the seeded catalogue, so the result can only be the entry that was passed in,
    // not a row read back.
    void resolveKeepsLocalEntries()
    {
        auto p = discovery();
        const StreamModel local = entry("x1", "Anything", "movie");
        const std::optional<StreamModel> got = test::wait(p->resolveTmdbToLocal(local));
        QVERIFY(got);
        QCOMPARE(*got, local);
    }

    // A tapped poster opens its local entry, else offers close titles, else nothing.
    void posterTap_data()
    {
        QTest::addColumn<StreamModel>("poster");
        QTest::addColumn<QString>("localId");
        QTest::addColumn<bool>("offersSimilar");

        QTest::newRow("local poster") << entry("x1", "Anything", "movie") << "x1" << false;
        QTest::newRow("TMDB item with a local title") << tmdbItem(9, "The Matrix", "movie") << "m_matrix" << false;
        // By the measure in similar_data(), this shares "filler" and "movie" with a title such as
        // "Filler Movie 0000": two of four distinct words, 0.5, enough to be offered but not to
        // count as the same title.
        QTest::newRow("TMDB item with close titles") << tmdbItem(9, "Filler Quest Movie", "movie") << "" << true;
        QTest::newRow("TMDB item without any") << tmdbItem(9, "Nonexistent Title", "movie") << "" << false;
    }

    void posterTap()
    {
        QFETCH(StreamModel, poster);
        QFETCH(QString, localId);
        QFETCH(bool, offersSimilar);
        auto p = discovery();
        const Discovery::PosterChoice choice = test::wait(p->_onPosterTap(poster));
        QCOMPARE(choice.local ? choice.local->id : QString(), localId);
        QCOMPARE(!choice.similar.isEmpty(), offersSimilar);
    }

    void similar_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<StreamList>("extra");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<QString>("tiedPrefix"); // set: eight equal best titles with this prefix

        // Twelve titles, parts 10 to 21, fit the query equally well. Which eight survive the cap
        // is not fixed, so the row gives a prefix instead of ids.
        StreamList saga;
        for (int i = 10; i < 22; ++i)
            saga << entry(QString("g%1").arg(i), QString("Galaxy Quest Return Part %1").arg(i), "movie");
        QTest::newRow("capped at eight") << "Galaxy Quest Return" << saga << QStringList{}
                                         << "Galaxy Quest Return Part";

        // "harbor alpha" shares one word of four: exactly 0.25, which is not enough.
        const StreamList harbor = {entry("h1", "Harbor Alpha", "movie"),
                                   entry("h2", "Harbor Tale Bravo", "movie"),
                                   entry("h3", "Moonlight Harbor", "movie")};
        // Shared words over distinct words give the order: "Moonlight Harbor" has 2 of 3, about
        // 0.67, and "Harbor Tale Bravo" has 2 of 4, 0.5.
        QTest::newRow("best first, a quarter left out")
            << "Moonlight Harbor Tale" << harbor << QStringList{"h3", "h2"} << QString();
        QTest::newRow("symbols only") << "???" << harbor << QStringList{} << QString();
    }

    void similar()
    {
        QFETCH(QString, query);
        QFETCH(StreamList, extra);
        QFETCH(QString, tiedPrefix);
        test::wait(m_data.db()->saveStreams(extra));
        auto p = discovery();
        const StreamList got = test::wait(p->findSimilarLocal(tmdbItem(5, query, "movie")));
        QVERIFY(got.size() <= 8);
        const QStringList ids = idsOf(got);
        // A set drops duplicates, so equal sizes prove that no entry is offered twice.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        // An empty prefix selects the exact comparison, order included. The tied row leaves
        // expectedIds empty and must not reach it.
        if (tiedPrefix.isEmpty()) {
            QTEST(ids, "expectedIds");
            return;
        }
        QCOMPARE(got.size(), 8);
        for (const StreamModel &s : got)
            QVERIFY2(s.name.startsWith(tiedPrefix), qPrintable(s.name));
    }

    void smartPicksDoNotRepeat_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<StreamList>("pool");

        // The five channels differ in category, icon and rating, and "Misc" has none of the likely
        // advantages, yet it too must be picked before anything repeats.
        QTest::newRow("live") << "live"
                              << StreamList{entry("p1", "Sports One", "live", "Sport HD"),
                                            entry("p2", "Film Box", "live", "Cinema"),
                                            entry("p3", "News 24", "live", "News", "", "http://i/1.png"),
                                            entry("p4", "Kids", "live", "Kids", "7.5"),
                                            entry("p5", "Misc", "live", "Other")};
        QTest::newRow("series without trending or top rated")
            << "series" << StreamList{entry("q1", "Show A", "series"), entry("q2", "Show B", "series"), entry("q3", "Show C", "series", "Drama", "8.0")};
    }

    void smartPicksDoNotRepeat()
    {
        QFETCH(QString, type);
        QFETCH(StreamList, pool);
        // A catalogue of just the pool.
        QVERIFY(m_data.open());
        test::wait(m_data.db()->saveStreams(pool));
        auto p = discovery();

        QSet<QString> seen;
        // Takes as many picks as the pool has entries, five for live and three for series. With no
        // repeats allowed, that uses up the whole pool.
        for (int i = 0; i < pool.size(); ++i) {
            const std::optional<StreamModel> pick = test::wait(p->smartPick(type));
            QVERIFY(pick);
            QVERIFY2(!seen.contains(pick->id), qPrintable(pick->id));
            seen.insert(pick->id);
        }
        QCOMPARE(seen, QSet<QString>(p->recentlyPicked()));
        // The pool is used up: the next pick starts over.
        const std::optional<StreamModel> again = test::wait(p->smartPick(type));
        QVERIFY(again);
        // Starting over means the record was cleared before the new pick was noted: after the
        // sixth live pick it holds one id, not five or six.
        QCOMPARE(p->recentlyPicked(), QSet<QString>{again->id});
        // Neither pool contains a movie, so this type has no candidates and the pick must come
        // back empty.
        QVERIFY(!test::wait(p->smartPick("movie")));
    }

    // An Arabic-only trending title leaves no key, so it cannot qualify every title with a space.
    void smartPickIgnoresKeylessTrendingTitles()
    {
        QVERIFY(m_data.open());
        test::wait(m_data.db()->saveStreams({entry("w1", "Two Words", "series", "Drama", "3.0"),
                                             entry("w2", "Other Show", "series", "Drama", "2.0"),
                                             entry("w3", "Solo", "series", "Drama", "8.0")}));
        // Set after init() has installed the usual routes, so the Arabic title is the single
        // trending series for this case.
        m_tmdb->route("/trending/tv/day", FakeResponse::json(tmdbAnswer({QString::fromUtf8("باب الحارة")}, 1)));
        auto p = discovery();
        // The trending titles have to be loaded first, otherwise the pick would have no keyless
        // title to ignore.
        test::wait(p->_loadDashboard());
        QCOMPARE(namesOf(p->trendingSeries()->rows()), QStringList{QString::fromUtf8("باب الحارة")});
        QCOMPARE(p->localTrendingSeries()->count(), 0);
        const std::optional<StreamModel> pick = test::wait(p->smartPick("series"));
        QVERIFY(pick);
        // "Solo" has the highest rating and no space in its name. Had the Arabic title been
        // reduced to a bare space, "Two Words" and "Other Show" would have qualified as trending.
        QCOMPARE(pick->id, QString("w3"));
    }

    void dashboardLocalRowsFirst()
    {
        // Holding back TMDB's answers for 400 ms leaves time for the local rows to be announced
        // first.
        m_tmdbDelay = std::chrono::milliseconds(400);
        serveTmdb();
        auto p = discovery();
        struct Seen {
            int live, movies, featured, trending;
        };
        QList<Seen> seen;
        // Counts are copied at the moment of the signal, because the row models go on changing and
        // would show just the final state afterwards.
        connect(p, &Discovery::rowsChanged, p, [&] {
            seen.append({p->dashboardLive()->count(), p->dashboardMovies()->count(),
                         p->featuredMovies()->count(), p->trendingMovies()->count()});
        });
        test::wait(p->_loadDashboard());

        // One signal for the local rows and one after TMDB's answers. The first snapshot has 30 of
        // the 40 channels, 30 movies and 15 featured, with trending still empty.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].live, 30);
        QCOMPARE(seen[0].movies, 30);
        QCOMPARE(seen[0].featured, 15);
        QCOMPARE(seen[0].trending, 0);
        QCOMPARE(namesOf(p->trendingMovies()->rows()), trendingMovieTitles);
        QCOMPARE(namesOf(p->trendingSeries()->rows()), trendingSeriesTitles);
        QCOMPARE(namesOf(p->netflixLatest()->rows()), QStringList{"Netflix Pick"});
        QCOMPARE(namesOf(p->disneyLatest()->rows()), QStringList{"Disney Pick"});
        QCOMPARE(namesOf(p->amazonPrimeLatest()->rows()), QStringList{"Prime Pick"});
        QCOMPARE(namesOf(p->shahidLatest()->rows()), QStringList{"Shahid Pick"});
        QCOMPARE(idsOf(p->localTrendingMovies()->rows()), (QStringList{"m_heat", "m_dune2", "m_matrix"}));
        QCOMPARE(idsOf(p->localTrendingSeries()->rows()), (QStringList{"s_bb", "s_bab"}));
        QCOMPARE(p->topRatedSeries()->rows().first().id, QString("s_bb"));

        // TMDB is asked once while its trending list is non-empty and both matches are found.
        const qsizetype asked = m_tmdb->requests().size();
        // Two trending lists plus four provider queries.
        QCOMPARE(asked, 6);
        test::wait(p->_loadDashboard());
        QCOMPARE(m_tmdb->requests().size(), asked);
    }

    void dashboardTimesOutAndAsksAgain()
    {
        // Answers take 1500 ms while the discovery waits 200 ms, so the load must finish with its
        // local rows filled and the eight TMDB-dependent rows empty.
        m_tmdbDelay = std::chrono::milliseconds(1500);
        serveTmdb();
        auto p = discovery();
        p->setTmdbListWait(std::chrono::milliseconds(200));
        test::wait(p->_loadDashboard());
        QCOMPARE(p->dashboardLive()->count(), 30);
        for (StreamListModel *row : {p->trendingMovies(), p->trendingSeries(), p->netflixLatest(),
                                     p->disneyLatest(), p->amazonPrimeLatest(), p->shahidLatest(),
                                     p->localTrendingMovies(), p->localTrendingSeries()})
            QCOMPARE(row->count(), 0);
        QCOMPARE(m_tmdb->requests("/trending/movie/day").size(), 1);

        m_tmdbDelay = std::chrono::milliseconds(0);
        serveTmdb();
        // The longer wait keeps the second load from being cut short as well. It asks again
        // because the first one left the trending list empty.
        p->setTmdbListWait(std::chrono::seconds(12));
        test::wait(p->_loadDashboard());
        QCOMPARE(m_tmdb->requests("/trending/movie/day").size(), 2);
        QCOMPARE(namesOf(p->trendingMovies()->rows()), trendingMovieTitles);
        QCOMPARE(idsOf(p->localTrendingMovies()->rows()), (QStringList{"m_heat", "m_dune2", "m_matrix"}));
    }

    // Goes through the full holder instead of discovery(), to show that _init() itself loads the
    // dashboard. The active server is saved before the holder starts, since start-up reads it.
    void startUpEndsWithTheDashboard()
    {
        // The stored catalogue belongs to the active playlist: start-up takes the instant path.
        ServerProfile active;
        active.id = "1";
        active.type = "m3u";
        active.isActive = true;
        test::wait(m_data.db()->saveServer(active));
        auto p = provider();
        test::wait(p->_init());
        QVERIFY(p->isReady());
        QCOMPARE(p->discovery()->dashboardLive()->count(), 30);
        QCOMPARE(idsOf(p->discovery()->localTrendingSeries()->rows()), (QStringList{"s_bb", "s_bab"}));
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated moc code is included after it,
// where the class definition is visible.
QTEST_MAIN(TestDiscovery)
#include "test_discovery.moc"
