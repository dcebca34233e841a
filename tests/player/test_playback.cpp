// Playback on the state holder with the real engine (no drawing, no audio device), on media made
// by ffmpeg at test time and served over 127.0.0.1, with a real database file.
#include "api_security.h"
#include "app_provider.h"
#include "catalogue_names.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "m3u_service.h"
#include "mpv_player.h"
#include "subtitle_style.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

StreamModel entry(const QString &id, const QString &type, const QUrl &url)
{
    StreamModel s;
    s.id = id;
    s.name = QStringLiteral("Entry ") + id;
    s.url = url.toString();
    s.streamType = type;
    s.categoryName = QStringLiteral("Tests");
    return s;
}

QString selectedLang(const QVariantList &tracks, const QString &type)
{
    for (const QVariant &t : tracks) {
        const QVariantMap m = t.toMap();
        if (m.value("type") == type && m.value("selected").toBool())
            return m.value("lang").toString();
    }
    return {};
}

bool makeHls(const QString &dir, const QString &source, const QString &playlist)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", source, "-c", "copy",
                            "-f", "hls", "-hls_time", "1", "-hls_list_size", "0", playlist});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    QTemporaryDir m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<MpvPlayer> m_engine;
    std::unique_ptr<AppProvider> m_p;

    QUrl media(const QString &name) const { return m_server->url(name); }

    void setSettings(const std::function<void(AppSettings &)> &change)
    {
        AppSettings s = m_p->settings();
        change(s);
        test::wait(m_p->updateSettings(s));
    }

    // Plays the entry and waits for playStream to complete.
    void play(const StreamModel &s)
    {
        test::wait(m_p->playStream(s));
    }

    QVariantMap stored(const QString &id) { return test::wait(m_data.db()->getWatchProgress(id)); }

    bool inHistory(const QString &id) const
    {
        const auto &rows = m_p->history()->rows();
        return std::any_of(rows.begin(), rows.end(), [&](const StreamModel &s) { return s.id == id; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isolateInstallation());
        // The engine runs headless: no drawing and no audio device.
        qputenv("ZAVORA_MPV_VO", "null");
        qputenv("ZAVORA_MPV_AO", "null");

        QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
        const QString dir = m_media.path();
        QVERIFY(!MediaFactory::makeClip(dir, "live.ts", 3).isEmpty());
        QVERIFY(!MediaFactory::makeClip(dir, "short.ts", 3).isEmpty());
        QVERIFY(makeHls(dir, "live.ts", "live.m3u8"));
        QVERIFY(!MediaFactory::makeMultiTrackClip(dir, "movie.mkv", 180).isEmpty());
        QVERIFY(QDir(dir).mkpath("series/u/p"));
        QVERIFY(QFile::copy(QDir(dir).filePath("short.ts"), QDir(dir).filePath("series/u/p/ep2.ts")));
        m_server = std::make_unique<MediaServer>(dir);
        QVERIFY(m_server->isListening());
    }

    void init()
    {
        QVERIFY(m_data.open());
        m_engine = std::make_unique<MpvPlayer>();
        // The engine's own pace with shorter waits of our own; the rules that depend on the
        // waits are checked on a scripted engine (test_playback_session).
        PlaybackTimings timings;
        timings.trackChoice = 800ms;
        timings.resumeDelay = 100ms;
        timings.resumeNotice = 1000ms;
        timings.progressInterval = 1000ms;
        timings.retryAfterEnd = 300ms;
        timings.retryAfterError = 500ms;
        m_p = m_data.holder({.engine = m_engine.get(), .playbackTimings = timings});
        m_server->setRefusing(false);
        m_server->setStatus("live.ts", 0);
    }

    void cleanup()
    {
        if (m_p)
            test::wait(m_p->dispose());
        m_p.reset();
        m_engine.reset();
        m_data.close();
    }

    void subtitleOptions_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<QString>("textColor");
        QTest::addColumn<QString>("backColor");
        QTest::addColumn<int>("margin");
        QTest::newRow("720 high: sizes as given") << 32.0 << "white"
                                                  << "semi" << 720.0 << 32.0 << "#FFFFFF"
                                                  << "#8A000000" << 16;
        QTest::newRow("1080 high: scaled down") << 48.0 << "yellow"
                                                << "black" << 1080.0 << 32.0 << "#FFEB3B"
                                                << "#FF000000" << 11;
        QTest::newRow("360 high: scaled up") << 14.0 << "green"
                                             << "none" << 360.0 << 28.0 << "#4CAF50"
                                             << "#00000000" << 32;
        QTest::newRow("unknown names fall back") << 20.0 << "pink"
                                                 << "blue" << 720.0 << 20.0 << "#FFFFFF"
                                                 << "#00000000" << 16;
    }

    void subtitleOptions()
    {
        QFETCH(double, size);
        QFETCH(QString, color);
        QFETCH(QString, background);
        QFETCH(double, height);
        QFETCH(double, fontSize);
        QFETCH(QString, textColor);
        QFETCH(QString, backColor);
        QFETCH(int, margin);
        QHash<QByteArray, QVariant> options;
        for (const auto &[name, value] : subtitle_style::options(size, color, background, height))
            options.insert(name, value);
        QCOMPARE(options.value("sub-font-size").toDouble(), fontSize);
        QCOMPARE(options.value("sub-color").toString(), textColor);
        QCOMPARE(options.value("sub-back-color").toString(), backColor);
        QCOMPARE(options.value("sub-margin-x").toInt(), margin);
        QCOMPARE(options.value("sub-margin-y").toInt(), margin);
    }

    // --- with the engine

    void rewrittenUrlReachesServer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("requested");
        QTest::newRow("MPEG-TS channel as HLS") << "live.ts"
                                                << "live"
                                                << "m3u8"
                                                << "/live.m3u8";
        QTest::newRow("HLS channel as MPEG-TS") << "live.m3u8"
                                                << "live"
                                                << "ts"
                                                << "/live.ts";
        QTest::newRow("MPEG-TS kept") << "live.ts"
                                      << "live"
                                      << "ts"
                                      << "/live.ts";
        QTest::newRow("auto keeps HLS") << "live.m3u8"
                                        << "live"
                                        << "auto"
                                        << "/live.m3u8";
        QTest::newRow("movie never rewritten") << "short.ts"
                                               << "movie"
                                               << "m3u8"
                                               << "/short.ts";
    }

    void rewrittenUrlReachesServer()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(QString, requested);
        setSettings([&](AppSettings &s) { s.liveStreamFormat = format; });
        const int before = m_server->requestedPaths().size();
        const StreamModel s = entry("r1", type, media(file));
        play(s);
        QVERIFY(m_engine->loaded());
        QCOMPARE(m_p->currentStream()->url, s.url); // the stored entry keeps its address
        const QStringList paths = m_server->requestedPaths().mid(before);
        QCOMPARE(paths.value(0), requested);
        if (requested != "/" + file)
            QVERIFY(!paths.contains("/" + file));
        QVERIFY(inHistory("r1"));
    }

    void resume_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("resumeOn");
        QTest::addColumn<int>("expected");
        // The places that are not resumed are checked on the scripted engine.
        QTest::newRow("11 s resumes") << 11 << 180 << true << 11;
        QTest::newRow("just below 95 % resumes") << 170 << 180 << true << 170;
    }

    void resume()
    {
        QFETCH(int, position);
        QFETCH(int, duration);
        QFETCH(bool, resumeOn);
        QFETCH(int, expected);
        setSettings([&](AppSettings &s) { s.resumePlayback = resumeOn; });
        test::wait(m_data.db()->updateWatchProgress("m1", position, duration));
        QList<int> notices;
        QObject scope; // the connection ends with this function
        connect(m_p->playback(), &PlaybackSession::resumePositionChanged, &scope,
                [&] { notices << m_p->resumePosition(); });
        play(entry("m1", "movie", media("movie.mkv")));
        QTRY_COMPARE_WITH_TIMEOUT(notices, (QList<int>{expected}), 5000);
        QTRY_VERIFY(m_engine->position() >= expected - 1);
        // The banner goes again.
        QTRY_COMPARE_WITH_TIMEOUT(notices, (QList<int>{expected, 0}), 5000);
    }

    void progressAndStop_data()
    {
        QTest::addColumn<int>("seekTo");
        QTest::addColumn<bool>("finished");
        QTest::newRow("below 95 % keeps the place") << 100 << false;
        QTest::newRow("95 % or more counts as finished") << 172 << true;
    }

    void progressAndStop()
    {
        QFETCH(int, seekTo);
        QFETCH(bool, finished);
        play(entry("m2", "movie", media("movie.mkv")));
        QVERIFY(inHistory("m2"));
        m_p->seekTo(seekTo);
        QTRY_VERIFY(m_engine->position() >= seekTo);
        if (!finished) {
            // The progress tick writes the history row while playing.
            QTRY_VERIFY_WITH_TIMEOUT(stored("m2").value("position").toInt() >= seekTo, 7000);
            QCOMPARE(stored("m2").value("duration").toInt(), 180);
        }
        test::wait(m_p->stopPlayback());
        QVERIFY(!m_p->currentStream());
        QCOMPARE(inHistory("m2"), !finished);
        const int saved = stored("m2").value("position").toInt();
        if (finished)
            QCOMPARE(saved, 0);
        else
            QVERIFY(saved >= seekTo && saved < seekTo + 15);
    }

    void movieEndLeavesHistory()
    {
        play(entry("m3", "movie", media("short.ts")));
        QVERIFY(inHistory("m3"));
        QTRY_VERIFY_WITH_TIMEOUT(!inHistory("m3"), 10000);
        QTRY_COMPARE(stored("m3").value("position").toInt(), 0);
        QVERIFY(m_p->currentStream()); // the screen decides what comes next
    }

    void autoTracks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("Arabic interface") << "ar"
                                          << "ara";
        QTest::newRow("English interface") << "en"
                                           << "eng";
    }

    void autoTracks()
    {
        QFETCH(QString, language);
        QFETCH(QString, subtitle);
        setSettings([&](AppSettings &s) {
            s.language = language;
            s.resumePlayback = false;
        });
        play(entry("m4", "movie", media("movie.mkv")));
        QTRY_COMPARE_WITH_TIMEOUT(selectedLang(m_engine->tracks(), "sub"), subtitle, 8000);
        // The audio stays the engine's own choice, the first track.
        QCOMPARE(selectedLang(m_engine->tracks(), "audio"), QString("ara"));
    }

    void manualChoiceBeforeAutomaticStands()
    {
        setSettings([](AppSettings &s) {
            s.language = "ar";
            s.resumePlayback = false;
        });
        play(entry("m7", "movie", media("movie.mkv")));
        m_engine->setTrack("sub", 2); // the English track, chosen in the track menu
        QTRY_COMPARE(selectedLang(m_engine->tracks(), "sub"), QString("eng"));
        // A second choice of the user's, after the automatic choice's moment, is taken as is:
        // the engine never saw an Arabic choice between the two.
        QStringList seen;
        QObject scope; // the connection ends with this function
        connect(m_engine.get(), &MpvPlayer::tracksChanged, &scope,
                [&] { seen << selectedLang(m_engine->tracks(), "sub"); });
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= 2, 10000); // well past 800 ms
        QVERIFY(!seen.contains("ara"));
        QCOMPARE(selectedLang(m_engine->tracks(), "sub"), QString("eng"));
    }

    void liveReconnectsWhenServerReturns()
    {
        QStringList messages;
        connect(m_p.get(), &AppProvider::changed, this, [&] { messages.append(m_p->errorMessageText()); });
        play(entry("l1", "live", media("live.ts")));
        QVERIFY(m_engine->loaded());
        // The connection drops: the 3-second stream ends and nobody answers any more.
        m_server->setRefusing(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_p->retryCount(), 2, 15000);
        QVERIFY(messages.contains("إعادة الاتصال... (1/5)"));
        QVERIFY(messages.contains("إعادة الاتصال... (2/5)"));
        QVERIFY(std::any_of(messages.begin(), messages.end(),
                            [](const QString &m) { return m.startsWith("خطأ في التشغيل: "); }));
        m_server->setRefusing(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->loaded(), 10000);
        QTRY_COMPARE(m_p->retryCount(), 0);
        QVERIFY(!m_p->errorMessage());
        QCOMPARE(m_p->currentStream()->id, QString("l1"));
    }

    void liveGivesUpAfterFiveFailedOpens()
    {
        QStringList messages;
        connect(m_p.get(), &AppProvider::changed, this, [&] { messages.append(m_p->errorMessageText()); });
        play(entry("l2", "live", media("live.ts")));
        m_server->setStatus("live.ts", 503);
        const int before = m_server->requestedPaths().size();
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains("إعادة الاتصال... (5/5)"), 30000);
        // The failure of the fifth open triggers once more: the count is reset and nothing opens.
        QTRY_COMPARE_WITH_TIMEOUT(m_p->retryCount(), 0, 10000);
        // That nothing opens after it is checked on the scripted engine.
        QCOMPARE(m_server->requestedPaths().size() - before, 5);
        QVERIFY(!messages.contains("إعادة الاتصال... (6/5)"));
        QCOMPARE(m_p->retryCount(), 0);
        QVERIFY(m_p->currentStream());
    }

    void backgroundPauses()
    {
        play(entry("m6", "movie", media("movie.mkv")));
        QTRY_VERIFY(m_engine->playing());
        m_p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::paused);
        QTRY_VERIFY(m_engine->paused());
        // Coming back does not resume by itself.
        m_p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::resumed);
        QVERIFY(m_engine->paused());
        m_p->togglePlayPause();
        QTRY_VERIFY(m_engine->playing());
    }

    void zappingReplacesCleanly()
    {
        setSettings([](AppSettings &s) { s.resumePlayback = true; });
        test::wait(m_data.db()->updateWatchProgress("m5", 100, 180));
        // The movie is replaced before its resume seek: nothing of it reaches the channel.
        auto first = m_p->playStream(entry("m5", "movie", media("movie.mkv")));
        play(entry("l3", "live", media("live.ts")));
        QCOMPARE(m_p->currentStream()->id, QString("l3"));
        test::wait(std::move(first));
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= 1, 10000); // the channel plays on
        QCOMPARE(m_p->resumePosition(), 0);
        QVERIFY(m_engine->position() < 5);
        QVERIFY(inHistory("l3"));
    }

    void nextEpisode()
    {
        ServerProfile server;
        server.id = "s1";
        server.host = m_server->url("").toString();
        server.username = "u";
        server.password = "p";
        server.isActive = true;
        test::wait(m_data.db()->saveServer(server));
        // No next episode before a list was handed over.
        test::wait(m_p->playNextEpisode());
        QVERIFY(!m_p->currentStream());
        test::wait(m_p->_init());
        QVERIFY(m_p->activeServer());

        const QVariantList episodes{QVariantMap{{"id", "ep1"}, {"container_extension", "ts"}},
                                    QVariantMap{{"id", "ep2"}, {"title", "Two"}, {"container_extension", "ts"}}};
        m_p->setEpisodeList(episodes, -1, "Show", "icon.png", "Drama");
        test::wait(m_p->playNextEpisode());
        QVERIFY(!m_p->currentStream());

        m_p->setEpisodeList(episodes, 0, "Show", "icon.png", "Drama");
        test::wait(m_p->playNextEpisode());
        QCOMPARE(m_p->episodeIndex(), 1);
        QCOMPARE(m_p->currentStream()->name, QString("Show - Two"));
        QVERIFY(m_engine->loaded());
        QVERIFY(m_server->requestedPaths().contains("/series/u/p/ep2.ts"));

        // At the last episode nothing more happens.
        test::wait(m_p->playNextEpisode());
        QCOMPARE(m_p->episodeIndex(), 1);
        QCOMPARE(m_p->currentStream()->id, QString("episode_ep2"));
    }

    // Real panels number episodes and series from 1 like their channels: loading the whole
    // catalogue and playing episode 2 must leave channel 2 alone.
    void episodeNumberedLikeAChannel()
    {
        FakeServer panelServer;
        QVERIFY(panelServer.isListening());
        FakeXtream panel(panelServer);
        panel.fillSample(5, 4, 3, FakeXtream::Numbering::Overlapping);
        QFile clip(m_media.filePath("movie.mkv"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        panelServer.route("/series/user/pass/2.mp4", FakeResponse::ok(clip.readAll(), "video/x-matroska"));

        AppProvider::CatalogueTimings timings;
        timings.backgroundDelay = std::chrono::hours(1); // the foreground load stores everything
        m_p->setCatalogueTimings(timings);
        m_p->setTmdbListWait(std::chrono::milliseconds(100));
        ServerProfile server;
        server.id = "panel";
        server.name = "Panel";
        server.type = "xtream";
        server.host = panel.host();
        server.username = panel.username();
        server.password = panel.password();
        test::wait(m_data.db()->saveServer(server));
        test::wait(m_p->activateServer(server));
        QCOMPARE(test::wait(m_data.db()->countStreamsByType("live")), qint64(5));
        QCOMPARE(test::wait(m_data.db()->countStreamsByType("movie")), qint64(4));
        QCOMPARE(test::wait(m_data.db()->countStreamsByType("series")), qint64(3));
        const auto channelTwo = [this] {
            const StreamList live = test::wait(m_data.db()->getStreamsByTypeAndCategory("live", allCategory(), 10));
            const auto it = std::find_if(live.begin(), live.end(), [](const StreamModel &s) { return s.id == "2"; });
            return it == live.end() ? std::optional<StreamModel>() : std::optional<StreamModel>(*it);
        };
        const std::optional<StreamModel> channelBefore = channelTwo();
        QVERIFY(channelBefore);

        // The series detail is asked for by the panel's number; its first season's second
        // episode has id 2.
        const StreamList series = test::wait(m_data.db()->getStreamsByTypeAndCategory("series", allCategory(), 10));
        const auto first = std::find_if(series.begin(), series.end(),
                                        [](const StreamModel &s) { return s.id == "series_1"; });
        QVERIFY(first != series.end());
        QVERIFY(m_p->xtreamService());
        const QJsonObject detail = test::wait(m_p->xtreamService()->fetchSeriesDetail(first->id));
        QCOMPARE(panel.requests().last().queryValue("series_id"), QString("1"));
        const QVariantList episodes = detail.value("episodes").toObject().value("1").toArray().toVariantList();
        QCOMPARE(episodes.value(1).toMap().value("id").toString(), QString("2"));

        m_p->setEpisodeList(episodes, 0, first->name, first->iconUrl, first->categoryName);
        test::wait(m_p->playNextEpisode());
        QVERIFY(m_engine->loaded());
        QCOMPARE(m_p->currentStream()->id, QString("episode_2"));
        // Stopping a few seconds in writes the episode's progress.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= 2, 10000);
        test::wait(m_p->stopPlayback());

        QVERIFY(channelTwo() == channelBefore);
        const StreamList history = test::wait(m_data.db()->getHistory());
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().id, QString("episode_2"));
        QCOMPARE(history.first().name, first->name + " - Series 1 - S01E02");
        QVERIFY(history.first().lastPosition >= 2);
    }

    // Channels locked by a header field of their own, each named in one of the playlist's forms:
    // the server answers 403 without the field and the channel plays with it, live and from its
    // archive; an HLS channel sends it with every segment too.
    void lockedChannelsPlayWithTheirOwnFields_data()
    {
        QTest::addColumn<QString>("lines"); // the playlist's lines for the entry; %1 is its address
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("EXTVLCOPT user agent") << "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=Box/1.0 (Linux)\n%1"
                                              << "ua.ts" << QByteArray("User-Agent") << QByteArray("Box/1.0 (Linux)");
        QTest::newRow("pipe form referrer") << "#EXTINF:-1,B\n%1|Referer=http%3A%2F%2Fportal.test%2Fp%3Fa%3D1"
                                            << "referrer.ts" << QByteArray("Referer") << QByteArray("http://portal.test/p?a=1");
        QTest::newRow("pipe form origin") << "#EXTINF:-1,C\n%1|Origin=http://portal.test"
                                          << "origin.ts" << QByteArray("Origin") << QByteArray("http://portal.test");
        QTest::newRow("EXTHTTP cookie with a comma") << "#EXTINF:-1,D\n#EXTHTTP:{\"Cookie\":\"sid=1, k=\\\\2\"}\n%1"
                                                     << "cookie.ts" << QByteArray("Cookie") << QByteArray("sid=1, k=\\2");
        QTest::newRow("EXTINF referrer, HLS") << "#EXTINF:-1 http-referrer=\"http://portal.test/\",E\n%1"
                                              << "locked.m3u8" << QByteArray("Referer") << QByteArray("http://portal.test/");
    }

    void lockedChannelsPlayWithTheirOwnFields()
    {
        QFETCH(QString, lines);
        QFETCH(QString, file);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        const QDir dir(m_media.path());
        if (file.endsWith(".m3u8")) {
            if (!QFile::exists(dir.filePath(file)))
                QVERIFY(makeHls(dir.path(), "live.ts", file));
            const QStringList segments = dir.entryList({QFileInfo(file).baseName() + "*.ts"});
            QVERIFY(!segments.isEmpty());
            for (const QString &segment : segments)
                m_server->requireHeader(segment, header, value);
        } else if (!QFile::exists(dir.filePath(file))) {
            QVERIFY(QFile::copy(dir.filePath("live.ts"), dir.filePath(file)));
        }
        m_server->requireHeader(file, header, value);

        const StreamList parsed = M3uService::parseContent(lines.arg(media(file).toString()));
        QCOMPARE(parsed.size(), 1);
        const StreamModel channel = parsed.first();
        QCOMPARE(channel.url, media(file).toString());

        StreamModel bare = channel;
        bare.httpHeaders.clear();
        const qsizetype asked = m_server->requestedPaths().size();
        play(bare);
        QVERIFY(!m_engine->loaded());
        QVERIFY(m_server->requestedPaths().mid(asked).contains("/" + file)); // asked, and refused

        play(channel);
        QVERIFY(m_engine->loaded());
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() > 0, 10000);
        if (file.endsWith(".m3u8")) {
            // The segments were asked for with the field as well (the server refuses them without).
            QTRY_VERIFY_WITH_TIMEOUT(m_server->requestedPaths().mid(asked).filter(QRegularExpression("locked\\d+\\.ts")).size() > 0, 10000);
        }

        // The archive of the channel is asked for with the channel's fields.
        test::wait(m_p->playback()->playArchive(channel, media(file).toString(), 100, 200, "Past"));
        QVERIFY(m_engine->loaded());
        test::wait(m_p->stopPlayback());
    }

    // A live stream that keeps flowing stays on its first connection, on a machine without a
    // sound device: the engine's complaint about the device is no failure of the stream. The
    // stream is a minute and more of media served as a live channel (no length, ended by the
    // server closing it); the engine decodes it as fast as it can, so the minute of stream time
    // passes in moments, and the reconnection waits are short, so a reconnection that misfires
    // would come long before the stream's end. The first reconnection comes after the end.
    void aFlowingLiveStreamHoldsOneConnection()
    {
        const QDir dir(m_media.path());
        if (!QFile::exists(dir.filePath("minute.ts"))) {
            MediaFactory::ClipOptions small;
            small.width = 96;
            small.height = 64;
            small.fps = 5;
            small.keyframeSeconds = 1;
            QVERIFY(!MediaFactory::makeClip(dir.path(), "minute.ts", 65, small).isEmpty());
        }
        m_server->setLive("minute.ts", true);

        MpvPlayer::Options options;
        options.videoOutput = "null";
        options.audioOutput = "pcm"; // writes into a folder that does not exist: no sound device
        options.untimed = true;
        MpvPlayer engine(options);
        QVERIFY(engine.isValid());
        engine.setEngineProperty("ao-pcm-file", dir.filePath("missing/folder/sound.wav"));
        PlaybackTimings timings;
        timings.retryAfterEnd = 20ms;
        timings.retryAfterError = 20ms;
        StreamListModel history;
        PlaybackSession session(m_data.db(), &engine, &history, timings);

        // The engine stops telling a position once the file ends: the furthest one counts.
        double furthest = 0;
        double positionAtEnd = -1;
        double positionAtFirstRetry = -1;
        int connectionsAtFirstRetry = -1;
        connect(&engine, &PlayerEngine::positionChanged, &session, [&] { furthest = std::max(furthest, engine.position()); });
        connect(&engine, &PlayerEngine::completed, &session, [&](bool) {
            if (positionAtEnd < 0)
                positionAtEnd = furthest;
        });
        connect(&session, &PlaybackSession::retryCountChanged, &session, [&] {
            if (positionAtFirstRetry < 0 && session.retryCount() > 0) {
                positionAtFirstRetry = furthest;
                connectionsAtFirstRetry = m_server->connections();
            }
        });
        const int before = m_server->connections();
        test::wait(session.playStream(entry("minute", "live", media("minute.ts"))));
        QVERIFY(engine.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(positionAtFirstRetry >= 0, 60000);
        QVERIFY2(positionAtEnd >= 60, qPrintable(QString::number(positionAtEnd)));
        QVERIFY2(positionAtFirstRetry >= 60, qPrintable(QString::number(positionAtFirstRetry)));
        QCOMPARE(connectionsAtFirstRetry - before, 1);
        test::wait(session.stopEngine());
        m_server->setLive("minute.ts", false);
    }
};

QTEST_MAIN(TestPlayback)
#include "test_playback.moc"
