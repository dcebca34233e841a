// The playback session's rules on a scripted engine with short waits: what is opened, resumed,
// saved, chosen, retried and stopped. The real engine's own paths are in tests/player.
#include "database_service.h"
#include "playback_session.h"

#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_engine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The address is built from the type and the id, so entry("1", "live") ends in /live/1.ts. Tests
// that compare opened addresses rely on this shape and on the .ts ending, which is what the live
// format setting replaces.
StreamModel entry(const QString &id, const QString &type)
{
    StreamModel s;
    s.id = id;
    s.name = QStringLiteral("Entry ") + id;
    s.url = QStringLiteral("http://127.0.0.1:9/") + type + QStringLiteral("/") + id + QStringLiteral(".ts");
    s.streamType = type;
    s.categoryName = QStringLiteral("Tests");
    return s;
}

// The keys mirror what the session reads from the engine's track list. Width and height stay 0 for
// subtitles and for a video whose size is not known, so such a video ranks below any sized one.
QVariantMap track(const QString &type, int id, const QString &lang, int w = 0, int h = 0)
{
    return {{"type", type}, {"id", id}, {"lang", lang}, {"title", QString()}, {"width", w}, {"height", h}};
}

// Short, distinct waits. Their order is what the checks below rely on: the resume seek comes
// before the automatic track choice, which comes long before the first progress save.
PlaybackTimings fastTimings()
{
    PlaybackTimings t;
    t.retryAfterEnd = 10ms;
    t.retryAfterError = 20ms;
    t.resumeDelay = 5ms;
    // This must stay below resumeNotice (40 ms against 60 ms). Several tests take the clearing of
    // the notice as proof that the track choice's moment has passed, and would check too early if
    // the two were swapped.
    t.trackChoice = 40ms;
    t.resumeNotice = 60ms;
    t.durationWait = 200ms;
    // An hour is far beyond any test's run, so a stored position that a test reads back comes from
    // starting or stopping playback and not from the periodic save.
    t.progressInterval = 1h;
    return t;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row gets
// a new engine, history model and session. Tests drive the session through its public calls, play
// the engine's part through FakeEngine, and then compare what the engine recorded with the history
// model and the database.
class TestPlaybackSession : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    // The session is handed plain pointers to the engine and the history model, so both have to
    // outlive it. Declaring it last also makes it the first to be destroyed.
    std::unique_ptr<FakeEngine> m_engine;
    std::unique_ptr<StreamListModel> m_history;
    std::unique_ptr<PlaybackSession> m_session;

    // Tests that need other settings call this again after init(). The old session is destroyed by
    // the assignment, so signal spies and connections must be made after this call or they would
    // watch an object that is gone.
    void make(PlaybackTimings timings = fastTimings(), AppSettings settings = {})
    {
        m_session = std::make_unique<PlaybackSession>(m_data.db(), m_engine.get(), m_history.get(), timings);
        m_session->setSettings(settings);
    }

    // Looks at the rows of the in-memory model, not at the database, so it shows at once what the
    // session did to the list.
    bool inHistory(const QString &id) const
    {
        const auto &rows = m_history->rows();
        return std::any_of(rows.begin(), rows.end(), [&](const StreamModel &s) { return s.id == id; });
    }

    // Reads the row back from the database and blocks until the query has finished, unlike
    // inHistory().
    QVariantMap stored(const QString &id) { return test::wait(m_data.db()->getWatchProgress(id)); }

    // A saved place of 50 s out of 100, so that playing `id` resumes: the resume notice is set
    // and cleared after the automatic track choice's moment (see fastTimings()).
    void arrangeResume(const QString &id)
    {
        test::wait(m_data.db()->saveStream(entry(id, "movie")));
        test::wait(m_data.db()->updateWatchProgress(id, 50, 100));
        // With the duration known before playback starts, the resume seek has nothing to wait for.
        // resumeWaitsForTheDuration() leaves this out on purpose.
        m_engine->setDuration(100);
    }

private slots:
    void init()
    {
        QVERIFY(m_data.open());
        m_engine = std::make_unique<FakeEngine>();
        m_history = std::make_unique<StreamListModel>();
        make();
    }

    void cleanup()
    {
        // The session goes first because it still points to the engine, the history model and the
        // database. The database is closed last, when nothing uses it any more.
        m_session.reset();
        m_engine.reset();
        m_history.reset();
        m_data.close();
    }

    void liveAddressFollowsTheFormatSetting_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("opened");
        QTest::newRow("live as HLS") << "live"
                                     << "m3u8"
                                     << "http://127.0.0.1:9/live/1.m3u8";
        QTest::newRow("live kept") << "live"
                                   << "auto"
                                   << "http://127.0.0.1:9/live/1.ts";
        // The movie row asks for m3u8 as well, so it would fail if the rewrite looked at the
        // setting alone and not at the type.
        QTest::newRow("movie never rewritten") << "movie"
                                               << "m3u8"
                                               << "http://127.0.0.1:9/movie/1.ts";
    }

    void liveAddressFollowsTheFormatSetting()
    {
        QFETCH(QString, type);
        QFETCH(QString, format);
        AppSettings settings;
        settings.liveStreamFormat = format;
        settings.defaultVolume = 0.4;
        make(fastTimings(), settings);
        QFETCH(QString, opened);
        test::wait(m_session->playStream(entry("1", type)));
        // Comparing the whole list also proves that there was exactly one open.
        QCOMPARE(m_engine->opened, QStringList{opened});
        // The setting is a fraction and the engine takes a percentage: 0.4 becomes 40.
        QCOMPARE(m_engine->volume, 40.0);
        QCOMPARE(m_session->currentStream()->id, QString("1"));
        QVERIFY(inHistory("1"));
    }

    // A place resumes when it is more than 10 s in and below 95 % of the duration. The rows sit on
    // both sides of each limit: 10 and 11 s, then 94 and 95 s out of 100. The last row has a place
    // that would resume, so the setting alone decides.
    void resume_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("resumeSetting");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("10 s is not enough") << qint64(10) << qint64(100) << true << false;
        QTest::newRow("11 s resumes") << qint64(11) << qint64(100) << true << true;
        QTest::newRow("exactly 95 % starts over") << qint64(95) << qint64(100) << true << false;
        QTest::newRow("just below 95 % resumes") << qint64(94) << qint64(100) << true << true;
        QTest::newRow("resume off") << qint64(50) << qint64(100) << false << false;
    }

    void resume()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, resumeSetting);
        QFETCH(bool, seeks);
        test::wait(m_data.db()->saveStream(entry("m", "movie")));
        test::wait(m_data.db()->updateWatchProgress("m", position, duration));
        AppSettings settings;
        settings.resumePlayback = resumeSetting;
        make(fastTimings(), settings);
        m_engine->setDuration(double(duration));
        // Two videos give the automatic choice something to pick, here the second, whose size is
        // known. That single recorded choice is the clock for the rows without a seek, where no
        // other event could be waited for.
        m_engine->setTracks({track("video", 1, ""), track("video", 2, "", 640, 360)});

        QList<int> notices;
        connect(m_session.get(), &PlaybackSession::resumePositionChanged, m_session.get(),
                [&] { notices << m_session->resumePosition(); });
        test::wait(m_session->playStream(entry("m", "movie")));
        // The automatic track choice comes after the resume seek would have.
        QTRY_COMPARE(m_engine->trackSets.size(), 1);
        // The full list is compared, so a second seek would fail the test as well as a missing
        // one. For 11 s the list is just 11.
        QCOMPARE(m_engine->seeks, seeks ? QList<double>{double(position)} : QList<double>{});
        if (seeks)
            QTRY_COMPARE(notices, (QList<int>{int(position), 0})); // shown, then gone
        if (!resumeSetting) {
            // The row is written at once, from the start.
            QCOMPARE(stored("m").value("position").toLongLong(), qint64(0));
            // The row held 50 and 100 before playback, so the zeros can only come from the start
            // of this one.
            QCOMPARE(stored("m").value("duration").toLongLong(), qint64(0));
        }
    }

    // The fake engine is given no duration before playback here. The seek to 40 may follow only
    // once the duration arrives, since the 95 % limit cannot be worked out without it.
    void resumeWaitsForTheDuration()
    {
        test::wait(m_data.db()->saveStream(entry("m", "movie")));
        test::wait(m_data.db()->updateWatchProgress("m", 40, 100));
        test::wait(m_session->playStream(entry("m", "movie")));
        QVERIFY(m_engine->seeks.isEmpty()); // the duration is still unknown
        m_engine->setDuration(100);
        QTRY_COMPARE(m_engine->seeks, QList<double>{40});
    }

    void automaticTracks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariantList>("tracks");
        QTest::addColumn<QVariantList>("chosen"); // "type:id"
        // The larger video and the Arabic subtitle both come second, so picking the first track of
        // a type would not pass the Arabic row. The interface languages "ar" and "en" have to
        // match the track codes "ara" and "eng".
        const QVariantList tracks{track("video", 1, "", 640, 360), track("video", 2, "", 1920, 1080),
                                  track("sub", 3, "eng"), track("sub", 4, "ara")};
        QTest::newRow("Arabic interface") << "ar" << tracks << QVariantList{"video:2", "sub:4"};
        QTest::newRow("English interface") << "en" << tracks << QVariantList{"video:2", "sub:3"};
        // With a single video there is nothing to choose between, and a Turkish subtitle suits no
        // Arabic interface, so no track is set at all.
        QTest::newRow("one video, no wanted subtitle")
            << "ar" << QVariantList{track("video", 1, ""), track("sub", 2, "tur")} << QVariantList{};
    }

    void automaticTracks()
    {
        QFETCH(QString, language);
        QFETCH(QVariantList, tracks);
        QFETCH(QVariantList, chosen);
        AppSettings settings;
        settings.language = language;
        make(fastTimings(), settings);
        // A resumed movie raises the notice twice, which serves as the clock. The track list
        // cannot do that here, because the last data row expects no choice.
        arrangeResume("m");
        m_engine->setTracks(tracks);
        QSignalSpy opened(m_session.get(), &PlaybackSession::opened);
        QSignalSpy notice(m_session.get(), &PlaybackSession::resumePositionChanged);
        test::wait(m_session->playStream(entry("m", "movie")));
        QCOMPARE(opened.count(), 1);
        QTRY_COMPARE(notice.count(), 2); // set and cleared: past the choice's moment
        // Each recorded choice becomes "type:id", such as "video:2". The order counts too: the
        // video is set before the subtitle.
        QVariantList seen;
        for (const auto &[type, id] : std::as_const(m_engine->trackSets))
            seen << type + ':' + id.toString();
        QCOMPARE(seen, chosen);
    }

    void aChoiceBeforeTheAutomaticOneStands()
    {
        arrangeResume("m");
        m_engine->setTracks({track("video", 1, "", 640, 360), track("video", 2, "", 1920, 1080)});
        QSignalSpy notice(m_session.get(), &PlaybackSession::resumePositionChanged);
        test::wait(m_session->playStream(entry("m", "movie")));
        // This call is recorded in trackSets like any other. It has to come before the 40 ms of
        // trackChoice are over. An automatic choice would add a second record, with the larger
        // video's id 2.
        m_engine->setTrack("video", 1); // the user, in the track menu
        QTRY_COMPARE(notice.count(), 2);
        QCOMPARE(m_engine->trackSets.size(), 1);
        QCOMPARE(m_engine->trackSets.first().second, QVariant(1));
    }

    void stopSavesOrClearsThePlace_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("kept");
        QTest::newRow("below 95 % keeps the place") << 60.0 << true;
        QTest::newRow("95 % or more counts as watched") << 95.0 << false;
    }

    // At 60 s of 100 the stop stores 60 and the entry stays in the history. At 95 s it reaches the
    // limit and the entry is removed, so there is no place to compare.
    void stopSavesOrClearsThePlace()
    {
        QFETCH(double, position);
        QFETCH(bool, kept);
        test::wait(m_session->playStream(entry("m", "movie")));
        QVERIFY(inHistory("m"));
        m_engine->setDuration(100);
        m_engine->setPosition(position);
        // Created after playback has started, so the one signal counted is the clearing of the
        // current stream.
        QSignalSpy cleared(m_session.get(), &PlaybackSession::currentStreamChanged);
        test::wait(m_session->stopPlayback());
        QCOMPARE(m_engine->stops, 1);
        QVERIFY(!m_session->currentStream());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(inHistory("m"), kept);
        if (kept)
            QCOMPARE(stored("m").value("position").toLongLong(), qint64(position));
    }

    void aMovieWatchedToItsEndLeavesTheHistory()
    {
        test::wait(m_session->playStream(entry("m", "movie")));
        QVERIFY(inHistory("m"));
        m_engine->finish(false); // stopped, not ended: nothing changes
        QVERIFY(inHistory("m"));
        m_engine->finish(true);
        QVERIFY(!inHistory("m"));
        // The model loses the row within finish(), but the database follows later. The macro
        // repeats the whole expression, so every try runs a new query.
        QTRY_VERIFY(test::wait(m_data.db()->getHistory()).isEmpty());
    }

    void liveReconnects()
    {
        test::wait(m_session->playStream(entry("1", "live")));
        // Made after the first open, so it counts the messages of the reconnection alone.
        QSignalSpy messages(m_session.get(), &PlaybackSession::errorMessageChanged);
        m_engine->finish(true); // the server closed the stream
        QTRY_COMPARE(m_engine->opened.size(), 2);
        QTRY_VERIFY(!m_session->errorMessage());
        // A successful reconnection gives the full number of attempts back to the next failure.
        QCOMPARE(m_session->retryCount(), 0);
        QVERIFY(messages.count() >= 2); // "reconnecting", then cleared
    }

    // An error the stream survives (no sound device, one damaged packet) is shown and, once the
    // retry's moment comes and the file still plays, cleared: no second connection. A fatal one
    // later still reconnects.
    void anErrorTheStreamSurvivesKeepsItsConnection()
    {
        test::wait(m_session->playStream(entry("1", "live")));
        // Every message is recorded in order, so a "reconnecting" text between the error and the
        // empty one would make the comparison fail.
        QStringList seen;
        connect(m_session.get(), &PlaybackSession::errorMessageChanged, m_session.get(),
                [&] { seen << m_session->errorMessageText(); });
        m_engine->warn("Could not open/initialize audio device -> no sound.");
        QTRY_COMPARE(seen, QStringList({"خطأ في التشغيل: Could not open/initialize audio device -> no sound.", ""}));
        QCOMPARE(m_engine->opened.size(), 1);
        QCOMPARE(m_session->retryCount(), 0);

        m_engine->fail("connection lost");
        QTRY_COMPARE(m_engine->opened.size(), 2);
        QTRY_VERIFY(!m_session->errorMessage());
    }

    // Each open sends the entry's own header fields; the user agent set on the playlist fills in
    // where the entry names none; a reconnection and the archive send the same fields.
    void headerFieldsGoWithEveryOpen()
    {
        ServerProfile server;
        server.id = "p";
        server.userAgent = "Set/1";
        m_session->setServer(server);

        StreamModel own = entry("1", "live");
        own.httpHeaders = "User-Agent: Own/2\nReferer: http://r.test/";
        StreamModel bare = entry("2", "live");
        // This entry names a cookie but no user agent, so the playlist's "Set/1" is put in front
        // of it. The first entry names its own agent and must go out unchanged.
        bare.httpHeaders = "Cookie: sid=1";
        test::wait(m_session->playStream(own));
        test::wait(m_session->playStream(bare));
        m_engine->finish(true);
        // The reconnection has to happen before the archive is played, otherwise the third and
        // fourth header records would not be the ones compared below.
        QTRY_COMPARE(m_engine->opened.size(), 3);
        test::wait(m_session->playArchive(own, "http://127.0.0.1:9/archive/1.ts", 100, 200, "Past"));
        QCOMPARE(m_engine->openedHeaders,
                 QStringList({"User-Agent: Own/2\nReferer: http://r.test/", "User-Agent: Set/1\nCookie: sid=1",
                              "User-Agent: Set/1\nCookie: sid=1", "User-Agent: Own/2\nReferer: http://r.test/"}));

        // Without a user agent of the playlist's own, an entry goes as the playlist gave it.
        server.userAgent.clear();
        m_session->setServer(server);
        test::wait(m_session->playStream(bare));
        QCOMPARE(m_engine->openedHeaders.last(), QString("Cookie: sid=1"));
    }

    void liveGivesUpAfterFiveFailedOpens()
    {
        test::wait(m_session->playStream(entry("1", "live")));
        // Set after the first open, which therefore succeeds. Every reconnection from here on
        // fails and leads to the next attempt.
        m_engine->opens = false;
        QStringList seen;
        connect(m_session.get(), &PlaybackSession::errorMessageChanged, m_session.get(),
                [&] { seen << m_session->errorMessageText(); });
        m_engine->fail("connection lost");
        // Waiting for the fifth attempt comes first, because a count of 0 alone would not tell
        // giving up from not having begun.
        QTRY_VERIFY(seen.contains("إعادة الاتصال... (5/5)"));
        // After the fifth failed open the sixth error only resets the count.
        QTRY_COMPARE(m_session->retryCount(), 0);
        // The fake engine records failed opens too: one that worked and five that did not.
        QCOMPARE(m_engine->opened.size(), 1 + 5);
        QVERIFY(seen.contains("خطأ في التشغيل: connection lost"));
    }

    void aNewerEntryReplacesASlowOpen()
    {
        m_engine->openDelay = 50ms;
        // Not waited for, so the second entry is requested while this open is still in its 50 ms
        // delay.
        auto first = m_session->playStream(entry("a", "movie"));
        test::wait(m_session->playStream(entry("b", "live")));
        // The replaced call is run to its end before the checks, so any step it still took would
        // show in them.
        test::wait(std::move(first));
        QCOMPARE(m_session->currentStream()->id, QString("b"));
        QCOMPARE(m_engine->opened.last(), entry("b", "live").url);
        QVERIFY(!inHistory("a")); // the replaced entry's later steps did nothing
        QVERIFY(inHistory("b"));
    }

    void aReplacedMovieIsNotResumed()
    {
        arrangeResume("a");
        test::wait(m_data.db()->saveStream(entry("b", "movie")));
        // The places differ, 50 for a and 30 for b, so the seek's value tells whose place was
        // used.
        test::wait(m_data.db()->updateWatchProgress("b", 30, 100));
        m_engine->openDelay = 30ms;
        auto first = m_session->playStream(entry("a", "movie"));
        // Either entry's notice would be counted, so a resume of a would push the count past two
        // or leave its own seek in the list.
        QSignalSpy notice(m_session.get(), &PlaybackSession::resumePositionChanged);
        test::wait(m_session->playStream(entry("b", "movie")));
        test::wait(std::move(first));
        QTRY_COMPARE(notice.count(), 2);              // b's notice, set and cleared
        QCOMPARE(m_engine->seeks, QList<double>{30}); // nothing of a's place
    }

    // The first call comes with nothing playing and must leave the engine alone; the second comes
    // during playback and must pause it.
    void backgroundPausesOnlyWhatPlays()
    {
        m_session->pauseInBackground();
        QVERIFY(!m_engine->paused);
        test::wait(m_session->playStream(entry("1", "live")));
        m_session->pauseInBackground();
        QVERIFY(m_engine->paused);
    }

    void nextEpisode()
    {
        ServerProfile server;
        server.host = "http://h:8080";
        server.username = "u";
        server.password = "p";
        m_session->setServer(server);
        const QVariantList episodes{QVariantMap{{"id", "11"}, {"title", "One"}},
                                    QVariantMap{{"id", "12"}, {"title", "Two"}, {"container_extension", "mkv"}}};
        // Index 0 marks the first episode as the current one, so the next is "Two". Its address is
        // put together from the server's host, name and password, the episode's id and its
        // container extension, ending in /series/u/p/12.mkv.
        m_session->setEpisodeList(episodes, 0, "Show", "icon.png", "Drama");
        test::wait(m_session->playNextEpisode());
        QCOMPARE(m_session->episodeIndex(), 1);
        // The stream's id carries a prefix, so it differs from the bare episode id used in the
        // address.
        QCOMPARE(m_session->currentStream()->id, QString("episode_12"));
        QCOMPARE(m_session->currentStream()->name, QString("Show - Two"));
        QCOMPARE(m_engine->opened, QStringList{"http://h:8080/series/u/p/12.mkv"});
        test::wait(m_session->playNextEpisode()); // the last one: nothing follows
        QCOMPARE(m_session->episodeIndex(), 1);
        // Still one open: past the end of the list the call changes neither the index nor the
        // engine.
        QCOMPARE(m_engine->opened.size(), 1);
    }

    void withoutAnEngineNothingPlays()
    {
        // A session of its own with a null engine. It lives on the stack, so it is gone before
        // cleanup() frees the history model and closes the database it uses.
        PlaybackSession session(m_data.db(), nullptr, m_history.get(), fastTimings());
        test::wait(session.playStream(entry("1", "live")));
        session.togglePlayPause();
        session.seekRelative(10);
        test::wait(session.stopPlayback());
        QVERIFY(!session.currentStream());
    }
};

// Runs on a QCoreApplication, which gives the session's timers an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestPlaybackSession)
#include "test_playback_session.moc"
