// Playback on the state holder with the real engine (no drawing, no audio device), on media made
// by ffmpeg at test time and served over 127.0.0.1, with a real database file.
#include "api_security.h"
#include "app_provider.h"
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "subtitle_style.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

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

QVariantMap track(const QString &type, int id, const QString &lang, const QString &title, int w = 0, int h = 0)
{
    QVariantMap t{{"type", type}, {"id", id}, {"lang", lang}, {"title", title}};
    if (type == QLatin1String("video")) {
        t.insert("width", w);
        t.insert("height", h);
    }
    return t;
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

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseService> m_db;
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

    QVariantMap stored(const QString &id) { return test::wait(m_db->getWatchProgress(id)); }

    bool inHistory(const QString &id) const
    {
        const auto &rows = m_p->history()->rows();
        return std::any_of(rows.begin(), rows.end(), [&](const StreamModel &s) { return s.id == id; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
        qunsetenv("ZAVORA_TMDB_API_KEY");
        qunsetenv("ZAVORA_BACKEND_URL");
        ApiSecurity::reload();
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
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<DatabaseService>(m_dir->filePath("zavora_v4.db"));
        m_p = std::make_unique<AppProvider>(m_db.get(), false);
        m_server->setRefusing(false);
        m_server->setStatus("live.ts", 0);
    }

    void cleanup()
    {
        if (m_p)
            test::wait(m_p->dispose());
        m_p.reset();
        m_db.reset();
        m_dir.reset();
    }

    // --- pure rules

    void liveUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ts as m3u8") << "http://h/live/u/p/1.ts" << "m3u8" << "http://h/live/u/p/1.m3u8";
        QTest::newRow("ts kept as ts") << "http://h/live/u/p/1.ts" << "ts" << "http://h/live/u/p/1.ts";
        QTest::newRow("m3u8 as ts") << "http://h/live/u/p/1.m3u8" << "ts" << "http://h/live/u/p/1.ts";
        QTest::newRow("auto keeps") << "http://h/live/u/p/1.ts" << "auto" << "http://h/live/u/p/1.ts";
        QTest::newRow("neither ending") << "http://h/live/u/p/1" << "m3u8" << "http://h/live/u/p/1";
        QTest::newRow("case-sensitive") << "http://h/live/u/p/1.TS" << "m3u8" << "http://h/live/u/p/1.TS";
        QTest::newRow("empty") << "" << "m3u8" << "";
    }

    void liveUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(AppProvider::_liveUrl(url, format), expected);
    }

    void subtitleChoice_data()
    {
        QTest::addColumn<QVariantList>("tracks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("expected");
        const QVariant video = track("video", 1, "", "");
        QTest::newRow("ar: language code") << QVariantList{video, track("sub", 1, "eng", ""), track("sub", 2, "ara", "")}
                                           << "ar" << 2;
        QTest::newRow("ar: title in any case") << QVariantList{track("sub", 1, "", "ARABIC Full")} << "ar" << 0;
        QTest::newRow("ar: Standard contains ar") << QVariantList{track("sub", 1, "", "Standard"), track("sub", 2, "ara", "")}
                                                  << "ar" << 0;
        QTest::newRow("en: first matching wins") << QVariantList{track("sub", 1, "eng", ""), track("sub", 2, "", "English")}
                                                 << "en" << 0;
        QTest::newRow("en: French contains en") << QVariantList{track("sub", 1, "fre", "French"), track("sub", 2, "eng", "")}
                                                << "en" << 0;
        QTest::newRow("other language counts as en") << QVariantList{track("sub", 1, "ara", ""), track("sub", 2, "en-US", "")}
                                                     << "fr" << 1;
        QTest::newRow("no match") << QVariantList{track("sub", 1, "tur", "Turkce")} << "en" << -1;
        QTest::newRow("audio ignored") << QVariantList{track("audio", 1, "ara", "Arabic")} << "ar" << -1;
    }

    void subtitleChoice()
    {
        QFETCH(QVariantList, tracks);
        QFETCH(QString, language);
        QFETCH(int, expected);
        QCOMPARE(AppProvider::_subtitleTrackFor(tracks, language), expected);
    }

    void videoChoice_data()
    {
        QTest::addColumn<QVariantList>("tracks");
        QTest::addColumn<int>("expected");
        QTest::newRow("one video: left alone") << QVariantList{track("video", 1, "", "", 1920, 1080)} << -1;
        QTest::newRow("largest area") << QVariantList{track("video", 1, "", "", 640, 360), track("audio", 1, "", ""),
                                                      track("video", 2, "", "", 1920, 1080)}
                                      << 2;
        QTest::newRow("equal areas: first") << QVariantList{track("video", 1, "", "", 1280, 720),
                                                            track("video", 2, "", "", 720, 1280)}
                                            << 0;
        QTest::newRow("missing sizes count as 0") << QVariantList{track("video", 1, "", ""), track("video", 2, "", "")}
                                                  << 0;
    }

    void videoChoice()
    {
        QFETCH(QVariantList, tracks);
        QFETCH(int, expected);
        QCOMPARE(AppProvider::_bestVideoTrack(tracks), expected);
    }

    void episodeEntry_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::newRow("no number, title or extension")
            << QVariantMap{{"id", 77}} << "episode_77" << "Show - الحلقة 5"
            << "http://h:8080/series/u/p%2Fx/77.mp4";
        QTest::newRow("number without title")
            << QVariantMap{{"id", "9"}, {"episode_num", 12}, {"container_extension", "mkv"}}
            << "episode_9" << "Show - الحلقة 12" << "http://h:8080/series/u/p%2Fx/9.mkv";
        QTest::newRow("title and hostile id")
            << QVariantMap{{"id", "../1?a"}, {"title", "Pilot"}, {"container_extension", "ts"}}
            << "episode_../1?a" << "Show - Pilot" << "http://h:8080/series/u/p%2Fx/..%2F1%3Fa.ts";
        QTest::newRow("id already in the catalogue's form")
            << QVariantMap{{"id", "episode_31"}, {"title", "Finale"}} << "episode_31" << "Show - Finale"
            << "http://h:8080/series/u/p%2Fx/31.mp4";
    }

    void episodeEntry()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, url);
        ServerProfile server;
        server.host = "http://h:8080/";
        server.username = "u";
        server.password = "p/x";
        const QVariantList list{QVariantMap{}, QVariantMap{}, QVariantMap{}, QVariantMap{}, record};
        const auto e = AppProvider::_episodeEntry(list, 4, server, "Show", "icon.png", "Drama");
        QVERIFY(e);
        QCOMPARE(e->id, id);
        QCOMPARE(e->name, name);
        QCOMPARE(e->url, url);
        QCOMPARE(e->streamType, QString("series"));
        QCOMPARE(e->categoryName, QString("Drama"));
        QCOMPARE(e->iconUrl, QString("icon.png"));
        QVERIFY(!AppProvider::_episodeEntry(list, 5, server, "Show", "", ""));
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
        QTest::newRow("720 high: sizes as given") << 32.0 << "white" << "semi" << 720.0 << 32.0 << "#FFFFFF"
                                                 << "#8A000000" << 16;
        QTest::newRow("1080 high: scaled down") << 48.0 << "yellow" << "black" << 1080.0 << 32.0 << "#FFEB3B"
                                               << "#FF000000" << 11;
        QTest::newRow("360 high: scaled up") << 14.0 << "green" << "none" << 360.0 << 28.0 << "#4CAF50"
                                            << "#00000000" << 32;
        QTest::newRow("unknown names fall back") << 20.0 << "pink" << "blue" << 720.0 << 20.0 << "#FFFFFF"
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
        QTest::newRow("MPEG-TS channel as HLS") << "live.ts" << "live" << "m3u8" << "/live.m3u8";
        QTest::newRow("HLS channel as MPEG-TS") << "live.m3u8" << "live" << "ts" << "/live.ts";
        QTest::newRow("MPEG-TS kept") << "live.ts" << "live" << "ts" << "/live.ts";
        QTest::newRow("auto keeps HLS") << "live.m3u8" << "live" << "auto" << "/live.m3u8";
        QTest::newRow("movie never rewritten") << "short.ts" << "movie" << "m3u8" << "/short.ts";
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
        QVERIFY(m_p->player()->loaded());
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
        QTest::addColumn<int>("expected"); // 0: starts from the beginning
        QTest::newRow("10 s is not enough") << 10 << 180 << true << 0;
        QTest::newRow("11 s resumes") << 11 << 180 << true << 11;
        QTest::newRow("exactly 95 % starts over") << 171 << 180 << true << 0;
        QTest::newRow("just below 95 % resumes") << 170 << 180 << true << 170;
        QTest::newRow("resume off") << 100 << 180 << false << 0;
    }

    void resume()
    {
        QFETCH(int, position);
        QFETCH(int, duration);
        QFETCH(bool, resumeOn);
        QFETCH(int, expected);
        setSettings([&](AppSettings &s) { s.resumePlayback = resumeOn; });
        test::wait(m_db->updateWatchProgress("m1", position, duration));
        QSignalSpy changed(m_p.get(), &AppProvider::changed);
        play(entry("m1", "movie", media("movie.mkv")));
        if (expected > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(m_p->resumePosition(), expected, 5000);
            QTRY_VERIFY(m_p->player()->position() >= expected - 1);
            // The banner goes after 5 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(m_p->resumePosition(), 0, 8000);
        } else {
            QTest::qWait(1500);
            QCOMPARE(m_p->resumePosition(), 0);
            QVERIFY(m_p->player()->position() < 5);
        }
        if (!resumeOn) {
            // Written at once with 0 and 0.
            QCOMPARE(stored("m1").value("position").toInt(), 0);
            QCOMPARE(stored("m1").value("duration").toInt(), 0);
        }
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
        QTRY_VERIFY(m_p->player()->position() >= seekTo);
        if (!finished) {
            // The 5-second progress tick writes the history row while playing.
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
        QTest::newRow("Arabic interface") << "ar" << "ara";
        QTest::newRow("English interface") << "en" << "eng";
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
        QTRY_COMPARE_WITH_TIMEOUT(selectedLang(m_p->player()->tracks(), "sub"), subtitle, 8000);
        // The audio stays the engine's own choice, the first track.
        QCOMPARE(selectedLang(m_p->player()->tracks(), "audio"), QString("ara"));
    }

    void manualChoiceBeforeAutomaticStands()
    {
        setSettings([](AppSettings &s) {
            s.language = "ar";
            s.resumePlayback = false;
        });
        play(entry("m7", "movie", media("movie.mkv")));
        m_p->player()->setTrack("sub", 2); // the English track, chosen in the track menu
        QTRY_COMPARE(selectedLang(m_p->player()->tracks(), "sub"), QString("eng"));
        QTest::qWait(3500); // past the automatic choice
        QCOMPARE(selectedLang(m_p->player()->tracks(), "sub"), QString("eng"));
    }

    void liveReconnectsWhenServerReturns()
    {
        QStringList messages;
        connect(m_p.get(), &AppProvider::changed, this, [&] { messages.append(m_p->errorMessageText()); });
        play(entry("l1", "live", media("live.ts")));
        QVERIFY(m_p->player()->loaded());
        // The connection drops: the 3-second stream ends and nobody answers any more.
        m_server->setRefusing(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_p->retryCount(), 2, 15000);
        QVERIFY(messages.contains("إعادة الاتصال... (1/5)"));
        QVERIFY(messages.contains("إعادة الاتصال... (2/5)"));
        QVERIFY(std::any_of(messages.begin(), messages.end(),
                            [](const QString &m) { return m.startsWith("خطأ في التشغيل: "); }));
        m_server->setRefusing(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_p->player()->loaded(), 10000);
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
        const int requests = m_server->requestedPaths().size();
        QTest::qWait(4000);
        QCOMPARE(m_server->requestedPaths().size(), requests);
        QCOMPARE(requests - before, 5);
        QVERIFY(!messages.contains("إعادة الاتصال... (6/5)"));
        QCOMPARE(m_p->retryCount(), 0);
        QVERIFY(m_p->currentStream());
    }

    void backgroundPauses()
    {
        play(entry("m6", "movie", media("movie.mkv")));
        QTRY_VERIFY(m_p->player()->playing());
        m_p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::paused);
        QTRY_VERIFY(m_p->player()->paused());
        // Coming back does not resume by itself.
        m_p->didChangeAppLifecycleState(AppProvider::AppLifecycleState::resumed);
        QTest::qWait(500);
        QVERIFY(m_p->player()->paused());
        m_p->togglePlayPause();
        QTRY_VERIFY(m_p->player()->playing());
    }

    void zappingReplacesCleanly()
    {
        setSettings([](AppSettings &s) { s.resumePlayback = true; });
        test::wait(m_db->updateWatchProgress("m5", 100, 180));
        // The movie is replaced before its resume seek: nothing of it reaches the channel.
        auto first = m_p->playStream(entry("m5", "movie", media("movie.mkv")));
        play(entry("l3", "live", media("live.ts")));
        QCOMPARE(m_p->currentStream()->id, QString("l3"));
        QTest::qWait(1500);
        QCOMPARE(m_p->resumePosition(), 0);
        QVERIFY(m_p->player()->position() < 5);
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
        test::wait(m_db->saveServer(server));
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
        QVERIFY(m_p->player()->loaded());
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
        test::wait(m_db->saveServer(server));
        test::wait(m_p->activateServer(server));
        QCOMPARE(test::wait(m_db->countStreamsByType("live")), qint64(5));
        QCOMPARE(test::wait(m_db->countStreamsByType("movie")), qint64(4));
        QCOMPARE(test::wait(m_db->countStreamsByType("series")), qint64(3));
        const auto channelTwo = [this] {
            const StreamList live = test::wait(m_db->getStreamsByTypeAndCategory("live", allCategory(), 10));
            const auto it = std::find_if(live.begin(), live.end(), [](const StreamModel &s) { return s.id == "2"; });
            return it == live.end() ? std::optional<StreamModel>() : std::optional<StreamModel>(*it);
        };
        const std::optional<StreamModel> channelBefore = channelTwo();
        QVERIFY(channelBefore);

        // The series detail is asked for by the panel's number; its first season's second
        // episode has id 2.
        const StreamList series = test::wait(m_db->getStreamsByTypeAndCategory("series", allCategory(), 10));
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
        QVERIFY(m_p->player()->loaded());
        QCOMPARE(m_p->currentStream()->id, QString("episode_2"));
        // Stopping a few seconds in writes the episode's progress.
        QTRY_VERIFY_WITH_TIMEOUT(m_p->player()->position() >= 2, 10000);
        test::wait(m_p->stopPlayback());

        QVERIFY(channelTwo() == channelBefore);
        const StreamList history = test::wait(m_db->getHistory());
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().id, QString("episode_2"));
        QCOMPARE(history.first().name, first->name + " - Series 1 - S01E02");
        QVERIFY(history.first().lastPosition >= 2);
    }
};

QTEST_MAIN(TestPlayback)
#include "test_playback.moc"
