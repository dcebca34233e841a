/*
 * Checks TmdbService against a fake TMDB server, covering both what the service returns and the
 * exact requests it sends. Each test gets a fresh fake and HTTP client from init(), scripts the
 * fake's answers, runs one service call to its end through test::wait, then compares the result
 * and reads the recorded requests. The failure tests share one set of broken answers: a list call
 * turns them into an empty list, the title search moves on to its second language, and a details
 * call gives no value. Answers must be set before the call that uses them, because the fake
 * replies while the test waits.
 */
#include "api_security.h"
#include "common/wait.h"
#include "fakes/fake_tmdb.h"
#include "tmdb_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Short limits so that silent servers fail fast; the rules under test do not depend on them.
TmdbTimeouts quickTimeouts()
{
    // The delays used below depend on these 400 ms: an answer meant to be late waits 1500 ms, and
    // one meant to arrive in time waits 100 ms. Changing the limits means checking both.
    return {400ms, 400ms, 400ms, 400ms};
}

using ListCall = QCoro::Task<StreamList> (TmdbService::*)() const;

// Ways an answer can go wrong, from the status line through the body's shape to its timing. A new
// value needs a case in faulty() and a row in addFaultRows(); detailsFaults_data() names its rows
// by hand and has to be extended separately.
enum class Fault { ServerError,
                   Unauthorized,
                   Html,
                   ListBody,
                   ResultsMap,
                   Silence,
                   Slow };

// Turns a fault into the response the fake will serve. The two status faults carry a well-formed
// empty object, so the status is what marks them as failures, while Html, ListBody and ResultsMap
// have a success form with the wrong content.
FakeResponse faulty(Fault fault)
{
    switch (fault) {
    case Fault::ServerError:
        return FakeResponse::status(500, "{}");
    case Fault::Unauthorized:
        return FakeResponse::status(401, "{}");
    case Fault::Html:
        return FakeResponse::ok("<html>busy</html>", "text/html");
    case Fault::ListBody:
        return FakeResponse::json("[1,2,3]");
    case Fault::ResultsMap:
        // Valid JSON with the expected key, but holding an object where a list belongs, so a check
        // that "results" merely exists would let it through.
        return FakeTmdb::json(QJsonObject{{"results", QJsonObject{{"id", 1}}}});
    case Fault::Silence: {
        FakeResponse r;
        r.silent = true;
        return r;
    }
    case Fault::Slow: {
        // The page itself is good and holds one movie. If the time-out did not fire, "Late" would
        // show up in the result and the test would fail.
        FakeResponse r = FakeTmdb::page(QJsonArray{FakeTmdb::movie(1, "Late")});
        r.delay = 1500ms;
        return r;
    }
    }
    // The switch returns for each enumerator, so this is reached only by a value outside the enum;
    // it also keeps the function from ending without a return.
    return {};
}

// Shared by the list and search tests, so that both face the same seven faults. The column name
// must stay "fault", since the tests fetch it by that name.
void addFaultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("status 500") << Fault::ServerError;
    QTest::newRow("status 401") << Fault::Unauthorized;
    QTest::newRow("html page") << Fault::Html;
    QTest::newRow("body a list") << Fault::ListBody;
    QTest::newRow("results a map") << Fault::ResultsMap;
    QTest::newRow("silence") << Fault::Silence;
    QTest::newRow("answer after the time-out") << Fault::Slow;
}

} // namespace

// QTest columns hold their values in QVariant, which needs these types registered. The macro has
// to stand at global scope and after the types are declared.
Q_DECLARE_METATYPE(ListCall)
Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(Fault)

class TestTmdbService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTmdb> tmdb;
    // Declared after the fake, so implicit destruction also takes the client down first, in the
    // same order as cleanup(). Services receive it as a raw pointer and do not own it.
    std::unique_ptr<HttpClient> http;

    // Builds a new service on each call, pointed at this test's fake. Nothing carries over between
    // calls except what the fake and the client hold.
    TmdbService service() const { return TmdbService(tmdb->options(quickTimeouts()), http.get()); }

    // Takes a pointer to member so that a data row can choose which fetch method runs. The service
    // is a named local and stays alive until the wait has finished.
    StreamList list(ListCall call) const
    {
        const TmdbService s = service();
        return test::wait((s.*call)());
    }
    // The temporary service lives until the end of the full expression, which includes the wait,
    // so the search never runs without its service here.
    std::optional<qint64> find(const QString &title, const QString &kind = "movie") const
    {
        return test::wait(service().findTmdbId(title, kind));
    }
    // The argument order differs from fetchDetails, which takes the language first; here it comes
    // last so that it can default to en-US.
    std::optional<TmdbDetails> details(qint64 id, const QString &kind = "movie",
                                       const QString &language = "en-US") const
    {
        return test::wait(service().fetchDetails(language, id, kind));
    }

    // One row per list method. The provider decides which half of lists() applies: trending rows
    // leave region and minVotes blank because the test returns before it fetches them.
    static void addListRows()
    {
        QTest::addColumn<ListCall>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("provider"); // "" for trending
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("minVotes");
        QTest::addColumn<QString>("type");
        QTest::newRow("trending movies") << &TmdbService::fetchTrendingMovies << "/3/trending/movie/day"
                                         << ""
                                         << ""
                                         << ""
                                         << "movie";
        QTest::newRow("trending series") << &TmdbService::fetchTrendingSeries << "/3/trending/tv/day"
                                         << ""
                                         << ""
                                         << ""
                                         << "series";
        QTest::newRow("netflix") << &TmdbService::fetchNetflixLatest << "/3/discover/movie"
                                 << "8"
                                 << "US"
                                 << "100"
                                 << "movie";
        QTest::newRow("disney") << &TmdbService::fetchDisneyLatest << "/3/discover/movie"
                                << "337"
                                << "US"
                                << "100"
                                << "movie";
        QTest::newRow("amazon prime") << &TmdbService::fetchAmazonPrimeLatest << "/3/discover/movie"
                                      << "9"
                                      << "US"
                                      << "100"
                                      << "movie";
        // The row that differs in more than the provider: it asks for region SA and a minimum of
        // 20 votes, where the other provider lists use US and 100.
        QTest::newRow("shahid") << &TmdbService::fetchShahidLatest << "/3/discover/movie"
                                << "1715"
                                << "SA"
                                << "20"
                                << "movie";
    }

    // Files the answer where the service will look for it. Trending answers are keyed by media
    // kind, read from the path: "/3/trending/tv/day" contains "/tv/" and goes under "tv", the
    // other under "movie". Discover answers are keyed by provider id.
    void answerList(const QString &path, const QString &provider, const FakeResponse &response)
    {
        if (provider.isEmpty())
            tmdb->setTrending(path.contains("/tv/") ? "tv" : "movie", response);
        else
            tmdb->setDiscover(provider, response);
    }

private slots:
    // Runs before each test function and each data row, so the recorded requests start empty and
    // the counts below can be exact.
    void init()
    {
        tmdb = std::make_unique<FakeTmdb>();
        http = std::make_unique<HttpClient>();
    }
    void cleanup()
    {
        // The client goes before the server it may still have connections to.
        http.reset();
        tmdb.reset();
    }

    void lists_data() { addListRows(); }
    void lists()
    {
        QFETCH(ListCall, call);
        QFETCH(QString, path);
        QFETCH(QString, provider);
        QFETCH(QString, type);
        // The same mixed page serves each list: one movie with a poster and rating, one series
        // without a poster. Both must come back with the row's type, so the type follows the
        // method called and not the entry.
        answerList(path, provider,
                   FakeTmdb::page(QJsonArray{FakeTmdb::movie(11, "First", "/a.jpg", 6.5),
                                             FakeTmdb::series(22, "Second")}));
        const StreamList items = list(call);

        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].id, QString("tmdb_11"));
        QCOMPARE(items[0].name, QString("First"));
        QCOMPARE(items[0].iconUrl, FakeTmdb::kImageBase + "/t/p/w500/a.jpg");
        QCOMPARE(items[0].rating, QString("6.5"));
        QCOMPARE(items[1].name, QString("Second"));
        // An entry without a poster must give an empty URL, not the image base with nothing after
        // it.
        QCOMPARE(items[1].iconUrl, QString());
        for (const StreamModel &item : items) {
            QCOMPARE(item.streamType, type);
            QCOMPARE(item.isSeries, type == "series");
            QCOMPARE(item.categoryName, QString("TMDB"));
        }

        const QList<FakeRequest> sent = tmdb->requests();
        // One request per list: no retry and no further page.
        QCOMPARE(sent.size(), 1);
        const FakeRequest &r = sent.first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, path);
        QCOMPARE(r.queryValue("api_key"), FakeTmdb::kApiKey);
        QCOMPARE(r.queryValue("language"), QString("en-US"));
        // The raw query is checked as well because the parsed form does not show order: the key
        // comes first and the language last, with the filters of the discover lists between them.
        QVERIFY(r.rawQuery.startsWith("api_key="));
        QVERIFY(r.rawQuery.endsWith("&language=en-US"));
        if (provider.isEmpty()) {
            QCOMPARE(r.query.queryItems().size(), 2);
            return;
        }
        // Fetched this late because these columns matter only to the provider lists.
        QFETCH(QString, region);
        QFETCH(QString, minVotes);
        // Seven is the key and the language plus the five filters checked below, so an extra
        // parameter fails here even if those five are right.
        QCOMPARE(r.query.queryItems().size(), 7);
        QCOMPARE(r.queryValue("with_watch_providers"), provider);
        QCOMPARE(r.queryValue("watch_region"), region);
        QCOMPARE(r.queryValue("sort_by"), QString("popularity.desc"));
        // The expected date comes from the service's own helper, so this checks that its value is
        // sent under this name without fixing a date in the test.
        QCOMPARE(r.queryValue("primary_release_date.gte"), TmdbService::_yearsAgo());
        QCOMPARE(r.queryValue("vote_count.gte"), minVotes);
    }

    void listFaults_data() { addFaultRows(); }
    // Each fault must end as an empty list after exactly one request, so a failure is neither
    // passed on to the caller nor retried.
    void listFaults()
    {
        QFETCH(Fault, fault);
        tmdb->setTrending("movie", faulty(fault));
        QVERIFY(list(&TmdbService::fetchTrendingMovies).isEmpty());
        QCOMPARE(tmdb->requests().size(), 1);
    }

    void emptyResults()
    {
        // "8" is the provider that the netflix row expects. A valid page without entries gives the
        // same empty list as a failure.
        tmdb->setDiscover("8", FakeTmdb::page({}));
        QVERIFY(list(&TmdbService::fetchNetflixLatest).isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QJsonArray>("english"); // empty array: answer with no results
        QTest::addColumn<int>("englishStatus");
        QTest::addColumn<QJsonArray>("arabic");
        // An invalid QVariant stands for "no match"; a valid one holds the expected id as qint64.
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<int>("requests");
        // The last argument is the popularity: 3, 90 and 40. The winner, id 2, is neither first
        // nor last, so picking by position would give a wrong id.
        const QJsonArray en{FakeTmdb::movie(1, "A", {}, 5, 3), FakeTmdb::movie(2, "B", {}, 5, 90),
                            FakeTmdb::movie(3, "C", {}, 5, 40)};
        const QJsonArray ar{FakeTmdb::movie(9, "ع", {}, 5, 500)};
        // The Arabic entry has popularity 500 against 90, yet id 2 must win with one request: once
        // English finds something, Arabic is not asked.
        QTest::newRow("english decides by popularity") << en << 200 << ar << QVariant(qint64(2)) << 1;
        QTest::newRow("arabic when english finds nothing") << QJsonArray() << 200 << ar << QVariant(qint64(9)) << 2;
        // The body still lists the three English movies. Reading it despite the status would give
        // 2 instead of 9.
        QTest::newRow("arabic when english fails") << en << 500 << ar << QVariant(qint64(9)) << 2;
        QTest::newRow("nothing in either") << QJsonArray() << 200 << QJsonArray() << QVariant() << 2;
    }
    void search()
    {
        QFETCH(QJsonArray, english);
        QFETCH(int, englishStatus);
        QFETCH(QJsonArray, arabic);
        FakeResponse en = FakeTmdb::page(english);
        // Replaces only the status and keeps the page, so the 500 row is a failure with a
        // usable-looking body.
        en.code = englishStatus;
        tmdb->setSearch("movie", "en-US", en);
        tmdb->setSearch("movie", "ar-SA", FakeTmdb::page(arabic));

        const std::optional<qint64> found = find("Spider-Man (2002) [EN] FHD");
        QFETCH(QVariant, id);
        // Compared before the value is read, so that a missing result fails here and the id is
        // checked only when there is one.
        QCOMPARE(found.has_value(), id.isValid());
        if (found)
            QCOMPARE(*found, id.toLongLong());

        const QList<FakeRequest> sent = tmdb->requests("/3/search/movie");
        QTEST(int(sent.size()), "requests");
        // English must be asked first. The count check above ends the test on a mismatch, so the
        // loop cannot index past these two; with a single request only "en-US" is compared.
        const QStringList languages{"en-US", "ar-SA"};
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].queryValue("language"), languages[i]);
            QCOMPARE(sent[i].queryValue("query"), QString("Spider Man"));
            QCOMPARE(sent[i].queryValue("include_adult"), QString("false"));
            QCOMPARE(sent[i].queryValue("api_key"), FakeTmdb::kApiKey);
        }
    }

    void searchFaultsMoveToArabic_data() { addFaultRows(); }
    // Each fault in the English answer has to lead to the Arabic one. This includes the two
    // time-outs, so a first request that runs out of time must not end the whole search.
    void searchFaultsMoveToArabic()
    {
        QFETCH(Fault, fault);
        tmdb->setSearch("tv", "en-US", faulty(fault));
        tmdb->setSearch("tv", "ar-SA", FakeTmdb::page(QJsonArray{FakeTmdb::series(77, "ع")}));
        QCOMPARE(find("مسلسل", "tv"), std::optional<qint64>(77));
    }

    void searchQueryIsEncoded()
    {
        tmdb->setSearch("tv", "en-US", FakeTmdb::page(QJsonArray{FakeTmdb::series(5, "x")}));
        // Cleaning drops the "AR:" prefix and the "HD" tag and turns "&" and "#" into gaps, which
        // leaves "باب الحارة Co 2" as the query.
        QCOMPARE(find("AR: باب الحارة & Co #2 HD", "tv"), std::optional<qint64>(5));
        // value(0) gives a default request if none was sent, so the comparisons fail instead of
        // reading past the end.
        const FakeRequest r = tmdb->requests("/3/search/tv").value(0);
        QCOMPARE(r.queryValue("query"), QString("باب الحارة Co 2"));
        // Arabic letters go out as percent-encoded UTF-8, two bytes each, and a space as %20
        // rather than "+": the first three letters are D8 A8, D8 A7, D8 A8.
        QVERIFY(r.rawQuery.contains("&query=%D8%A8%D8%A7%D8%A8%20%D8%A7%D9%84"));
        QVERIFY(r.rawQuery.contains("%20Co%202&include_adult=false"));
    }

    void titlesThatCleanToNothingSendNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("blank") << "   ";
        QTest::newRow("only tags and a year") << "4K 2019";
        QTest::newRow("only punctuation") << "(EN) - !!";
    }
    // When cleaning leaves no text there is nothing to search for, so the result is empty and
    // neither language is requested.
    void titlesThatCleanToNothingSendNothing()
    {
        QFETCH(QString, title);
        QCOMPARE(find(title), std::nullopt);
        QVERIFY(tmdb->requests().isEmpty());
    }

    void detailsWithEmbeddedVideos()
    {
        // The teaser comes first and has its flag set, while the trailer has not. The trailer must
        // still be chosen, so the type outranks both order and flag.
        const QJsonArray videos{FakeTmdb::video("teaser", "Teaser", true), FakeTmdb::video("trailer", "Trailer", false)};
        tmdb->setDetails("movie", 550, FakeTmdb::json(FakeTmdb::details("movie", 550, videos, 15)));
        const std::optional<TmdbDetails> d = details(550, "movie", "ar-SA");
        QVERIFY(d);
        QCOMPARE(d->overview, QString("A long overview."));
        QCOMPARE(d->voteAverage, 7.8);
        QCOMPARE(d->releaseDate, QString("2021-05-04"));
        QCOMPARE(d->runtime, std::optional<int>(128));
        QCOMPARE(d->genres, (QStringList{"Drama", "Thriller"}));
        QCOMPARE(d->cast.size(), 12);
        QCOMPARE(d->cast[0].profileUrl, FakeTmdb::kImageBase + "/t/p/w500/p0.jpg");
        QCOMPARE(d->trailerKey, std::optional<QString>("trailer"));

        const QList<FakeRequest> sent = tmdb->requests();
        QCOMPARE(sent.size(), 1); // videos came with the answer: no second request
        QCOMPARE(sent[0].path, QString("/3/movie/550"));
        QCOMPARE(sent[0].queryValue("api_key"), FakeTmdb::kApiKey);
        QCOMPARE(sent[0].queryValue("language"), QString("ar-SA"));
        QCOMPARE(sent[0].queryValue("append_to_response"), QString("credits,videos"));
        // The details are asked for in Arabic, but videos may be in English, Arabic or without a
        // language, so a title without an Arabic trailer can still get one.
        QCOMPARE(sent[0].queryValue("include_video_language"), QString("en,ar,null"));
    }

    // One row yields a trailer; the others break the video answer in different ways and expect an
    // invalid QVariant, meaning no trailer.
    void videoFallback_data()
    {
        QTest::addColumn<FakeResponse>("videos");
        QTest::addColumn<QVariant>("trailer");
        QTest::newRow("fallback gives the trailer")
            << FakeTmdb::json(QJsonObject{{"results", QJsonArray{FakeTmdb::video("yt1", "Trailer", true)}}})
            << QVariant("yt1");
        QTest::newRow("fallback empty") << FakeTmdb::page({}) << QVariant();
        QTest::newRow("fallback fails") << FakeResponse::status(500) << QVariant();
        QTest::newRow("fallback malformed") << FakeResponse::json("{\"results\":") << QVariant();
        QTest::newRow("fallback results a text") << FakeTmdb::json(QJsonObject{{"results", "x"}}) << QVariant();
        FakeResponse silent;
        silent.silent = true;
        QTest::newRow("fallback silent") << silent << QVariant();
    }
    // A details answer without "videos" leads to a second request for them. Whatever becomes of
    // that request, the details themselves must survive: runtime and release date are checked in
    // each row.
    void videoFallback()
    {
        QFETCH(FakeResponse, videos);
        QFETCH(QVariant, trailer);
        QJsonObject answer = FakeTmdb::details("tv", 1399);
        // The missing key is what triggers the fallback; with it in place, as in
        // detailsWithEmbeddedVideos, one request is enough.
        answer.remove("videos");
        tmdb->setDetails("tv", 1399, FakeTmdb::json(answer));
        tmdb->setVideos("tv", 1399, videos);

        const std::optional<TmdbDetails> d = details(1399, "tv", "ar-SA");
        QVERIFY(d);
        QCOMPARE(d->runtime, std::optional<int>(45));
        QCOMPARE(d->releaseDate, QString("2019-09-01"));
        QCOMPARE(d->trailerKeyValue(), trailer);

        const QList<FakeRequest> fallback = tmdb->requests("/3/tv/1399/videos");
        QCOMPARE(fallback.size(), 1);
        // The fallback asks in en-US even though the details were requested in ar-SA.
        QCOMPARE(fallback[0].queryValue("language"), QString("en-US"));
        QCOMPARE(fallback[0].queryValue("api_key"), FakeTmdb::kApiKey);
        QCOMPARE(fallback[0].query.queryItems().size(), 2);
    }

    // The column holds whole responses rather than faults, so that the two damaged details answers
    // can sit beside the shared ones.
    void detailsFaults_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("status 500") << faulty(Fault::ServerError);
        QTest::newRow("status 401") << faulty(Fault::Unauthorized);
        QTest::newRow("html page") << faulty(Fault::Html);
        QTest::newRow("body a list") << faulty(Fault::ListBody);
        QTest::newRow("silence") << faulty(Fault::Silence);
        QTest::newRow("answer after the time-out") << faulty(Fault::Slow);
        QJsonObject hostile = FakeTmdb::details("movie", 7);
        // One text where a list belongs makes the whole answer invalid; the remaining good fields
        // are not returned.
        hostile.insert("genres", "Drama");
        QTest::newRow("a field of the wrong kind") << FakeTmdb::json(hostile);
        hostile = FakeTmdb::details("movie", 7);
        // A "videos" key of the wrong kind is not treated like a missing one: it fails the details
        // instead of starting the fallback.
        hostile.insert("videos", QJsonArray{});
        QTest::newRow("videos a list") << FakeTmdb::json(hostile);
    }
    void detailsFaults()
    {
        QFETCH(FakeResponse, answer);
        tmdb->setDetails("movie", 7, answer);
        // A working video answer is in place, so the rows also show that it cannot rescue a failed
        // details answer.
        tmdb->setVideos("movie", 7, FakeTmdb::page(QJsonArray{FakeTmdb::video("k", "Trailer", true)}));
        QCOMPARE(details(7), std::nullopt);
    }

    void detailsNotFound()
    {
        QCOMPARE(details(404404), std::nullopt);
        // A failed details call stops after its one request and does not go on to ask for videos.
        QCOMPARE(tmdb->requests().size(), 1);
    }

    // Reserved characters in the key and the language must arrive as part of their values, while
    // the kind becomes part of the path with its dots kept, not folded away.
    void specialCharactersReachTheServerIntact()
    {
        TmdbOptions options = tmdb->options(quickTimeouts());
        options.apiKey = "k&y=1#/ ?";
        const TmdbService s(options, http.get());
        auto pending = s.fetchDetails("en-US&x=1", 3, "tv/../movie");
        const std::optional<TmdbDetails> d = test::wait(std::move(pending));
        QCOMPARE(d, std::nullopt); // the fake refuses the key
        const FakeRequest r = tmdb->requests().value(0);
        QCOMPARE(r.path, QString("/3/tv/../movie/3"));
        QCOMPARE(r.queryValue("api_key"), QString("k&y=1#/ ?"));
        QCOMPARE(r.queryValue("language"), QString("en-US&x=1"));
        // An unescaped "&x=1" in the language would have shown up as a parameter of its own.
        QVERIFY(!r.query.hasQueryItem("x"));
    }

    void noKeyMeansNoRequest()
    {
        TmdbOptions options = tmdb->options(quickTimeouts());
        options.apiKey.clear();
        const TmdbService s(options, http.get());
        // Good answers are ready for three of the calls, so their empty results come from the
        // missing key and not from the fake.
        tmdb->setTrending("movie", FakeTmdb::page(QJsonArray{FakeTmdb::movie(1, "A")}));
        tmdb->setSearch("movie", "en-US", FakeTmdb::page(QJsonArray{FakeTmdb::movie(1, "A")}));
        tmdb->setDetails("movie", 1, FakeTmdb::json(FakeTmdb::details("movie", 1)));

        for (ListCall call : {&TmdbService::fetchTrendingMovies, &TmdbService::fetchTrendingSeries,
                              &TmdbService::fetchNetflixLatest, &TmdbService::fetchDisneyLatest,
                              &TmdbService::fetchAmazonPrimeLatest, &TmdbService::fetchShahidLatest}) {
            QVERIFY(test::wait((s.*call)()).isEmpty());
        }
        QCOMPARE(test::wait(s.findTmdbId("A", "movie")), std::nullopt);
        QCOMPARE(test::wait(s.fetchDetails("en-US", 1, "movie")), std::nullopt);
        QVERIFY(tmdb->requests().isEmpty());
    }

    // Covers the options read from the environment instead of from the fake. ApiSecurity::reload()
    // follows each change, and the variables are removed at the end because the environment
    // belongs to the process and outlasts the fixture.
    void installationSettingsAreTheDefaults()
    {
        qputenv("ZAVORA_TMDB_API_BASE", tmdb->apiBase().toUtf8());
        qputenv("ZAVORA_TMDB_IMAGE_BASE", "https://img.installed/t/p");
        qputenv("ZAVORA_TMDB_API_KEY", FakeTmdb::kApiKey.toUtf8());
        ApiSecurity::reload();
        tmdb->setTrending("tv", FakeTmdb::page(QJsonArray{FakeTmdb::series(4, "S", "/s.jpg")}));
        const StreamList withKey = test::wait(TmdbService(TmdbOptions::fromInstallation(), http.get()).fetchTrendingSeries());
        QCOMPARE(withKey.size(), 1);
        // The configured base already ends in "/t/p", so only the size and the poster path are
        // added to it.
        QCOMPARE(withKey[0].iconUrl, QString("https://img.installed/t/p/w500/s.jpg"));

        qputenv("ZAVORA_TMDB_API_KEY", "");
        ApiSecurity::reload();
        // Forgets the request made with the key, so the last check counts only what the keyless
        // call sends.
        tmdb->server().clearRequests();
        QVERIFY(test::wait(TmdbService(TmdbOptions::fromInstallation(), http.get()).fetchTrendingSeries()).isEmpty());
        QVERIFY(tmdb->requests().isEmpty());

        qunsetenv("ZAVORA_TMDB_API_BASE");
        qunsetenv("ZAVORA_TMDB_IMAGE_BASE");
        qunsetenv("ZAVORA_TMDB_API_KEY");
        ApiSecurity::reload();
    }

    // The returned task must not depend on the service that started it. The service is destroyed
    // while the answer is still 100 ms away, so whatever the task needs later has to be held by
    // the task itself.
    void operationOutlivesItsService()
    {
        FakeResponse slow = FakeTmdb::page(QJsonArray{FakeTmdb::movie(8, "Kept")});
        slow.delay = 100ms;
        tmdb->setTrending("movie", slow);
        auto service = std::make_unique<TmdbService>(tmdb->options(quickTimeouts()), http.get());
        auto pending = service->fetchTrendingMovies();
        service.reset();
        const StreamList items = test::wait(std::move(pending));
        QCOMPARE(items.value(0).name, QString("Kept"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestTmdbService)
#include "test_tmdb_service.moc"
