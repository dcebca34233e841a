// The holder's catalogue flows end to end: a fake Xtream panel and M3U links on 127.0.0.1, a
// real database file, and the holder's own operations. Long because each flow is checked on
// several paths against the same fixture.
#include "api_security.h"
#include "app_provider.h"
#include "m3u_service.h"
#include "xtream_service.h"

#include "common/records.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace std::chrono_literals;
using xtream::EntryKind;

namespace {

// Runs SQL on a connection of its own beside the holder's, to put the file into states such as
// missing types, incomplete marks or a refusing table. A failed check only leaves this function;
// the calling test goes on with the failure recorded.
void rawSql(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the result is checked only after
    // sqlite3_close, so a failing statement does not leave the connection open.
    const QByteArray message = err ? QByteArray(err) : QByteArray();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, message.constData());
}

// Turns requests into comparable names, in the order given. The export is told by its path and
// named by hand; any other request without an action appears as an empty string.
QStringList actionsOf(const QList<FakeRequest> &requests)
{
    QStringList out;
    for (const FakeRequest &r : requests) {
        if (r.path == QLatin1String("/get.php"))
            out << QStringLiteral("export");
        else
            out << r.queryValue(QStringLiteral("action"));
    }
    return out;
}

// Stored as two channels and one film, which is where the counts {2, 1, 0} below come from. Having
// no series gives the tests a view with nothing stored.
const char *const kPlaylist = "#EXTM3U\n"
                              "#EXTINF:-1 tvg-id=\"n1\" group-title=\"News\",News One\nhttp://127.0.0.1/n1.ts\n"
                              "#EXTINF:-1 tvg-id=\"n2\" group-title=\"News\",News Two\nhttp://127.0.0.1/n2.ts\n"
                              "#EXTINF:-1 group-title=\"Movies\",Film (2020)\nhttp://127.0.0.1/movie/f.mp4\n";

} // namespace

// The tests act through the holder's awaited operations and then compare what the holder shows,
// what the database holds and which requests the fake server received. Clearing the request log
// just before the step under test keeps the requests of the preparation out of the last
// comparison.
class TestCatalogueLoading : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeXtream> m_xtream;

    // The request timeouts are short so that a silent provider ends within a test. A caller that
    // needs other catalogue timings sets a new struct, which replaces this one whole.
    std::unique_ptr<AppProvider> provider()
    {
        auto p = m_data.holder();
        p->setXtreamTimeouts({1500ms, 1500ms, 1500ms, 5000ms});
        M3uService::Options options;
        options.timeout = 3000ms;
        p->setM3uOptions(options);
        AppProvider::CatalogueTimings t;
        t.backgroundDelay = 1h; // no background download unless a test asks for one
        p->setCatalogueTimings(t);
        p->setTmdbListWait(100ms);
        return p;
    }

    // All ids share one panel and login, so two of these profiles differ in id and name only.
    ServerProfile xtreamProfile(const QString &id = QStringLiteral("100")) const
    {
        ServerProfile p;
        p.id = id;
        p.name = QStringLiteral("Panel ") + id;
        p.type = QStringLiteral("xtream");
        p.host = m_xtream->host();
        p.username = m_xtream->username();
        p.password = m_xtream->password();
        return p;
    }

    ServerProfile m3uProfile(const QString &id, const QString &path) const
    {
        ServerProfile p;
        p.id = id;
        p.name = QStringLiteral("List ") + id;
        p.type = QStringLiteral("m3u");
        p.url = m_server->base() + path;
        return p;
    }

    qint64 count(const QString &type) { return test::wait(m_data.db()->countStreamsByType(type)); }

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
        m_xtream->fillSample(5, 4, 3);
        m_server->route("/list.m3u", FakeResponse::ok(kPlaylist, "audio/x-mpegurl", "utf-8"));
        m_server->route("/empty.m3u", FakeResponse::ok("#EXTM3U\n", "audio/x-mpegurl", "utf-8"));
    }

    void cleanup()
    {
        m_xtream.reset();
        m_server.reset();
        m_data.close();
    }

    // ---- activation ------------------------------------------------------------------------

    void activateServer_data()
    {
        QTest::addColumn<QString>("kind");  // "xtream", "m3u", "empty m3u"
        QTest::addColumn<QString>("fault"); // what the panel does wrong
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<qint64>>("counts"); // live, movie, series stored afterwards
        QTest::addColumn<bool>("client");          // the API client stays in use
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QVariant>("maxConnections"); // on the active profile; stored absent as 1

        const QString none;
        QTest::newRow("xtream account") << "xtream" << none << none << QList<qint64>{5, 4, 3} << true
                                        << "1893456000" << QVariant(qint64(3));
        QTest::newRow("xtream null expiry and connections")
            << "xtream"
            << "nulls" << none << QList<qint64>{5, 4, 3} << true << "" << QVariant(qint64(1));
        // The number 1700000000 comes back as text, while "many" is no number: the active profile
        // then has no value for its connections and the stored row has 1.
        QTest::newRow("xtream numeric expiry, bad connections")
            << "xtream"
            << "numbers" << none << QList<qint64>{5, 4, 3} << true << "1700000000" << QVariant();
        // The export lists the 5 channels, the 4 movies and 6 episodes of each of 3 series; the
        // playlist rules read a type from group and title only, and these movies read as channels.
        QTest::newRow("silent account check, export works")
            << "xtream"
            << "silent" << none << QList<qint64>{9, 0, 18} << false << "" << QVariant();
        // The account check and the export both answer 503, so the catalogue can only come from
        // the profile's own link, which here is the small playlist.
        QTest::newRow("account check fails, own link works")
            << "xtream"
            << "down, link" << none << QList<qint64>{2, 1, 0} << false << "" << QVariant();
        // With neither the API nor a link giving entries, the error is shown and the API client
        // stays in use, unlike the two rows above, where a playlist filled the catalogue and the
        // client is dropped.
        QTest::newRow("wrong password, links give nothing")
            << "xtream"
            << "wrong password"
            << "فشل الاتصال بالسيرفر" << QList<qint64>{0, 0, 0} << true
            << "" << QVariant();
        QTest::newRow("m3u link") << "m3u" << none << none << QList<qint64>{2, 1, 0} << false << ""
                                  << QVariant();
        // A playlist with nothing but its header can be fetched but holds nothing to store;
        // activation reports that as an error.
        QTest::newRow("m3u link without entries")
            << "empty m3u" << none << "لا يمكن تحميل قائمة التشغيل - تأكد من الرابط"
            << QList<qint64>{0, 0, 0} << false << "" << QVariant();
    }

    void activateServer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(QList<qint64>, counts);
        QFETCH(bool, client);
        QFETCH(QString, expiry);
        QFETCH(QVariant, maxConnections);

        // The previous profile's catalogue goes when another is activated.
        StreamModel old;
        // A leftover channel of another profile. The exact counts prove that it is gone: five
        // channels rather than six after the account loads, and zero when nothing loads, so the
        // clearing does not depend on success.
        old.id = "old";
        old.name = "Old channel";
        old.streamType = "live";
        old.categoryName = "Old";
        test::wait(m_data.db()->saveStreams({old}));

        ServerProfile profile = kind == "xtream" ? xtreamProfile()
                                : kind == "m3u"  ? m3uProfile("200", "/list.m3u")
                                                 : m3uProfile("201", "/empty.m3u");
        // Faults are set before the activation, which is the first step to ask the panel. A plain
        // account gets its connections as the text "3", which the profile must return as the
        // number 3.
        if (fault == "nulls")
            m_xtream->setUserInfo({{"exp_date", QJsonValue::Null}, {"max_connections", QJsonValue::Null}});
        else if (fault == "numbers")
            m_xtream->setUserInfo({{"exp_date", 1700000000}, {"max_connections", "many"}});
        else if (fault.isEmpty() && kind == "xtream")
            m_xtream->setUserInfo({{"max_connections", "3"}});
        else if (fault == "silent")
            m_xtream->override(FakeXtream::kAccountCheck, FakeResponse{.silent = true});
        else if (fault == "down, link") {
            m_xtream->override(FakeXtream::kAccountCheck, FakeResponse::status(503));
            m_xtream->override(FakeXtream::kExport, FakeResponse::status(503));
            profile.url = m_server->base() + "/list.m3u";
        } else if (fault == "wrong password")
            profile.password = "wrong";
        // Saving first makes the activation update an existing row, hence exactly one stored
        // profile below.
        test::wait(m_data.db()->saveServer(profile));

        auto p = provider();
        test::wait(p->activateServer(profile));

        QCOMPARE(p->errorMessageText(), error);
        QVERIFY(!p->isLoading());
        // The extra parentheses keep the macro from splitting the braced list at its commas. For
        // the export row the sums are 5 + 4 = 9 live and 3 x 6 = 18 series.
        QCOMPARE((QList<qint64>{count("live"), count("movie"), count("series")}), counts);
        QCOMPARE(p->xtreamService() != nullptr, client);
        QVERIFY(p->activeServer());
        QCOMPARE(p->activeServer()->id, profile.id);

        const QList<ServerProfile> stored = test::wait(m_data.db()->getServers());
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().isActive);
        QCOMPARE(stored.first().expirationDate.value_or(QString()), expiry);
        QCOMPARE(p->activeServer()->maxConnectionsValue(), maxConnections);
        QCOMPARE(stored.first().maxConnectionsValue(),
                 maxConnections.isValid() ? maxConnections : QVariant(qint64(1)));
        // The holder's list must equal a fresh read of the database, so what the activation
        // changed in the profile has reached both.
        QCOMPARE(p->servers()->rows(), stored);
        if (error.isEmpty())
            QVERIFY(p->discovery()->dashboardLive()->count() > 0);
    }

    // ---- view switching and forced reloads ---------------------------------------------------

    void forcedReloadFetchesOnlyWhatIsMissing_data()
    {
        QTest::addColumn<QString>("removed"); // SQL list of types deleted after activation
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("actions"); // entry lists requested by the reload

        QTest::newRow("dashboard, all stored") << ""
                                               << "dashboard" << QStringList{};
        QTest::newRow("dashboard, series missing")
            << "'series'"
            << "dashboard" << QStringList{"get_series"};
        QTest::newRow("dashboard, all missing")
            << "'live','movie','series'"
            << "dashboard"
            << QStringList{"get_live_streams", "get_vod_streams", "get_series"};
        // Movies and series are both missing, yet a movie view fetches only its own list; the
        // dashboard, as in the row above, needs all three types.
        QTest::newRow("movie view, movies and series missing")
            << "'movie','series'"
            << "movie" << QStringList{"get_vod_streams"};
        QTest::newRow("live view, live stored") << "'movie'"
                                                << "live" << QStringList{};
    }

    void forcedReloadFetchesOnlyWhatIsMissing()
    {
        QFETCH(QString, removed);
        QFETCH(QString, type);
        QFETCH(QStringList, actions);

        auto p = provider();
        test::wait(p->activateServer(xtreamProfile()));
        QVERIFY(p->errorMessageText().isEmpty());
        // Removed behind the holder's back, so the reload has to look for what is missing in the
        // database and not in what it loaded before.
        if (!removed.isEmpty())
            rawSql(m_data.dbPath(), "DELETE FROM streams WHERE streamType IN (" + removed.toUtf8() + ")");
        m_server->clearRequests();

        QSignalSpy changed(p.get(), &AppProvider::changed);
        test::wait(p->loadData(type, true));
        QStringList entryRequests;
        // Category lists, the export and requests without an action are left out: only the get_
        // actions that return entries count.
        for (const QString &a : actionsOf(m_xtream->requests())) {
            if (a.startsWith("get_") && !a.endsWith("_categories"))
                entryRequests << a;
        }
        QCOMPARE(entryRequests, actions);
        QCOMPARE(p->currentType(), type);
        QVERIFY(!p->isLoading());
        QVERIFY(changed.count() >= 2); // loading shown, then the result
        if (type != "dashboard") {
            QCOMPARE(p->selectedCategory(), QString("الكل"));
            QCOMPARE(p->filteredStreams()->count(), int(count(type)));
        }
    }

    void loadDataShowsWhatIsStored_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<int>("rows");

        QTest::newRow("live") << "live" << QStringList{"الكل", "News"} << 2;
        QTest::newRow("movie") << "movie" << QStringList{"الكل", "Movies"} << 1;
        // Nothing stored and no force: empty lists, no download.
        QTest::newRow("series, none stored") << "series" << QStringList{"الكل"} << 0;
    }

    void loadDataShowsWhatIsStored()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, categories);
        QFETCH(int, rows);

        auto p = provider();
        test::wait(p->activateServer(m3uProfile("200", "/list.m3u")));
        m_server->clearRequests();
        // Not forced, so the view may use only what is stored. The empty request log below
        // confirms it, even for series, where nothing is stored.
        test::wait(p->loadData(type));
        QCOMPARE(p->categories()->names(), categories);
        QCOMPARE(p->filteredStreams()->count(), rows);
        QCOMPARE(p->streams()->count(), rows);
        QCOMPARE(p->selectedCategory(), QString("الكل"));
        QVERIFY(m_server->requests().isEmpty());
    }

    void loadDataWithoutServerOnlyChangesType()
    {
        auto p = provider();
        QSignalSpy changed(p.get(), &AppProvider::changed);
        // Even a forced load has nothing to fetch without an active profile: the type is recorded,
        // with neither a notification nor a request.
        test::wait(p->loadData("movie", true));
        QCOMPARE(p->currentType(), QString("movie"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_server->requests().isEmpty());
    }

    void settingsChangeReloadsTheCurrentType()
    {
        auto p = provider();
        test::wait(p->activateServer(m3uProfile("200", "/list.m3u")));
        test::wait(p->loadData("live"));
        QCOMPARE(p->categories()->names(), (QStringList{"الكل", "News"}));
        // A copy of the settings is changed and handed back. No loadData follows, so the open view
        // has to refresh as part of the update.
        AppSettings s = p->settings();
        s.hiddenLiveCategories = {"News"};
        test::wait(p->updateSettings(s));
        QCOMPARE(p->categories()->names(), QStringList{"الكل"});
        QCOMPARE(p->filteredStreams()->count(), 2); // hidden categories stay under "الكل"
    }

    // ---- start-up -------------------------------------------------------------------------

    void firstStart_data()
    {
        QTest::addColumn<QString>("profile"); // "", "m3u", "xtream"
        QTest::addColumn<QString>("fault");
        // Progress and texts are pairs: each value belongs to the text at the same index, and a
        // start that runs to its end closes with 1 and an empty text.
        QTest::addColumn<QList<double>>("progress");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QString>("error");

        const QStringList m3uTexts{"جاري الاتصال بالسيرفر...", "جاري تحميل قائمة التشغيل...",
                                   "جاري تجهيز المحتوى...", ""};
        const QStringList exportTexts{"جاري الاتصال بالسيرفر...", "جاري تحميل المحتوى...",
                                      "جاري التجهيز...", ""};
        const QStringList apiTexts{"جاري الاتصال بالسيرفر...", "جاري تحميل المحتوى...",
                                   "جاري تحميل القنوات...", "جاري تحميل عينة من الأفلام...",
                                   "جاري تحميل عينة من المسلسلات...", "جاري التجهيز...", ""};
        // One value for each text above: channels load at 0.2, the movie sample at 0.5, the series
        // sample at 0.65, and 0.8 is the preparation before the end.
        const QList<double> apiSteps{0.05, 0.1, 0.2, 0.5, 0.65, 0.8, 1};

        // Without a stored profile start-up stops at its first step; the holder must still become
        // ready, as the test checks for every row.
        QTest::newRow("no playlist") << ""
                                     << "" << QList<double>{0.05}
                                     << QStringList{"جاري الاتصال بالسيرفر..."}
                                     << QList<qint64>{0, 0, 0} << "";
        QTest::newRow("m3u link") << "m3u"
                                  << "" << QList<double>{0.05, 0.2, 0.9, 1} << m3uTexts
                                  << QList<qint64>{2, 1, 0} << "";
        // A link that fails walks through the same steps and leaves no error at start-up, unlike
        // an activation, where a missing list is reported.
        QTest::newRow("m3u link down") << "m3u"
                                       << "down" << QList<double>{0.05, 0.2, 0.9, 1} << m3uTexts
                                       << QList<qint64>{0, 0, 0} << "";
        QTest::newRow("xtream export") << "xtream"
                                       << "" << QList<double>{0.05, 0.1, 0.7, 1}
                                       << exportTexts << QList<qint64>{1200, 1300, 900} << "";
        // Live in full, 500 of each of the larger lists.
        QTest::newRow("xtream api") << "xtream"
                                    << "no export" << apiSteps << apiTexts
                                    << QList<qint64>{1200, 500, 500} << "";
        // One silent list costs only its own sample: 0 movies, while the channels and 500 series
        // are still stored.
        QTest::newRow("xtream api, movie list silent")
            << "xtream"
            << "no export, silent movies" << apiSteps << apiTexts
            << QList<qint64>{1200, 0, 500} << "";
        QTest::newRow("xtream export and api down")
            << "xtream"
            << "all down" << apiSteps << apiTexts << QList<qint64>{0, 0, 0} << "";
        // The steps end at 0.7 because the save fails there, so neither 1 nor the empty text
        // follows. Only the beginning of the message is given, since the rest depends on the
        // failure.
        QTest::newRow("database refuses the export")
            << "xtream"
            << "refusing database" << QList<double>{0.05, 0.1, 0.7} << exportTexts.mid(0, 3)
            << QList<qint64>{0, 0, 0} << "خطأ في التهيئة: ";
    }

    void firstStart()
    {
        QFETCH(QString, profile);
        QFETCH(QString, fault);
        QFETCH(QList<double>, progress);
        QFETCH(QStringList, texts);
        QFETCH(QList<qint64>, counts);
        QFETCH(QString, error);

        // The panel from init, with its small sample, is taken off before a new one is set up on
        // the same server.
        m_xtream.reset();
        m_xtream = std::make_unique<FakeXtream>(*m_server);
        // With the panel gone, its requests fall through to the fallback, which answers each of
        // them with 503.
        if (fault == "all down") {
            m_server->setFallback([](const FakeRequest &) { return FakeResponse::status(503); });
            m_xtream.reset();
        } else {
            // Every list is longer than 500, so a sample can be told from a full list: the API
            // path stores all 1200 channels but 500 of 1300 movies and 500 of 900 series.
            m_xtream->serveGenerated(1200, 1300, 900, 9);
            if (fault.startsWith("no export"))
                m_xtream->override(FakeXtream::kExport, FakeResponse::status(404));
            if (fault == "no export, silent movies")
                m_xtream->override("get_vod_streams", FakeResponse{.silent = true});
        }
        // Neither profile sets isActive here, yet an active server is expected afterwards: the
        // first start has to pick the stored profile by itself.
        if (profile == "m3u") {
            ServerProfile p = m3uProfile("7", fault == "down" ? "/nothing.m3u" : "/list.m3u");
            test::wait(m_data.db()->saveServer(p));
        } else if (profile == "xtream") {
            ServerProfile p;
            p.id = "8";
            p.type = "xtream";
            p.host = m_server->base();
            p.username = "user";
            p.password = "pass";
            test::wait(m_data.db()->saveServer(p));
        }
        if (fault == "refusing database") {
            test::wait(m_data.db()->saveSetting("probe", "1"));
            // The trigger aborts each insert into streams while the other tables stay writable, so
            // start-up gets as far as storing the catalogue and fails there.
            rawSql(m_data.dbPath(), "CREATE TRIGGER refuse BEFORE INSERT ON streams "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        }

        auto p = provider();
        // A fresh struct replaces the one set in provider(), so the background delay has to be
        // given again or its default would apply.
        AppProvider::CatalogueTimings t;
        t.backgroundDelay = 1h;
        t.sampleWait = test::scaled(1500ms);
        t.workerTimeout = test::scaled(1000ms);
        p->setCatalogueTimings(t);
        // The splash's view: each new progress value with its text.
        QList<double> seenProgress;
        QStringList seenTexts;
        connect(p.get(), &AppProvider::changed, this, [&] {
            if (p->initProgress() > 0 && (seenProgress.isEmpty() || seenProgress.last() != p->initProgress())) {
                seenProgress << p->initProgress();
                seenTexts << p->initStatus();
            }
        });
        test::wait(p->_init());

        QCOMPARE(seenProgress, progress);
        QCOMPARE(seenTexts, texts);
        // Ready and initialized hold in every row, the refused database included: a failed start
        // must not keep the screens waiting.
        QVERIFY(p->isReady());
        QVERIFY(p->isInitialized());
        if (error.isEmpty())
            QCOMPARE(p->errorMessageText(), QString());
        else
            QVERIFY2(p->errorMessageText().startsWith(error), qPrintable(p->errorMessageText()));
        QCOMPARE(p->hasActiveServer(), !profile.isEmpty());
        QCOMPARE((QList<qint64>{count("live"), count("movie"), count("series")}), counts);
    }

    void secondStartIsInstantWithTheProviderSilent()
    {
        m_xtream->serveGenerated(50, 60, 0, 3);
        ServerProfile stored;
        stored.id = "8";
        stored.type = "xtream";
        stored.host = m_server->base();
        stored.username = "user";
        stored.password = "pass";
        test::wait(m_data.db()->saveServer(stored));
        {
            // The block destroys the first holder before the next start, so the second one has
            // only the database to work from.
            auto first = provider();
            test::wait(first->_init());
            QCOMPARE(first->initProgress(), 1.0);
            // The category orders are stored behind the screen; their requests end before the
            // provider goes silent.
            for (const QString type : {"live", "movie", "series"})
                QTRY_VERIFY(test::wait(m_data.db()->getSetting("category_order_" + type)).has_value());
        }
        // Everything the provider is asked from now on stays unanswered.
        m_xtream.reset();
        // The panel has to go first, since it would still answer its own requests; everything then
        // reaches a fallback that never replies.
        m_server->setFallback([](const FakeRequest &) { return FakeResponse{.silent = true}; });
        m_server->clearRequests();

        auto p = provider();
        QList<double> progress;
        connect(p.get(), &AppProvider::changed, this, [&] { progress << p->initProgress(); });
        test::wait(p->_init());
        QVERIFY(p->isReady());
        QCOMPARE(p->discovery()->dashboardLive()->count(), 30);
        QVERIFY(!progress.isEmpty());
        // A first start reports rising progress. Here every notification carries 0, so none of the
        // splash's steps was entered.
        for (double v : progress)
            QCOMPARE(v, 0.0);
        QVERIFY(p->activeServer());
        QVERIFY(p->xtreamService());
        // Nothing had been asked by the time start-up ended: neither the active profile nor the
        // API client waited for an account check.
        QVERIFY(m_server->requests().isEmpty());
    }

    // An M3U list without movies never counts as stored, so every start downloads it again.
    void m3uWithoutMoviesLoadsAtEveryStart()
    {
        m_server->route("/live.m3u", FakeResponse::ok("#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1/1.ts\n",
                                                      "audio/x-mpegurl", "utf-8"));
        ServerProfile list = m3uProfile("9", "/live.m3u");
        list.isActive = true;
        test::wait(m_data.db()->saveServer(list));
        // Each round builds a new holder on the same database. An instant second start would leave
        // one request in the log instead of two.
        for (int start = 0; start < 2; ++start) {
            auto p = provider();
            test::wait(p->_init());
            QCOMPARE(p->initProgress(), 1.0);
        }
        QCOMPARE(m_server->requests("/live.m3u").size(), 2);
    }

    // A long playlist of near-identical lines compresses far past 40:1; it must load whole.
    void compressiblePlaylistLoadsWhole()
    {
        QByteArray text = "#EXTM3U\n";
        for (int i = 0; i < 200000; ++i)
            text += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"News Channel HD\" tvg-logo=\"\" group-title=\"News\","
                    "News Channel HD\nhttp://panel.example:8080/live/username/password/"
                    + QByteArray::number(i) + ".ts\n";
        // Guards the premise of the test: if the lines were changed and compressed less, the list
        // would no longer pass the ratio in question.
        QVERIFY(text.size() > 40 * gzipBytes(text).size());
        FakeResponse answer = FakeResponse::ok(text, "audio/x-mpegurl");
        answer.gzip = true;
        m_server->route("/big.m3u", answer);
        auto p = provider();
        test::wait(p->activateServer(m3uProfile("5", "/big.m3u")));
        QVERIFY2(!p->errorMessage(), qPrintable(p->errorMessage().value_or(QString())));
        QCOMPARE(count("live"), qint64(200000));
    }

    // What a kill half-way through a save leaves (the first rows, their types marked
    // incomplete) is shown at the next start and completed behind the screen.
    void cutSaveIsCompletedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("committed"); // rows before the kill
        QTest::newRow("m3u link") << "m3u" << 1000;
        QTest::newRow("xtream export") << "export" << 1000;
        QTest::newRow("xtream API, export down") << "api" << 500;
    }

    void cutSaveIsCompletedAtTheNextStart()
    {
        QFETCH(QString, source);
        QFETCH(int, committed);
        ServerProfile profile;
        StreamList whole;
        QStringList marked;
        if (source == "m3u") {
            QByteArray text = "#EXTM3U\n";
            // Every third entry is a film, so 1500 entries give 1000 channels and 500 films.
            // Without films the playlist would not count as stored and the start would not be
            // instant.
            for (int i = 0; i < 1500; ++i)
                text += (i % 3 ? "#EXTINF:-1 group-title=\"News\",Channel " : "#EXTINF:-1 group-title=\"Films\",Film ")
                        + QByteArray::number(i) + "\nhttp://127.0.0.1/" + (i % 3 ? "live/" : "movie/")
                        + QByteArray::number(i) + (i % 3 ? ".ts\n" : ".mp4\n");
            m_server->route("/cut.m3u", FakeResponse::ok(text, "audio/x-mpegurl"));
            profile = m3uProfile("3", "/cut.m3u");
            // Read with the service's own parser, so the rows stored as the cut save have the same
            // form as those the completing download brings.
            whole = M3uService::parseBytes(text);
            marked = QStringList{"live", "movie", "series"};
        } else {
            m_xtream->serveGenerated(900, 900, 0, 3);
            profile = xtreamProfile("4");
            if (source == "export") {
                whole = M3uService::parseBytes(FakeXtream::generatedM3u(
                    xtream::Account(profile.host, profile.username, profile.password), 900, 900, 0, 3));
                marked = QStringList{"live", "movie", "series"};
            } else {
                // With the export down the completion has to go through the API, where each type
                // has its own list: only live is marked, and its 900 channels are the whole.
                m_xtream->override(FakeXtream::kExport, FakeResponse::status(503));
                whole = test::wait(XtreamService(profile.host, profile.username, profile.password).fetchLiveStreams());
                marked = QStringList{"live"};
                StreamList movie;
                // A copy of a channel turned into a movie. It is not part of the cut save, so the
                // final count has one row more than the whole list.
                StreamModel m = whole.first();
                m.id = "77";
                m.streamType = "movie";
                movie << m;
                test::wait(m_data.db()->saveStreams(movie)); // a sample stored earlier
            }
        }
        profile.isActive = true;
        test::wait(m_data.db()->saveServer(profile));
        const qint64 expected = whole.size();
        // The cut has to leave rows out, as with 1500 playlist entries against 1000 stored; with
        // nothing missing, the completion would prove nothing.
        QVERIFY(expected > committed);
        test::wait(m_data.db()->saveStreams(whole.mid(0, committed)));
        for (const QString &type : marked)
            rawSql(m_data.dbPath(), "INSERT INTO settings (key, value) VALUES ('catalogue_incomplete_"
                                        + type.toUtf8() + "', 'true')");
        // Confirms that the marks written by hand are the ones the database reads back, in the
        // order live, movie, series.
        QCOMPARE(test::wait(m_data.db()->incompleteTypes()), marked);

        auto p = provider();
        test::wait(p->_init());
        QVERIFY(p->isReady());
        QCOMPARE(p->initProgress(), 0.0); // the instant start: what is stored shows at once
        // The vanished marks are the signal that the completion is over; a count taken right after
        // _init would race with the work behind the screen.
        QVERIFY(QTest::qWaitFor([&] { return test::wait(m_data.db()->incompleteTypes()).isEmpty(); }, test::scaled(20000)));
        const qint64 extra = source == "api" ? 1 : 0;
        // The exact sum rules out missing rows as well as second copies of the rows stored before
        // the cut.
        QCOMPARE(count("live") + count("movie") + count("series"), expected + extra);
        QVERIFY(QTest::qWaitFor([&] { return p->discovery()->dashboardLive()->count() > 0; }, test::scaled(5000)));
    }

    // A first start through the account's export stores no order of its own; the server's order
    // of every type is stored behind the screen, and the categories are listed in it.
    void firstStartThroughTheExportStoresEveryCategoryOrder()
    {
        ServerProfile stored = xtreamProfile();
        stored.isActive = true;
        test::wait(m_data.db()->saveServer(stored));
        auto p = provider();
        test::wait(p->_init());
        QVERIFY(p->isReady());
        const auto setting = [&](const QString &type) {
            return test::wait(m_data.db()->getSetting("category_order_" + type)).value_or(QString());
        };
        for (const QString type : {"live", "movie", "series"})
            QTRY_VERIFY2(!setting(type).isEmpty(), qPrintable(type));

        const QJsonArray order = QJsonDocument::fromJson(setting("live").toUtf8()).array();
        QStringList serverOrder;
        for (const QJsonValue &v : order)
            serverOrder << v.toString();
        QStringList listed;
        // The playlist rules can file an entry under another type than the server does, so names
        // that the server's order lacks are left out before comparing.
        for (const auto &[name, count] : test::wait(m_data.db()->getCategoryCounts("live"))) {
            if (serverOrder.contains(name))
                listed << name;
        }
        QVERIFY(!listed.isEmpty());
        QStringList expected;
        // With a server order of A, B, C and only A and C stored, A, C is expected; a listing as
        // C, A would fail.
        for (const QString &name : serverOrder) {
            if (listed.contains(name))
                expected << name;
        }
        QCOMPARE(listed, expected);
    }

    // ---- adding and deleting profiles --------------------------------------------------------

    void addAndDeleteServers()
    {
        auto p = provider();
        const ServerProfile a = m3uProfile("1", "/list.m3u");
        const ServerProfile b = xtreamProfile("2");
        QSignalSpy changed(p.get(), &AppProvider::changed);
        test::wait(p->addServer(a));
        test::wait(p->addServer(b));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(p->servers()->count(), 2);
        QVERIFY(!p->activeServer()); // adding does not activate
        QVERIFY(m_server->requests().isEmpty());

        test::wait(p->activateServer(a));
        test::wait(p->loadData("live"));
        const StreamList shown = p->filteredStreams()->rows();

        // Deleting the active profile leaves its catalogue on screen.
        test::wait(p->deleteServer(a.id));
        QCOMPARE(p->servers()->count(), 1);
        QCOMPARE(p->servers()->rows().first().id, b.id);
        // The active profile is held apart from the list of stored ones, so it is still there
        // after its row has been deleted.
        QVERIFY(p->activeServer());
        QCOMPARE(p->activeServer()->id, a.id);
        QCOMPARE(p->filteredStreams()->rows(), shown);
        QCOMPARE(count("live"), 2);
    }

    // The add dialog's save: the profile is stored either way, and the answer says whether the
    // screen may go home (the activation left no error).
    void addThenActivate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("activated");
        QTest::newRow("reachable list") << "/list.m3u" << true;
        QTest::newRow("empty list") << "/empty.m3u" << false;
        QTest::newRow("missing list") << "/gone.m3u" << false;
    }

    void addThenActivate()
    {
        QFETCH(QString, path);
        QFETCH(bool, activated);
        auto p = provider();
        const ServerProfile added = m3uProfile("7", path);
        // The answer, the error text and the stored rows are all compared with the same flag, so a
        // list that fails must show in all three together.
        QCOMPARE(test::wait(p->addAndActivateServer(added)), activated);
        QCOMPARE(p->servers()->count(), 1);
        QCOMPARE(p->errorMessageText().isEmpty(), activated);
        // Expected in every row: a profile whose list is empty or missing is still the active one.
        QCOMPARE(p->activeServer() ? p->activeServer()->id : QString(), QString("7"));
        QCOMPARE(count("live") > 0, activated);
    }

    // Another playlist made active while a tab of the old one is open: nothing of the old
    // catalogue stays on screen, and the view goes back home.
    void switchingPlaylistsLeavesNothingOfTheOldOne_data()
    {
        QTest::addColumn<QString>("next"); // "m3u", "xtream"
        QTest::newRow("to a playlist link") << "m3u";
        QTest::newRow("to another account") << "xtream";
    }

    void switchingPlaylistsLeavesNothingOfTheOldOne()
    {
        QFETCH(QString, next);
        auto p = provider();
        QVERIFY(test::wait(p->addAndActivateServer(xtreamProfile("1"))));
        test::wait(p->loadData("series", false));
        QCOMPARE(p->currentType(), QString("series"));
        // These are the three sample series. Without rows on screen, the emptiness after the
        // switch would prove nothing.
        QCOMPARE(p->filteredStreams()->count(), 3);
        QVERIFY(p->categories()->count() > 0);

        // Profile 3 uses the same panel and login as profile 1, so another id alone must be enough
        // to reset the view.
        const ServerProfile other = next == "m3u" ? m3uProfile("2", "/list.m3u") : xtreamProfile("3");
        QVERIFY(test::wait(p->addAndActivateServer(other)));
        QCOMPARE(p->currentType(), QString("dashboard"));
        QCOMPARE(p->filteredStreams()->count(), 0);
        // Opening the tab again lists the new catalogue only.
        test::wait(p->loadData("live", false));
        // Compared with the database rather than a fixed number, because the cases differ: two
        // channels from the playlist, five from the account.
        const qint64 live = count("live");
        QCOMPARE(p->filteredStreams()->count(), live);
    }
};

// Supplies main() with an application object and runs the private slots; the .moc include has to
// follow because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestCatalogueLoading)
#include "test_catalogue_loading.moc"
