// The user-data sync end to end: the holder's start-up, its favourites, playback's history and
// the life cycle against a fake backend on 127.0.0.1, on a real database file, with the upload
// delay on a hand-moved clock.
#include "app_provider.h"

#include "common/records.h"
#include "common/round_trip.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_engine.h"
#include "fakes/manual_clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The machine id file below gives this device id.
const QString kMac = QStringLiteral("0F:2C:9D:7E:1A:2B");

// The address uses port 1 on loopback and is data only; the tests compare the record and do not
// play the file. init() saves three of these as the catalogue, and the tests pass them again to
// toggles and playback.
StreamModel movie(const QString &id, const QString &name)
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = "http://127.0.0.1:1/movie/u/p/" + id + ".mp4";
    s.streamType = "movie";
    s.categoryName = "Drama";
    s.iconUrl = "http://127.0.0.1:1/" + id + ".jpg";
    s.rating = "7.1";
    return s;
}

// An upload is an array with one row. A body that is no JSON gives an empty object, so a
// comparison fails instead of reading past the end.
QJsonObject parse(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.array().first().toObject();
}

// Keeps the order of the entries, which the tests rely on for newest first. An entry without an id
// adds an empty text and so still shows in the comparison.
QStringList idsIn(const QJsonArray &entries)
{
    QStringList out;
    for (const QJsonValue &v : entries)
        out << v.toObject().value("id").toString();
    return out;
}

} // namespace

// Two kinds of time run here. The upload delay and the age of a pulled snapshot follow m_clock and
// move just when a test calls advance(), while requests, their time-outs and the quit limit run in
// real time and are awaited with QTRY or test::wait().
class TestUserSync : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    std::unique_ptr<FakeBackend> m_backend;
    // Lent to the services as a plain pointer. It stays until the next init() replaces it, by
    // which time the test's local provider is gone.
    std::unique_ptr<ManualClock> m_clock;
    QStringList m_log;

    // Writes the file once per database directory and then returns the same path, so a further
    // start in one test would get the same device id.
    QString machineFile()
    {
        const QString path = m_data.path("machine-id");
        if (!QFile::exists(path)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write("0f2c9d7e1a2b4c3d8e9f00112233445a\n");
        }
        return path;
    }

    // A holder on the test database, started up against the fake backend.
    std::unique_ptr<AppProvider> start(const BackendClient &backend, SyncTimings timings = {},
                                       std::chrono::milliseconds wait = 4000ms)
    {
        // The identity source, timings and waits are set between here and _init(), because _init()
        // already derives the device id and pulls from the backend.
        auto p = m_data.holder({.backend = backend, .syncClock = m_clock.get()});
        p->identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machineFile()}});
        p->setSyncTimings(timings);
        // One value serves both waits. A test with a silent backend passes a short one, so that
        // start-up gives up quickly.
        p->loader()->setSyncWaits(wait, wait);
        test::wait(p->_init());
        return p;
    }

    std::unique_ptr<AppProvider> start() { return start(m_backend->client()); }

    // Counts whole lines that are equal, not prefixes. Lines with a varying part, such as a size
    // or an error text, are matched by pattern or by startsWith() instead.
    int logged(const QString &line) const { return int(m_log.count(line)); }

private slots:
    void init()
    {
        QVERIFY(m_data.open());
        m_backend = std::make_unique<FakeBackend>();
        m_clock = std::make_unique<ManualClock>();
        m_log.clear();
        // Set before a service exists, so the lines of start-up are caught as well. The sink is
        // shared by all services and captures this object, hence the reset in cleanup().
        UserSyncService::setLogSink([this](const QString &line) { m_log << line; });
        // The names matter later: a restored or toggled title that the catalogue knows is expected
        // to keep the name given here.
        test::wait(m_data.db()->saveStreams({movie("m1", "One"), movie("m2", "Two"), movie("m3", "Three")}));
    }

    void cleanup()
    {
        // Taken down before the list is walked, so nothing can be added to it meanwhile.
        UserSyncService::setLogSink({});
        // No line ever carries the backend key.
        for (const QString &line : std::as_const(m_log)) {
            QVERIFY2(line.startsWith("[UserSync] "), qPrintable(line));
            QVERIFY2(!line.contains(FakeBackend::kKey), qPrintable(line));
        }
        m_backend.reset();
        m_data.close();
    }

    // Three toggles within a minute: one upload, 120 seconds after the last.
    void burstUploadsOnceAfterTheLastChange()
    {
        // The stored settings alone schedule an upload at start when the backend has no row; the
        // toggles have to push that one back too, or it would go out early.
        auto p = start();
        QCOMPARE(p->macAddress(), kMac);
        QVERIFY(p->syncService());
        // The toggles fall at 0, 20 and 40 s and the clock then stands at 60 s. Adding 99 s gives
        // 159 s, which is 119 s after the last toggle, and one more second reaches the 120 s
        // delay.
        for (const QString id : {"m1", "m2", "m3"}) {
            test::wait(p->toggleFavorite(movie(id, id)));
            m_clock->advance(20s);
        }
        m_clock->advance(99s); // 119 s after the third toggle
        // Nothing pushed yet, nor on its way: an early upload would be among the requests
        // answered before a later one of the test's own.
        QVERIFY(!p->syncService()->isPushing());
        (void)test::requestsBefore(m_backend->server());
        QCOMPARE(m_backend->uploads().size(), 0);
        m_clock->advance(1s);
        // The timer fires on the hand-moved clock, but the request travels over a real socket and
        // needs real time.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->uploads().size(), 1, test::scaled(5000));
        // The backend records the upload before the client has read the answer; the log line and
        // the remembered text checked below need the push to be finished.
        QTRY_VERIFY_WITH_TIMEOUT(!p->syncService()->isPushing(), test::scaled(5000));

        // The snapshot's keys in their fixed order, favourites newest first.
        const QByteArray body = m_backend->uploads().first();
        const QString text = QString::fromUtf8(body);
        // The toggle passed "m3" as the name, yet the upload says "Three": the entry is built from
        // the catalogue's record. The fixed date can match because updated_at follows the
        // hand-moved clock.
        QVERIFY2(QRegularExpression(R"(^\[\{"mac":"0F:2C:9D:7E:1A:2B","data":\{"settings":\{"language":"ar",.*\},)"
                                    R"("favorites":\[\{"id":"m3","name":"Three","url":"[^"]*","streamType":"movie",)"
                                    R"("categoryName":"Drama","iconUrl":"[^"]*","rating":"7.1","isSeries":false\},.*\],)"
                                    R"("history":\[\]\},"updated_at":"2026-12-01T12:0[0-9]:[0-9.]+Z"\}\]$)")
                     .match(text)
                     .hasMatch(),
                 body.constData());
        const QJsonObject row = parse(body);
        QCOMPARE(idsIn(row["data"]["favorites"].toArray()), QStringList({"m3", "m2", "m1"}));
        QCOMPARE(logged("[UserSync] PUSH HTTP 201"), 1);
        QVERIFY(m_log.contains(QRegularExpression(R"(^\[UserSync\] PUSH \(favs=3 hist=0\) \d+\.\d KB$)")));
        // merge-duplicates turns the insert into an update when the device already has a row, so
        // repeated uploads keep one row for it.
        const FakeRequest request = m_backend->requests("user_data").last();
        QCOMPARE(request.header("Prefer"), QByteArray("resolution=merge-duplicates,return=minimal"));
        // The remembered text is a verbatim part of the body. It is what a later push is compared
        // with to decide whether to skip.
        QVERIFY(text.contains(*p->syncService()->lastPushedJson()));
    }

    // Going to the background uploads at once and cancels the pending upload; the same data is
    // not sent twice.
    void pauseUploadsAtOnceThenSkipsTheSame()
    {
        auto p = start();
        test::wait(p->toggleFavorite(movie("m1", "One")));
        QVERIFY(p->syncService()->hasScheduledPush());
        p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::paused);
        // Checked without returning to the event loop, so the timer has to be cancelled within the
        // state change itself.
        QVERIFY(!p->syncService()->hasScheduledPush());
        QTRY_COMPARE(m_backend->uploads().size(), 1);
        QTRY_VERIFY(!p->syncService()->isPushing());

        // Nothing changed since the upload, so this push ends without a request and leaves its
        // line in the log.
        test::wait(p->syncService()->pushNow());
        QCOMPARE(m_backend->uploads().size(), 1);
        QCOMPARE(logged("[UserSync] PUSH skipped (no change)"), 1);
        // Neither the cancelled upload nor the skipped one leaves a timer behind.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    // A change made while an upload runs, then quitting: the quit waits for the running upload
    // and sends the newer data.
    void quitSendsTheChangeMadeDuringAnUpload()
    {
        auto p = start();
        // Set after start-up, so the pull is not slowed. The 1.5 s keep the first upload open
        // while the second title is toggled.
        m_backend->delay("user_data", 1500ms);
        test::wait(p->toggleFavorite(movie("m1", "One")));
        p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::paused);
        // If the upload were not running yet, the next toggle would be part of it and the test
        // would prove nothing.
        QVERIFY(p->syncService()->isPushing());
        test::wait(p->toggleFavorite(movie("m2", "Two")));
        p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::detached); // dropped: one runs
        // Leaves room for the rest of the delayed upload and for the one that follows it.
        p->setQuitUploadLimit(6s);
        test::wait(p->dispose());
        // One upload from the pause and one from the quit; the detached state added none of its
        // own.
        QCOMPARE(m_backend->uploads().size(), 2);
        QCOMPARE(idsIn((*m_backend->userData(kMac))["favorites"].toArray()), QStringList({"m2", "m1"}));
    }

    // A backend that does not answer does not hold the quit beyond its limit.
    void quitIsBounded()
    {
        auto p = start();
        m_backend->fail("user_data", FakeResponse{.silent = true});
        test::wait(p->toggleFavorite(movie("m1", "One")));
        // The 500 ms are the limit under test; the 5 s below just bound the test if dispose()
        // hangs.
        p->setQuitUploadLimit(500ms);
        test::wait(p->dispose(), 5s);
    }

    // The expected line is a prefix, because the text after "error: " can vary. The 401 comes from
    // the fake backend's own check of a wrong key, while the other two answers are set by hand.
    void rejectedUploadsSendAgain_data()
    {
        QTest::addColumn<QString>("failure"); // "key": signed with a wrong key
        QTest::addColumn<QString>("line");
        QTest::newRow("401") << "key"
                             << "[UserSync] PUSH HTTP 401";
        QTest::newRow("500") << "500"
                             << "[UserSync] PUSH HTTP 500";
        QTest::newRow("time-out") << "silent"
                                  << "[UserSync] PUSH error: ";
    }

    void rejectedUploadsSendAgain()
    {
        QFETCH(QString, failure);
        QFETCH(QString, line);
        auto p = start(m_backend->client(), SyncTimings{.pushTimeout = 500ms});
        // This accepted push gives a known remembered text, against which the failed one is
        // measured.
        test::wait(p->syncService()->pushNow());
        QCOMPARE(m_backend->uploads().size(), 1);
        const std::optional<QString> sent = p->syncService()->lastPushedJson();
        QVERIFY(sent);

        // Changes the data, as an unchanged snapshot would be skipped before it reached the
        // failure. The clock stands still, so the upload this schedules does not interfere.
        test::wait(p->toggleFavorite(movie("m1", "One")));
        if (failure == "key") {
            // The same device signed with a wrong key.
            UserSyncService other(kMac, m_data.db(), m_backend->client("wrong"), m_clock.get());
            test::wait(other.pushNow());
            // The second service starts with no memory of a push; still having none shows that a
            // refused upload is not remembered as sent.
            QVERIFY(!other.lastPushedJson());
        } else {
            m_backend->fail("user_data", failure == "500" ? FakeResponse::status(500, "{}") : FakeResponse{.silent = true});
            test::wait(p->syncService()->pushNow());
            // If the refused text were kept as the last one sent, the next push would find no
            // change and the favourite would never go out.
            QCOMPARE(p->syncService()->lastPushedJson(), sent);
            // Clears the failure, so the last push meets a working backend.
            m_backend->fail("user_data", std::nullopt);
        }
        QVERIFY2(std::any_of(m_log.begin(), m_log.end(), [&](const QString &l) { return l.startsWith(line); }),
                 qPrintable(m_log.join('\n')));
        // The refused request is not counted among the uploads, so the number stays at the first
        // one.
        QCOMPARE(m_backend->uploads().size(), 1);

        // The failed data goes out with the next push.
        test::wait(p->syncService()->pushNow());
        QCOMPARE(m_backend->uploads().size(), 2);
        QCOMPARE(idsIn((*m_backend->userData(kMac))["favorites"].toArray()), QStringList({"m1"}));
    }

    // A new installation on the same machine gets its settings, favourites (even of titles the
    // catalogue lacks) and history back from the backend.
    void newInstallationRestoresTheUsersData()
    {
        const QJsonObject entry{{"name", "Lost Film"}, {"url", "http://127.0.0.1:1/x.mp4"}, {"streamType", "movie"}, {"categoryName", "Old"}, {"iconUrl", ""}, {"rating", "5"}};
        // Takes the object by value, so the shared entry stays as it is and each use gets its own
        // copy with the extra fields on top.
        auto with = [&](QJsonObject o, const QJsonObject &extra) {
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        // The favourites cover the forms an entry can have: isSeries as 1 and true count as a
        // series and the text "1" does not, an empty id and a plain text are skipped, and a bare
        // id is enough for m1 because the catalogue knows it.
        m_backend->setUserData(kMac, QJsonObject{
                                         {"settings", QJsonObject{{"language", "en"}, {"layoutMode", "list"}, {"subtitleSize", 40}}},
                                         {"favorites", QJsonArray{with(entry, {{"id", "s1"}, {"isSeries", 1}}),
                                                                  with(entry, {{"id", "s2"}, {"isSeries", true}}),
                                                                  with(entry, {{"id", "s3"}, {"isSeries", "1"}}),
                                                                  with(entry, {{"id", ""}}), QJsonValue("not an entry"),
                                                                  QJsonObject{{"id", "m1"}}}},
                                         {"history", QJsonArray{with(entry, {{"id", "h1"}, {"position", 12.9}, {"duration", 100.7}}),
                                                                QJsonObject{{"id", "h2"}, {"position", QJsonValue::Null}}}},
                                     });
        auto p = start();

        QCOMPARE(p->settings().language, QString("en"));
        QCOMPARE(p->settings().layoutMode, QString("list"));
        QCOMPARE(p->settings().subtitleSize, 40.0);
        // Read back from the database, since a restore held in memory alone would be lost at the
        // next start.
        QCOMPARE(test::wait(m_data.db()->loadSettings()).language, QString("en"));

        const StreamList favorites = test::wait(m_data.db()->getFavorites());
        // The order is the backend's own, not one made by the time of restoring.
        QCOMPARE(test::idsOf(favorites), QStringList({"s1", "s2", "s3", "m1"}));
        QCOMPARE(favorites[0].name, QString("Lost Film"));
        QCOMPARE(favorites[0].isSeries, true);
        QCOMPARE(favorites[1].isSeries, true);
        QCOMPARE(favorites[2].isSeries, false);
        // A title the catalogue has keeps its own record.
        QCOMPARE(favorites[3].name, QString("One"));
        // The list the holder shows must be reloaded after the pull, not just the table behind it.
        QCOMPARE(test::idsOf(p->favorites()->rows()), test::idsOf(favorites));

        const StreamList history = test::wait(m_data.db()->getHistory());
        QCOMPARE(test::idsOf(history), QStringList({"h1", "h2"}));
        // Fractions are cut off, not rounded: 12.9 becomes 12 and 100.7 becomes 100.
        QCOMPARE(history[0].lastPosition, qint64(12));
        QCOMPARE(history[0].totalDuration, qint64(100));
        // h2 has no name and the catalogue does not know it, so it gets placeholder texts. Its
        // null position is accepted, unlike the text position in badHistoryStopsOnlyThePull().
        QCOMPARE(history[1].name, QString("Unknown"));
        QCOMPARE(history[1].categoryName, QString("عام"));
        QCOMPARE(logged("[UserSync]   history applied id=h1 pos=12 dur=100"), 1);
        // Four of the six favourites count; the empty id and the plain text are left out.
        QCOMPARE(logged("[UserSync] pullAll: applied favs=4, history=2"), 1);
        // One download served both questions of the start.
        QCOMPARE(m_backend->requests("user_data").size(), 1);

        // What was just restored is not sent back.
        test::wait(p->syncService()->pushNow());
        QCOMPARE(m_backend->uploads().size(), 0);
        QCOMPARE(logged("[UserSync] PUSH skipped (no change)"), 1);
    }

    // A position that is no number stops the pull there; start-up goes on.
    void badHistoryStopsOnlyThePull()
    {
        // m1 is in the catalogue, so nothing but the text "12" in place of a number can stop the
        // entry. The favourites are applied before the history, which is why m2 is there although
        // the pull broke off.
        m_backend->setUserData(kMac, QJsonObject{
                                         {"favorites", QJsonArray{QJsonObject{{"id", "m2"}}}},
                                         {"history", QJsonArray{QJsonObject{{"id", "m1"}, {"position", "12"}}}},
                                     });
        auto p = start();
        QVERIFY(p->isInitialized());
        QCOMPARE(test::idsOf(test::wait(m_data.db()->getFavorites())), QStringList({"m2"}));
        QVERIFY(test::wait(m_data.db()->getHistory()).isEmpty());
    }

    // In the first five rows the backend has answered without usable settings, and the stored ones
    // are scheduled for upload. In the time-out row no answer has come when start-up stops
    // waiting, and nothing is scheduled.
    void startWithoutBackendData_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("uploadsSettings"); // an absent answer hands the stored settings up

        QTest::newRow("no row") << "" << true;
        QTest::newRow("401") << "401" << true;
        QTest::newRow("500") << "500" << true;
        QTest::newRow("not JSON") << "html" << true;
        QTest::newRow("data not an object") << "data" << true;
        QTest::newRow("time-out") << "silent" << false;
    }

    void startWithoutBackendData()
    {
        QFETCH(QString, failure);
        QFETCH(bool, uploadsSettings);
        // The "no row" case matches none of these branches: the backend works normally and has no
        // data for the device.
        if (failure == "401")
            m_backend->fail("user_data", FakeResponse::status(401, R"({"message":"Invalid API key"})"));
        else if (failure == "500")
            m_backend->fail("user_data", FakeResponse::status(500, "{}"));
        else if (failure == "html")
            m_backend->fail("user_data", FakeResponse::ok("<html>busy</html>", "text/html"));
        else if (failure == "data")
            m_backend->fail("user_data", FakeResponse::json(R"([{"data":"text"}])"));
        else if (failure == "silent")
            m_backend->fail("user_data", FakeResponse{.silent = true});
        // Saved before the start, and different from the "ar" that an untouched database uploads,
        // so a fall back to the defaults would be noticed.
        test::wait(m_data.db()->saveSetting("language", "en"));

        // Only the silent backend runs into start-up's wait: the others answer, however busy
        // the machine, well within the usual one.
        auto p = start(m_backend->client(), SyncTimings{.pullTimeout = 2s}, failure == "silent" ? 300ms : 4000ms);
        QVERIFY(p->isInitialized());
        QVERIFY(p->isReady());
        QCOMPARE(p->settings().language, QString("en"));
        QCOMPARE(p->syncService()->hasScheduledPush(), uploadsSettings);
        if (uploadsSettings) {
            // The snapshot is a list of key and value pairs, so the stored language is looked up
            // as a whole pair.
            const auto &snapshot = p->syncService()->settingsSnapshot();
            QVERIFY(std::find(snapshot.begin(), snapshot.end(), std::pair<QString, QString>("language", "en"))
                    != snapshot.end());
        }
    }

    // Without a configured backend nothing is asked and nothing waits.
    void noBackendNoRequests()
    {
        // Here the address is present and the key is empty, which also counts as not configured.
        auto p = start(BackendClient(m_backend->base(), QString()));
        QVERIFY(p->isReady());
        test::wait(p->toggleFavorite(movie("m1", "One")));
        p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::paused);
        // Well past the 120 s delay, so an upload scheduled by the toggle would have gone out by
        // now.
        m_clock->advance(300s);
        test::wait(p->dispose());
        QVERIFY(test::requestsBefore(m_backend->server()).isEmpty());
        QVERIFY(m_log.isEmpty());
    }

    // The pulled snapshot serves again for 30 whole seconds.
    void pulledSnapshotIsCachedForThirtySeconds()
    {
        m_backend->setUserData(kMac, QJsonObject{{"settings", QJsonObject{{"language", "en"}}}});
        // Built directly, without a provider, so no pull from start-up is counted or fills the
        // cache.
        UserSyncService sync(kMac, m_data.db(), m_backend->client(), m_clock.get());
        QVERIFY(test::wait(sync.pullSettings()));
        // At 29.999 s the snapshot still serves, and pullAll() uses the one that pullSettings()
        // fetched. One millisecond more makes it 30 s old, and the next call downloads again.
        m_clock->advance(29'999ms);
        test::wait(sync.pullAll());
        QCOMPARE(m_backend->requests("user_data").size(), 1);
        m_clock->advance(1ms);
        const auto settings = test::wait(sync.pullSettings());
        QCOMPARE(m_backend->requests("user_data").size(), 2);
        QCOMPARE(settings->value("language"), QString("en"));
        // The line is written for a real download, so three calls leave two of them.
        QCOMPARE(logged("[UserSync] PULL " + m_backend->base() + "/rest/v1/user_data?mac=eq." + kMac + "&select=data"), 2);
        // The request carries the common headers.
        const FakeRequest r = m_backend->requests("user_data").first();
        QCOMPARE(r.header("apikey"), FakeBackend::kKey.toUtf8());
        QCOMPARE(r.header("Authorization"), "Bearer " + FakeBackend::kKey.toUtf8());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }

    // Stopping playback saves the place and uploads at once; a finished title leaves the
    // history and schedules an upload.
    void playbackHistoryIsUploaded()
    {
        // Declared before the provider, which holds a pointer to it, so it is destroyed after the
        // provider.
        FakeEngine engine;
        AppProvider p(AppProvider::Services{.database = m_data.db(), .engine = &engine, .backend = m_backend->client(), .syncClock = m_clock.get()},
                      false);
        p.identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machineFile()}});
        test::wait(p._init());
        // Passes the 120 s delay. With this first upload out of the way, the counts below belong
        // to playback alone.
        m_clock->advance(200s); // the settings upload start-up scheduled
        QTRY_COMPARE(m_backend->uploads().size(), 1);
        QTRY_VERIFY(!p.syncService()->isPushing());

        test::wait(p.playStream(movie("m1", "One")));
        engine.setDuration(600);
        engine.setPosition(70.6);
        test::wait(p.stopPlayback());
        // The clock has not moved since the last upload, so this one can only be the immediate
        // push of stopPlayback().
        QTRY_COMPARE(m_backend->uploads().size(), 2);
        const QJsonArray history = (*m_backend->userData(kMac))["history"].toArray();
        QCOMPARE(idsIn(history), QStringList({"m1"}));
        // The position 70.6 is stored as whole seconds, cut to 70.
        QCOMPARE(history.first()["position"].toInt(), 70);
        QCOMPARE(history.first()["duration"].toInt(), 600);
        // A push asked for while another runs is dropped, so the steps of this test start from an
        // idle service.
        QTRY_VERIFY(!p.syncService()->isPushing());

        test::wait(p.playStream(movie("m1", "One")));
        engine.finish(true);
        // The title leaves the history after finish() has returned, so the check has to poll.
        QTRY_VERIFY(p.history()->rows().isEmpty());
        QVERIFY(p.syncService()->hasScheduledPush());
        // A finished title is not pushed at once as a stopped one is; its upload waits the full
        // delay.
        m_clock->advance(120s);
        QTRY_COMPARE(m_backend->uploads().size(), 3);
        QTRY_VERIFY((*m_backend->userData(kMac))["history"].toArray().isEmpty());
        QTRY_VERIFY(!p.syncService()->isPushing());

        // Clearing the history from the settings is uploaded too (else a restore brings it back).
        test::wait(p.playStream(movie("m2", "Two")));
        engine.setPosition(90);
        test::wait(p.stopPlayback());
        QTRY_COMPARE(m_backend->uploads().size(), 4);
        QCOMPARE(idsIn((*m_backend->userData(kMac))["history"].toArray()), QStringList({"m2"}));
        QTRY_VERIFY(!p.syncService()->isPushing());
        // Clears the history of one type. m2 is a movie and the only entry left, so the whole list
        // ends up empty.
        test::wait(p.clearHistory(QStringLiteral("movie")));
        QVERIFY(p.history()->rows().isEmpty());
        QVERIFY(p.syncService()->hasScheduledPush());
        m_clock->advance(120s);
        QTRY_COMPARE(m_backend->uploads().size(), 5);
        QVERIFY((*m_backend->userData(kMac))["history"].toArray().isEmpty());
        // Awaited while the engine, the backend and the database still exist, as closing may
        // upload once more.
        test::wait(p.dispose());
    }
};

// The event loop of a QCoreApplication is enough here, since the player is a fake and no window is
// opened.
QTEST_GUILESS_MAIN(TestUserSync)
#include "test_user_sync.moc"
