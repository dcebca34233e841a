/*
 * Checks XtreamService against a fake panel that runs on a local fake server. init() fills the
 * panel with sample entries and gives it the account that service() logs in with; a test then
 * damages the panel through apply() or an override, runs one call through test::wait, and compares
 * the result with the panel's own data or its recorded requests. A list is fetched in two steps,
 * categories first and entries second, and the tests treat the failure of each step separately.
 * The panel is built on the server, so the server is created first and released after it.
 */
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "xtream_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using xtream::EntryKind;

// Registers the kind for use in QTest data columns; the macro has to stand at global scope.
Q_DECLARE_METATYPE(xtream::EntryKind)

namespace {

// Short limits so that silent servers fail fast; the rules under test do not depend on them.
XtreamTimeouts quickTimeouts()
{
    // The 400 ms must stay above the 150 ms delay in operationOutlivesItsService, or that test
    // would see a time-out.
    return {400ms, 400ms, 400ms, 400ms};
}

// Ways to disturb the panel, with None and Gzip as the two that must not change a result. Each
// value needs its case in apply(), whose switch has no default.
enum class Fault {
    None,
    Gzip,
    WrongPassword,
    Reject401,
    ServerError,
    Silence,
    Html,
    ErrorObject,
    CutOff,
    WrongElementKinds,
};

} // namespace

// Stands after the unnamed namespace because the enum must be declared before it can be
// registered.
Q_DECLARE_METATYPE(Fault)

class TestXtreamService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Built from a reference to the server above it, so it must not outlive that server.
    std::unique_ptr<FakeXtream> panel;
    std::unique_ptr<HttpClient> http;

    // Uses the same user and password that init() gives the panel. Tests for a wrong login
    // therefore change the panel's side and leave the service as it is.
    XtreamService service() const
    {
        return XtreamService(panel->host(), "user", "pass", quickTimeouts(), http.get());
    }

    // Applies one fault to the answer with this override key.
    void apply(Fault fault, const QString &key)
    {
        switch (fault) {
        case Fault::None:
            break;
        case Fault::Gzip:
            // Gzip and the two login faults act on the whole panel and ignore the key; the
            // remaining faults replace just the answer named by it.
            panel->setGzip(true);
            break;
        case Fault::WrongPassword:
            panel->setCredentials(panel->username(), "other");
            break;
        case Fault::Reject401:
            // The status alone is not enough: the login must also stop matching before the panel
            // has something to reject.
            panel->setRejectStatus(401);
            panel->setCredentials(panel->username(), "other");
            break;
        case Fault::ServerError:
            // The body is a valid empty list, so the status is what has to mark this as a failure.
            panel->override(key, FakeResponse::status(500, "[]"));
            break;
        case Fault::Silence: {
            FakeResponse silent;
            silent.silent = true;
            panel->override(key, silent);
            break;
        }
        case Fault::Html:
            panel->override(key, FakeResponse::ok("<html><body>Bad gateway</body></html>", "text/html"));
            break;
        case Fault::ErrorObject:
            // An object where the list calls expect an array, in the form of a refused login.
            panel->override(key, FakeResponse::json(R"({"user_info":{"auth":0}})"));
            break;
        case Fault::CutOff:
            // The first category is complete and the second breaks off inside a key, so a reader
            // that keeps what it has finished ends up with category "1" alone.
            panel->override(key, FakeResponse::json(QByteArray(R"([{"category_id":"1","category_name":"One"},{"category_id":"2",)") + "\"catego"));
            break;
        case Fault::WrongElementKinds:
            // Three elements are not objects, one has an object as its id and one a list as its
            // name. The last is good and carries id 6 under both id names, so it is the one
            // expected to remain.
            panel->override(key, FakeResponse::json(R"([7,"x",null,{"stream_id":{"a":1},"name":"bad id"},{"stream_id":5,"name":["bad name"]},{"series_id":6,"stream_id":6,"name":"good","category_id":"1"}])"));
            break;
        }
    }

private slots:
    void init()
    {
        server = std::make_unique<FakeServer>();
        // A failed check in init() makes QTest skip the test function, so a server that cannot
        // listen is reported here and not as a series of time-outs.
        QVERIFY(server->isListening());
        panel = std::make_unique<FakeXtream>(*server, "user", "pass");
        // Later tests count on these numbers: 4 live streams and 5 movies.
        panel->fillSample(4, 5, 3);
        http = std::make_unique<HttpClient>();
    }

    void cleanup()
    {
        panel.reset();
        server.reset();
        http.reset();
    }

    void authenticate_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("present");
        // Read only when an answer is present; in the rows without one the 0 is a filler.
        QTest::addColumn<int>("auth");

        QTest::newRow("account answer") << Fault::None << true << 1;
        QTest::newRow("gzip answer") << Fault::Gzip << true << 1;
        QTest::newRow("wrong password answers auth 0") << Fault::WrongPassword << true << 0;
        QTest::newRow("wrong password answered 401") << Fault::Reject401 << false << 0;
        QTest::newRow("server error") << Fault::ServerError << false << 0;
        QTest::newRow("time-out") << Fault::Silence << false << 0;
        QTest::newRow("not JSON") << Fault::Html << false << 0;
    }

    // A refused login has two forms. An answer with auth 0 is still handed to the caller, while a
    // 401 gives no value, just like a server error or a time-out.
    void authenticate()
    {
        QFETCH(Fault, fault);
        apply(fault, FakeXtream::kAccountCheck);
        const XtreamService xt = service();
        const std::optional<QJsonObject> answer = test::wait(xt.authenticate());
        QTEST(answer.has_value(), "present");
        if (answer)
            QTEST(answer->value("user_info").toObject().value("auth").toInt(), "auth");
    }

    void accountFieldsReachTheCaller()
    {
        // A null and a number written as text: both must reach the caller unchanged, without being
        // converted or dropped.
        panel->setUserInfo({{"exp_date", QJsonValue::Null}, {"max_connections", "3"}});
        const XtreamService xt = service();
        const QJsonObject user = test::wait(xt.authenticate())->value("user_info").toObject();
        QVERIFY(user.value("exp_date").isNull());
        QCOMPARE(user.value("max_connections").toString(), QString("3"));
        QCOMPARE(user.value("username").toString(), QString("user"));
    }

    // The user name holds both a space and a "+", and the password holds "#", "%" and "=". Each
    // has to be encoded so that the panel decodes the same text; otherwise the login would not
    // match and auth would not be 1.
    void specialCharactersInTheAccountReachThePanel()
    {
        panel->setCredentials("a b&c+d", "p#/?%=x yz");
        const XtreamService xt(panel->host(), "a b&c+d", "p#/?%=x yz", quickTimeouts(), http.get());
        const std::optional<QJsonObject> answer = test::wait(xt.authenticate());
        QVERIFY(answer);
        QCOMPARE(answer->value("user_info").toObject().value("auth").toInt(), 1);
        QCOMPARE(answer->value("user_info").toObject().value("password").toString(), QString("p#/?%=x yz"));
    }

    void requestsCarryTheClientHeaders()
    {
        const XtreamService xt = service();
        test::wait(xt.fetchLiveStreams());
        const QList<FakeRequest> requests = panel->requests();
        // One list call makes two requests, and the raw queries fix their order: categories, then
        // streams.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].rawQuery, QByteArray("username=user&password=pass&action=get_live_categories"));
        QCOMPARE(requests[1].rawQuery, QByteArray("username=user&password=pass&action=get_live_streams"));
        for (const FakeRequest &r : requests) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.header("User-Agent"), QByteArray("okhttp/4.9.0"));
            QCOMPARE(r.header("Accept"), QByteArray("*/*"));
            QCOMPARE(r.header("Accept-Encoding"), QByteArray("gzip"));
            // Lowered before comparing, because the case of this header's value does not matter.
            QCOMPARE(r.header("Connection").toLower(), QByteArray("keep-alive"));
        }
    }

    void categories_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("server order") << Fault::None << QStringList{"1", "2", "3"};
        QTest::newRow("gzip") << Fault::Gzip << QStringList{"1", "2", "3"};
        // The one fault here that keeps a partial result; the other failures give an empty map.
        QTest::newRow("cut off keeps the pairs read") << Fault::CutOff << QStringList{"1"};
        QTest::newRow("server error") << Fault::ServerError << QStringList{};
        QTest::newRow("time-out") << Fault::Silence << QStringList{};
        QTest::newRow("an object") << Fault::ErrorObject << QStringList{};
        QTest::newRow("wrong password") << Fault::WrongPassword << QStringList{};
    }

    void categories()
    {
        QFETCH(Fault, fault);
        apply(fault, "get_vod_categories");
        const XtreamService xt = service();
        const xtream::CategoryMap map = test::wait(xt.fetchCategories("get_vod_categories"));
        QTEST(map.ids(), "ids");
        // The name is checked against the sample data, where category "1" comes first. The cut-off
        // row brings its own names.
        if (fault == Fault::None)
            QCOMPARE(map.names().first(), QString("أخبار / News"));
    }

    void lists_data()
    {
        QTest::addColumn<EntryKind>("kind");
        QTest::addColumn<bool>("gzip");
        // Two passes over three kinds make six rows, with " gzip" added to the names of the second
        // three.
        for (bool gzip : {false, true}) {
            const char *suffix = gzip ? " gzip" : "";
            QTest::addRow("live%s", suffix) << EntryKind::Live << gzip;
            QTest::addRow("movie%s", suffix) << EntryKind::Movie << gzip;
            QTest::addRow("series%s", suffix) << EntryKind::Series << gzip;
        }
    }

    void lists()
    {
        QFETCH(EntryKind, kind);
        QFETCH(bool, gzip);
        panel->setGzip(gzip);
        const XtreamService xt = service();
        // The three methods return the same task type, so one expression can choose the call by
        // kind.
        auto task = kind == EntryKind::Live    ? xt.fetchLiveStreams()
                    : kind == EntryKind::Movie ? xt.fetchMovies()
                                               : xt.fetchSeries();
        const StreamList list = test::wait(std::move(task));

        const QJsonArray sent = panel->entries(kind);
        // The expected values are read from the panel's own entries, so the sample data can change
        // without new literals here, apart from the category, ratings and file endings below.
        QCOMPARE(list.size(), sent.size());
        const QJsonObject first = sent.first().toObject();
        const StreamModel &s = list.first();
        // Series carry their number under a different key than live streams and movies.
        const QString id = QString::number(first.value(kind == EntryKind::Series ? "series_id" : "stream_id").toInt());
        // A series id gets the prefix "series_"; seriesDetail() shows that it is taken off again
        // before the panel is asked.
        QCOMPARE(s.id, kind == EntryKind::Series ? "series_" + id : id);
        QCOMPARE(s.name, first.value("name").toString());
        QCOMPARE(s.streamType, xtream::kindName(kind));
        QCOMPARE(s.categoryName, QString("رياضة / Sports")); // entry 1 sits in category "2"
        QCOMPARE(s.isSeries, kind == EntryKind::Series);
        switch (kind) {
        case EntryKind::Live:
            // The address is put together from host, kind, account and id, with ".ts" for live
            // streams and ".mkv" for the sample movies.
            QCOMPARE(s.url, panel->host() + "/live/user/pass/" + id + ".ts");
            QCOMPARE(s.iconUrl, first.value("stream_icon").toString());
            break;
        case EntryKind::Movie:
            QCOMPARE(s.url, panel->host() + "/movie/user/pass/" + id + ".mkv");
            QCOMPARE(s.rating, QString("7.5"));
            break;
        case EntryKind::Series:
            // A series has no playable address of its own, so its URL stays empty.
            QCOMPARE(s.url, QString());
            QCOMPARE(s.iconUrl, first.value("cover").toString());
            QCOMPARE(s.rating, QString("8"));
            break;
        }
        const QList<FakeRequest> requests = panel->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].queryValue("action"), xtream::categoriesAction(kind));
        QCOMPARE(requests[1].queryValue("action"), xtream::streamsAction(kind));
    }

    void listFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("server error") << Fault::ServerError << QStringList{};
        QTest::newRow("time-out") << Fault::Silence << QStringList{};
        QTest::newRow("error object instead of an array") << Fault::ErrorObject << QStringList{};
        QTest::newRow("wrong password") << Fault::WrongPassword << QStringList{};
        QTest::newRow("html page") << Fault::Html << QStringList{};
        QTest::newRow("wrong element kinds lose only themselves") << Fault::WrongElementKinds << QStringList{"6"};
    }

    // Most rows damage only the movie list and leave the categories good. The result is empty when
    // the answer as a whole is unusable, but a bad element inside a proper list costs no more than
    // itself.
    void listFaults()
    {
        QFETCH(Fault, fault);
        apply(fault, "get_vod_streams");
        const XtreamService xt = service();
        const StreamList list = test::wait(xt.fetchMovies());
        QStringList ids;
        for (const StreamModel &s : list)
            ids.append(s.id);
        QTEST(ids, "ids");
    }

    void cutOffListKeepsTheEntriesBeforeTheBreak()
    {
        const QByteArray whole = QJsonDocument(panel->entries(EntryKind::Movie)).toJson(QJsonDocument::Compact);
        // The search finds the end of the first entry. Adding 13 keeps the three characters "},{"
        // and ten more, so the text stops inside the second entry and just the first one is
        // complete.
        const qsizetype cut = whole.indexOf("},{") + 13;
        panel->override("get_vod_streams", FakeResponse::json(whole.left(cut)));
        const XtreamService xt = service();
        const StreamList list = test::wait(xt.fetchMovies());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, QString("2001"));
    }

    // Categories are a help and not a condition: when they fail, the 4 live streams still arrive,
    // each under the fallback category.
    void failedCategoriesStillGiveTheEntries()
    {
        apply(Fault::ServerError, "get_live_categories");
        const XtreamService xt = service();
        const StreamList list = test::wait(xt.fetchLiveStreams());
        QCOMPARE(list.size(), 4);
        for (const StreamModel &s : list)
            QCOMPARE(s.categoryName, xtream::fallbackCategory());
    }

    void seriesDetail_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("seriesId");
        // -1 means that no usable answer is expected and the detail must be empty; 0 means an
        // answer came but lists no seasons.
        QTest::addColumn<int>("seasons");
        QTest::addColumn<QString>("sent"); // the series_id the panel receives

        QTest::newRow("known series") << Fault::None << "3001" << 2 << "3001";
        // The prefixed id is the form that the series list hands out, so it can be passed back
        // here without being changed first.
        QTest::newRow("stored series id asks for the panel's number")
            << Fault::None << "series_3001" << 2 << "3001";
        QTest::newRow("known series, gzip") << Fault::Gzip << "series_3002" << 2 << "3002";
        QTest::newRow("unknown series: the panel's empty object") << Fault::None << "999" << 0 << "999";
        QTest::newRow("server error") << Fault::ServerError << "3001" << -1 << "3001";
        QTest::newRow("time-out") << Fault::Silence << "3001" << -1 << "3001";
        QTest::newRow("not JSON") << Fault::Html << "3001" << -1 << "3001";
    }

    void seriesDetail()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, seriesId);
        QFETCH(int, seasons);
        apply(fault, FakeXtream::kSeriesInfo);
        const XtreamService xt = service();
        const QJsonObject detail = test::wait(xt.fetchSeriesDetail(seriesId));
        // The failure rows stop here, so their "sent" column is not compared.
        if (seasons < 0) {
            QVERIFY(detail.isEmpty());
            return;
        }
        QCOMPARE(detail.value("seasons").toArray().size(), seasons);
        if (seasons > 0) {
            QCOMPARE(detail.value("episodes").toObject().value("1").toArray().size(), 3);
            QVERIFY(detail.value("info").isObject());
        }
        // The last request is the one for the detail; the panel must see the bare number, 3001 and
        // not series_3001.
        QTEST(panel->requests().last().queryValue("series_id"), "sent");
    }

    // Fetches the export address directly with the client, which shows that the URL works on its
    // own with the account inside it. The three entries checked stand for the three kinds, with a
    // series listed by one of its episodes.
    void exportUrlServesTheCatalogue()
    {
        const XtreamService xt = service();
        // Uses 2 s instead of the short limits, since this request does not go through the service
        // and its time-outs are not what is tested.
        auto pending = http->get(QUrl(xt.m3uUrl()), XtreamService::requestHeaders(), 2s);
        const HttpResponse response = test::wait(std::move(pending));
        QVERIFY(response.is(200));
        QVERIFY(response.body.startsWith("#EXTM3U"));
        QVERIFY(response.body.contains((panel->host() + "/live/user/pass/1001.ts").toUtf8()));
        QVERIFY(response.body.contains((panel->host() + "/movie/user/pass/2001.mkv").toUtf8()));
        QVERIFY(response.body.contains((panel->host() + "/series/user/pass/1001.mp4").toUtf8()));
    }

    // The task is started and its service destroyed before the delayed panel answers. The second
    // request, for the entries, is thus made after the service is gone, so the task must hold the
    // host and account itself.
    void operationOutlivesItsService()
    {
        panel->setDelay(150ms);
        auto service = std::make_unique<XtreamService>(panel->host(), "user", "pass", quickTimeouts(), http.get());
        auto task = service->fetchMovies();
        service.reset();
        QCOMPARE(test::wait(std::move(task)).size(), 5);
    }

    void largeGzipList()
    {
        QJsonArray many;
        for (int i = 0; i < 20000; ++i)
            many.append(QJsonObject{{"stream_id", i}, {"name", QStringLiteral("فيلم %1").arg(i)}, {"category_id", "1"}});
        panel->setEntries(EntryKind::Movie, many);
        panel->setGzip(true);
        // Default limits instead of the quick ones, because building, packing and reading 20000
        // entries may take longer than 400 ms.
        XtreamTimeouts timeouts;
        XtreamService xt(panel->host(), "user", "pass", timeouts, http.get());
        const StreamList list = test::wait(xt.fetchMovies());
        QCOMPARE(list.size(), 20000);
        // The last index being 19999 shows that the list was read to its end and in order, with
        // its non-ASCII names intact.
        QCOMPARE(list.last().name, QString("فيلم 19999"));
        QCOMPARE(list.last().categoryName, QString("أخبار / News"));
    }
};

// Needs no display, as the tests use only a core application; the moc include must follow because
// the test class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestXtreamService)
#include "test_xtream_service.moc"
