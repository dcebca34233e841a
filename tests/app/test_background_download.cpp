// The full movie and series lists of an Xtream account, downloaded on the worker and stored in
// portions while the holder keeps serving the screens; fake panel, real database file.
#include "api_security.h"
#include "app_provider.h"

#include "common/records.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using xtream::EntryKind;

namespace {

// Builds a record as a playlist export would leave it: the type sets both streamType and isSeries,
// and the fixed category "Export" lets the tests tell these copies from the entries the panel
// generates.
StreamModel exported(const QString &id, const QString &type)
{
    StreamModel s;
    s.id = id;
    s.name = "Exported " + id;
    s.url = "http://127.0.0.1/" + id;
    s.streamType = type;
    s.categoryName = "Export";
    s.isSeries = type == "series";
    return s;
}

// What the screens could see at one notification.
struct Seen {
    QString movieState;
    int movieSaved = 0;
    int movieTotal = 0;
    // A QVariant because the holder may have no percentage to give; an invalid value means that
    // nothing can be measured yet.
    QVariant percent;
    qint64 allCount = 0; // the "الكل" row of the open category list
    int shown = 0;       // rows of the open list
    int featured = 0;
};

} // namespace

// The tests enter the download at three depths: the worker's fetch function called directly, one
// type run through _downloadAndSaveType and awaited, or the holder's own pass, started after a
// short background delay. init and cleanup give each run its own server and an opened database.
class TestBackgroundDownload : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeXtream> m_xtream;

    // An active Xtream profile whose live channels and a few movies (exported ones, under
    // "m3u_" ids) are stored: start-up takes the instant path.
    void storeAccount()
    {
        ServerProfile profile;
        profile.id = "1";
        profile.type = "xtream";
        profile.host = m_xtream->host();
        profile.username = m_xtream->username();
        profile.password = m_xtream->password();
        profile.isActive = true;
        test::wait(m_data.db()->saveServer(profile));
        // One channel, two movies and one series. Later checks build on these numbers, such as the
        // saved + 2 expected under "الكل" while the movies load.
        test::wait(m_data.db()->saveStreams({exported("m3u_1", "live"), exported("m3u_2", "movie"),
                                             exported("m3u_3", "movie"), exported("m3u_4", "series")}));
    }

    // The delay decides who starts the download: a few milliseconds leave it to the holder's
    // scheduled pass, while an hour keeps that pass out of the way of a direct call.
    std::unique_ptr<AppProvider> provider(std::chrono::milliseconds backgroundDelay)
    {
        auto p = m_data.holder();
        p->setXtreamTimeouts({2000ms, 2000ms, 2000ms, 10000ms});
        AppProvider::CatalogueTimings t;
        t.backgroundDelay = backgroundDelay;
        t.betweenTypes = 10ms;
        t.portionPause = 1ms;
        t.workerTimeout = test::scaled(1500ms);
        p->setCatalogueTimings(t);
        p->setTmdbListWait(100ms);
        return p;
    }

    qint64 count(const QString &type) { return test::wait(m_data.db()->countStreamsByType(type)); }
    // A missing setting reads as an empty string, so a comparison with QString() checks that no
    // value was stored under the key.
    QString setting(const QString &key)
    {
        return test::wait(m_data.db()->getSetting(key)).value_or(QString());
    }

    // Both states have to match at the same moment. qWaitFor keeps the event loop running, which
    // the download needs to advance, and a timeout gives false instead of hanging.
    static bool waitForState(AppProvider *p, const QString &movie, const QString &series)
    {
        return QTest::qWaitFor([&] { return p->movieLoadState() == movie && p->seriesLoadState() == series; },
                               test::scaled(60000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isolateInstallation());
    }

    void init()
    {
        QVERIFY(m_data.open());
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->isListening());
        m_xtream = std::make_unique<FakeXtream>(*m_server);
    }

    void cleanup()
    {
        // The panel was built on the server, so it goes first. The holder is local to each test
        // and is already gone here.
        m_xtream.reset();
        m_server.reset();
        m_data.close();
    }

    // The worker counts the server's array whatever the kind; only movies and series become
    // entries on it.
    void workerCountsEveryList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("entries");
        QTest::newRow("movie") << "movie" << 2;
        QTest::newRow("series") << "series" << 2;
        QTest::newRow("live") << "live" << 0;
        QTest::newRow("a kind it does not know") << "radio" << 0;
    }

    void workerCountsEveryList()
    {
        QFETCH(QString, kind);
        QFETCH(int, entries);
        // Each element carries both stream_id and series_id, so one body suits every kind and only
        // message.kind changes the outcome.
        m_server->route("/list", FakeResponse::json(R"([{"stream_id":1,"series_id":1,"name":"A","category_id":"1"},)"
                                                    R"({"stream_id":2,"series_id":2,"name":"B","category_id":"1"}])"));
        BackgroundDownload::BackgroundRequest message;
        message.url = m_server->base() + "/list";
        message.host = m_server->base();
        message.username = "u";
        message.password = "p";
        message.kind = kind;
        message.timeout = 10s;
        const BackgroundDownload::BackgroundAnswer answer = BackgroundDownload::_fetchAndParseStreams(message);
        QCOMPARE(answer.total, qsizetype(2));
        QCOMPARE(answer.entries.size(), qsizetype(entries));
        // The list counts as whole even where no entry comes of it, as for "live" with 0 entries
        // out of 2 elements.
        QVERIFY(answer.wholeList);
    }

    void largeAccountInPortions_data()
    {
        QTest::addColumn<QString>("category"); // selected while the movies load
        QTest::newRow("all categories open") << "الكل";
        QTest::newRow("one category open") << "Export";
    }

    void largeAccountInPortions()
    {
        QFETCH(QString, category);
        // No channels, 10,000 movies and 3,000 series in four categories. 10,000 is no multiple of
        // 300, so the last portion is a short one of 100.
        m_xtream->serveGenerated(0, 10000, 3000, 4);
        storeAccount();
        test::wait(m_data.db()->addFavorite("m3u_3"));

        // The delay has to leave room for start-up, opening the view and connecting the recorder
        // below; a pass that began earlier would lose its first steps.
        auto p = provider(300ms);
        QVERIFY(!p->bgPercent());
        test::wait(p->_init());
        QVERIFY(p->isReady());
        test::wait(p->loadData("movie"));
        if (category != "الكل")
            test::wait(p->filterByCategory(category));
        // For "Export" these are the two exported movies. The portions bring no entry of that
        // category, so the open list must keep this size for as long as the movies load.
        const StreamList before = p->filteredStreams()->rows();

        QList<Seen> seen;
        connect(p.get(), &AppProvider::changed, this, [&] {
            const QList<CategoryRow> rows = p->categories()->rows();
            seen.append({p->movieLoadState(), p->bgMovieSaved(), p->bgMovieTotal(), p->bgPercentValue(),
                         rows.isEmpty() ? 0 : rows.first().count, p->filteredStreams()->count(),
                         p->discovery()->featuredMovies()->count()});
        });
        QVERIFY(waitForState(p.get(), "done", "done"));

        // Each portion is one notification, 300 entries further on, with the open lists re-read.
        QList<int> savedSteps;
        // Several notifications can carry the same saved count, so equal neighbours are folded. A
        // total of 0 means the size of the list is not known yet.
        for (const Seen &s : seen) {
            if (s.movieState == "loading" && s.movieTotal > 0
                && (savedSteps.isEmpty() || savedSteps.last() != s.movieSaved))
                savedSteps << s.movieSaved;
        }
        QList<int> expectedSteps;
        // Gives 0, 300, ... 9900 and then 10000. The leading 0 is the moment when the total is
        // known and nothing is stored.
        for (int n = 0; n < 10000; n += 300)
            expectedSteps << n;
        expectedSteps << 10000;
        QCOMPARE(savedSteps, expectedSteps);

        int portions = 0;
        for (const Seen &s : seen) {
            if (s.movieState != "loading")
                continue;
            if (s.movieTotal == 0) {
                QVERIFY(!s.percent.isValid()); // nothing measurable yet
                continue;
            }
            // Measured on the movies alone while they load: 300 of 10000 gives 3, and 9900 gives
            // 99.
            QCOMPARE(s.percent.toInt(), int(std::lround(s.movieSaved * 100.0 / 10000)));
            if (s.movieSaved == 0)
                continue;
            // Counts notifications without folding equal ones, so a portion announced twice would
            // push the sum past 34.
            ++portions;
            // Two exported movies were stored before the download.
            QCOMPARE(s.allCount, qint64(s.movieSaved + 2));
            QVERIFY(s.featured > 0);
            // The open list shows at most 200 rows: after the first portion 302 movies are stored
            // and 200 are shown.
            if (category == "الكل")
                QCOMPARE(s.shown, int(std::min<qint64>(200, s.movieSaved + 2)));
            else
                QCOMPARE(s.shown, before.size());
        }
        QCOMPARE(portions, 34);
        // The superseded exported movie leaves the open list too.
        QCOMPARE(p->filteredStreams()->rows().size(), category == "الكل" ? 200 : 1);

        QVERIFY(!p->bgPercent());
        QCOMPARE(p->bgMovieTotal(), 10000);
        QCOMPARE(p->bgSeriesSaved(), 3000);
        QCOMPARE(setting("movies_complete"), QString("true"));
        QCOMPARE(setting("series_complete"), QString("true"));
        // The panel's category names in its own order, as a JSON array. "Export" is not among
        // them, although one movie of that category remains.
        QCOMPARE(setting("category_order_movie"), QString(R"(["movie 1","movie 2","movie 3","movie 4"])"));
        // The full lists supersede the exported copies, except what the user marked.
        QCOMPARE(count("movie"), qint64(10001));
        QCOMPARE(count("series"), qint64(3000));
        QCOMPARE(test::idsOf(test::wait(m_data.db()->getFavorites())), QStringList{"m3u_3"});
    }

    void oneListFromThePanel_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("state");

        // A bad element costs only itself: the rest of the list is stored and counts.
        QTest::newRow("element 601 not an object") << "bad element" << 999 << 1000 << "done";
        QTest::newRow("element 601 named by an object") << "bad name" << 999 << 1000 << "done";
        // 940 usable entries are stored, but 94 % is too few for the list to count as complete,
        // while 999 of 1000 in the rows above is enough.
        QTest::newRow("60 of 1000 unusable") << "many bad" << 940 << 1000 << "idle";
        QTest::newRow("whole list") << "good" << 1000 << 1000 << "done";
        QTest::newRow("whole list, gzip") << "gzip" << 1000 << 1000 << "done";
        QTest::newRow("body cut off") << "cut" << 0 << 0 << "idle";
        QTest::newRow("not an array") << "object" << 0 << 0 << "idle";
        QTest::newRow("server error") << "500" << 0 << 0 << "idle";
        QTest::newRow("silent") << "silent" << 0 << 0 << "idle";
        QTest::newRow("empty list") << "empty" << 0 << 0 << "idle";
    }

    void oneListFromThePanel()
    {
        QFETCH(QString, answer);
        QFETCH(int, saved);
        QFETCH(int, total);
        QFETCH(QString, state);

        m_xtream->addCategory(EntryKind::Series, "1", "Drama");
        QJsonArray list;
        for (int i = 1; i <= 1000; ++i)
            list.append(QJsonObject{{"series_id", i}, {"name", QString("Series %1").arg(i)}, {"cover", ""}, {"rating", "7"}, {"category_id", "1"}});
        // The ids start at 1, so index 600 holds series 601, behind the first two portions of 300.
        // "many bad" replaces the indexes 0, 10, ... 590, which makes 60 elements.
        if (answer == "bad element")
            list[600] = QStringLiteral("not an object");
        else if (answer == "bad name")
            list[600] = QJsonObject{{"series_id", 601}, {"name", QJsonObject{{"x", 1}}}};
        else if (answer == "many bad")
            for (int i = 0; i < 60; ++i)
                list[i * 10] = QJsonValue(i);
        m_xtream->setEntries(EntryKind::Series, list);
        const QByteArray body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        if (answer == "cut") {
            FakeResponse r = FakeResponse::json(body);
            r.closeAfter = body.size() / 2;
            m_xtream->override("get_series", r);
        } else if (answer == "object") {
            m_xtream->override("get_series", FakeResponse::json(R"({"user_info":{"auth":0}})"));
        } else if (answer == "500") {
            // The body is the complete, valid list, so the status alone must be enough to refuse
            // it.
            m_xtream->override("get_series", FakeResponse::status(500, body));
        } else if (answer == "silent") {
            m_xtream->override("get_series", FakeResponse{.silent = true});
        } else if (answer == "gzip") {
            m_xtream->setGzip(true);
        } else if (answer == "empty") {
            m_xtream->override("get_series", FakeResponse::json("[]"));
        }
        storeAccount();

        auto p = provider(1h);
        test::wait(p->_init());
        test::wait(p->download()->_downloadAndSaveType(p->xtreamService()->baseUrl() + "&action=get_series",
                                                       "get_series_categories", "series"));
        QCOMPARE(p->seriesLoadState(), state);
        QCOMPARE(p->bgSeriesSaved(), saved);
        // The total counts the panel's elements, unusable ones too, so a finished download may
        // show 999 of 1000.
        QCOMPARE(p->bgSeriesTotal(), total);
        // The exported series stays until a full list supersedes it.
        QCOMPARE(count("series"), qint64(saved + (state == "done" ? 0 : 1)));
        QCOMPARE(setting("series_complete"), state == "done" ? QString("true") : QString());
        // The worker stores series under the same ids as the foreground load.
        const QStringList ids = test::idsOf(test::wait(m_data.db()->getStreamsByTypeAndCategory("series", "Drama", 2000)));
        QCOMPARE(ids.size(), saved);
        if (saved > 0)
            QCOMPARE(ids.filter(QRegularExpression("^series_\\d+$")).size(), saved);
    }

    // The exported copies go only when the panel's list covers them: a panel that answers a
    // short list (one title where the export had 1,583) never wipes the catalogue.
    void shortListKeepsTheExport_data()
    {
        QTest::addColumn<int>("exported");
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("one title against 1,583") << 1583 << 1 << qint64(1584);
        // 188 of 200 is 94 %, so both sets stay: 200 + 188 = 388. With 190 the cover reaches 95 %
        // and only the panel's 190 remain.
        QTest::newRow("94 % of the export") << 200 << 188 << qint64(388);
        QTest::newRow("95 % of the export") << 200 << 190 << qint64(190);
        QTest::newRow("more than the export") << 200 << 300 << qint64(300);
    }

    void shortListKeepsTheExport()
    {
        QFETCH(int, exported);
        QFETCH(int, listed);
        QFETCH(qint64, stored);
        m_xtream->serveGenerated(0, listed, 0, 2);
        storeAccount();
        StreamList copies;
        // Two exported movies already come from storeAccount, so two fewer are added. The column
        // variable hides the helper of the same name, which is why the call needs "::".
        for (int i = 0; i < exported - 2; ++i)
            copies << ::exported("m3u_e" + QString::number(i), "movie");
        test::wait(m_data.db()->saveStreams(copies));
        QCOMPARE(count("movie"), qint64(exported));

        auto p = provider(1h);
        test::wait(p->_init());
        test::wait(p->download()->_downloadAndSaveType(p->xtreamService()->baseUrl() + "&action=get_vod_streams",
                                                       "get_vod_categories", "movie"));
        // Every listed movie is saved in both outcomes; the cover decides only whether the
        // exported copies go.
        QCOMPARE(p->bgMovieSaved(), listed);
        QCOMPARE(count("movie"), stored);
    }

    void completeTypesAreNotDownloadedAgain()
    {
        m_xtream->serveGenerated(0, 700, 400, 2);
        storeAccount();
        // This flag alone makes the movies count as done, though only 2 are stored and the panel
        // offers 700.
        test::wait(m_data.db()->saveSetting("movies_complete", "true"));
        auto p = provider(10ms);
        test::wait(p->_init());
        QVERIFY(waitForState(p.get(), "done", "done"));
        // Only the series list is fetched (the category lists are asked for their order only).
        QStringList lists;
        // A request without an action would add an empty string, so the comparison below also
        // rules out anything but the series list.
        for (const FakeRequest &r : m_xtream->requests()) {
            const QString action = r.queryValue("action");
            if (!action.endsWith("_categories"))
                lists << action;
        }
        QCOMPARE(lists, QStringList{"get_series"});
        QCOMPARE(count("movie"), qint64(2)); // the stored ones only
    }

    // The worker's answer for a profile that is no longer active never reaches the catalogue.
    void activationDuringTheDownloadStopsIt()
    {
        m_xtream->serveGenerated(0, 2000, 0, 2);
        FakeResponse slow = FakeResponse::json(FakeXtream::generatedEntries(EntryKind::Movie, 2000, 2));
        // Holds the list back long enough for the activation to happen while the state is still
        // "loading".
        slow.delay = 800ms;
        m_xtream->override("get_vod_streams", slow);
        m_server->route("/other.m3u", FakeResponse::ok("#EXTM3U\n#EXTINF:-1 group-title=\"News\",Other\nhttp://127.0.0.1/o.ts\n",
                                                       "audio/x-mpegurl", "utf-8"));
        storeAccount();
        auto p = provider(10ms);
        test::wait(p->_init());
        QVERIFY(QTest::qWaitFor([&] { return p->movieLoadState() == "loading"; }, test::scaled(10000)));

        ServerProfile other;
        other.id = "2";
        other.type = "m3u";
        other.url = m_server->base() + "/other.m3u";
        test::wait(p->activateServer(other));
        QVERIFY(QTest::qWaitFor([&] { return p->movieLoadState() == "idle"; }, test::scaled(10000)));
        // The pass awaits every save it starts: once it is over, nothing of the old account
        // can still arrive.
        QVERIFY(QTest::qWaitFor([&] { return !p->download()->isRunning(); }, test::scaled(10000)));
        // Neither the panel's 2000 movies nor the two exported ones remain; the one channel is the
        // new playlist's.
        QCOMPARE(count("movie"), qint64(0));
        QCOMPARE(count("live"), qint64(1));
        // A flag left behind by the old account would make the movies of the next one count as
        // already downloaded.
        QCOMPARE(setting("movies_complete"), QString());
    }
};

// The class uses Q_OBJECT inside a source file, so the .moc include after this line is needed for
// its meta-object and slots to exist.
QTEST_MAIN(TestBackgroundDownload)
#include "test_background_download.moc"
