// The player engine against real libmpv, headless (no drawing, no audio device), on media made
// by ffmpeg and served over 127.0.0.1.
#include "await_task.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "mpv_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Null outputs let the engine play without a window or a sound device. Pass untimed for tests that
// only care about reaching the end, so frames are not held back to their real-time pace.
std::unique_ptr<MpvPlayer> makePlayer(bool untimed = false)
{
    MpvPlayer::Options options;
    options.videoOutput = QStringLiteral("null");
    options.audioOutput = QStringLiteral("null");
    options.untimed = untimed;
    return std::make_unique<MpvPlayer>(options);
}

// Returns the first track that matches both type and language, or an empty map when there is none,
// which callers must check before reading fields.
QVariantMap findTrack(const QVariantList &tracks, const QString &type, const QString &lang)
{
    for (const QVariant &track : tracks) {
        const QVariantMap map = track.toMap();
        if (map.value(QStringLiteral("type")) == type && map.value(QStringLiteral("lang")) == lang)
            return map;
    }
    return {};
}

// Returns "no" when nothing of that type is selected. setTrack() takes the same word to switch a
// type off, so a test can compare the requested id with this result in both cases.
QString selectedId(const QVariantList &tracks, const QString &type)
{
    for (const QVariant &track : tracks) {
        const QVariantMap map = track.toMap();
        if (map.value(QStringLiteral("type")) == type && map.value(QStringLiteral("selected")).toBool())
            return map.value(QStringLiteral("id")).toString();
    }
    return QStringLiteral("no");
}

// Port 0 lets the system pick a free port; closing the probe leaves it with no listener. The
// number has to be read before close(), because a server that is not listening reports 0.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// The media folder and server are shared by all tests, while each test makes its own player, so
// pause state, volume and chosen tracks do not carry over. Most tests open a clip through
// awaitTask(), whose empty result means a timeout; comparing it with true therefore fails on a
// timeout as well as on a failed open. State that the engine reports later is polled with the QTRY
// macros.
class TestMpvPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test skips the test functions when a check fails here, so they can rely on the media and
    // the server.
    void initTestCase()
    {
        QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
        QVERIFY(m_dir.isValid());
        // The lengths matter to later tests: positionAdvancesWhilePlaying() expects this clip to
        // last 4 s, and the 6 s of tracks.mkv leave room for seeks to 4 s.
        QVERIFY(!MediaFactory::makeClip(m_dir.path(), QStringLiteral("clip.ts"), 4).isEmpty());
        QVERIFY(!MediaFactory::makeClip(m_dir.path(), QStringLiteral("short.ts"), 1).isEmpty());
        QVERIFY(!MediaFactory::makeMultiTrackClip(m_dir.path(), QStringLiteral("tracks.mkv"), 6).isEmpty());
        QFile text(m_dir.filePath(QStringLiteral("notmedia.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a media file\n");
        text.close();
        m_server = std::make_unique<MediaServer>(m_dir.path());
        QVERIFY(m_server->isListening());
    }

    // Runs after every row, also a failed one, so the status 500 that open() forces on clip.ts
    // cannot reach the next test.
    void cleanup()
    {
        m_server->setStatus(QStringLiteral("clip.ts"), 0);
    }

    // The rows ask the server for its addresses, which works because Qt Test calls data functions
    // after initTestCase().
    void open_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("serverStatus"); // applied to clip.ts
        QTest::addColumn<bool>("opens");

        QTest::newRow("mpeg-ts") << m_server->url(QStringLiteral("clip.ts")).toString() << 0 << true;
        QTest::newRow("matroska") << m_server->url(QStringLiteral("tracks.mkv")).toString() << 0 << true;
        QTest::newRow("missing file") << m_server->url(QStringLiteral("absent.ts")).toString() << 0 << false;
        // Same address as the first row; only the forced status makes it fail.
        QTest::newRow("server error") << m_server->url(QStringLiteral("clip.ts")).toString() << 500 << false;
        QTest::newRow("not media") << m_server->url(QStringLiteral("notmedia.txt")).toString() << 0 << false;
        QTest::newRow("nobody listening")
            << QStringLiteral("http://127.0.0.1:%1/clip.ts").arg(closedPort()) << 0 << false;
        // Even with nothing to load the task has to complete with false and an error has to be
        // reported.
        QTest::newRow("empty address") << QString() << 0 << false;
    }

    void open()
    {
        QFETCH(QString, url);
        QFETCH(int, serverStatus);
        QFETCH(bool, opens);
        m_server->setStatus(QStringLiteral("clip.ts"), serverStatus);
        auto player = makePlayer();
        // Connected before open(), so an error raised during the call is counted too.
        QSignalSpy errors(player.get(), &MpvPlayer::error);

        const auto result = awaitTask(player->open(url));
        // Keeps a task that never finished apart from one that finished with false.
        QVERIFY(result.has_value());
        QCOMPARE(*result, opens);
        QCOMPARE(player->loaded(), opens);
        if (opens) {
            // The duration may become known only after the open has completed, so it is polled.
            QTRY_VERIFY(player->duration() > 0);
            QCOMPARE(errors.count(), 0);
        } else {
            // The error may likewise arrive after the task's result.
            QTRY_VERIFY(errors.count() > 0);
            QVERIFY(!errors.constFirst().constFirst().toString().isEmpty());
        }
    }

    // A machine without a sound device plays the file without sound; the engine's complaint about
    // the device is no error of the stream (reported, it would make a live channel reconnect).
    // The file's end comes after the device was tried, so no error by then means none at all.
    void missingSoundDeviceIsNoError()
    {
        MpvPlayer::Options options;
        options.videoOutput = QStringLiteral("null");
        // The pcm output writes sound to a file. Pointed at a folder that does not exist, it
        // cannot start, which stands in for a missing device on any machine.
        options.audioOutput = QStringLiteral("pcm");
        options.untimed = true;
        MpvPlayer player(options);
        QVERIFY(player.isValid());
        // Set before open(), since the audio output is started only once a file plays.
        player.setEngineProperty(QStringLiteral("ao-pcm-file"), m_dir.filePath(QStringLiteral("missing/folder/sound.wav")));
        QSignalSpy errors(&player, &MpvPlayer::error);
        QSignalSpy completed(&player, &MpvPlayer::completed);
        const auto result = awaitTask(player.open(m_server->url(QStringLiteral("clip.ts")).toString()));
        QVERIFY(result.value_or(false));
        QTRY_COMPARE(completed.count(), 1);
        QCOMPARE(completed.constFirst().constFirst().toBool(), true);
        QCOMPARE(errors.count(), 0);
        // Proves that the output really failed; had the file been written, the absence of errors
        // would show nothing.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing/folder/sound.wav"))));
    }

    // The start-up path: the core made on another thread, adopted by the player.
    void preparedCorePlays()
    {
        MpvPlayer::Options options;
        options.videoOutput = QStringLiteral("null");
        options.audioOutput = QStringLiteral("null");
        // The core is prepared with the same options as the player that takes it over.
        MpvPlayer player(options, MpvPlayer::prepareCore(options));
        QVERIFY(player.isValid());
        const auto result = awaitTask(player.open(m_server->url(QStringLiteral("clip.ts")).toString()));
        QVERIFY(result.has_value());
        QVERIFY(*result);
        QTRY_VERIFY(player.duration() > 0);
    }

    void positionAdvancesWhilePlaying()
    {
        auto player = makePlayer();
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("clip.ts")).toString())), true);
        QVERIFY(player->playing());
        // Half a second is enough to show that the position moves and is not just a first report.
        QTRY_VERIFY(player->position() > 0.5);
        // Rounded because a container's duration is seldom exact: values from 3.5 up to just below
        // 4.5 count as 4.
        QTRY_COMPARE_WITH_TIMEOUT(qRound(player->duration()), 4, 5000);
    }

    // Reaching the end by itself emits completed once with true, where stop() gives false.
    // Afterwards the player counts as neither playing nor loaded, and eofReached() still tells how
    // the file ended.
    void completesAtEnd()
    {
        auto player = makePlayer(true);
        QSignalSpy completed(player.get(), &MpvPlayer::completed);
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("short.ts")).toString())), true);
        QTRY_COMPARE(completed.count(), 1);
        QCOMPARE(completed.constFirst().constFirst().toBool(), true);
        QVERIFY(player->eofReached());
        QVERIFY(!player->playing());
        QVERIFY(!player->loaded());
    }

    void trackList_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");

        // The rows name the five tracks that trackList() waits for: one video, two audio and two
        // subtitle tracks. The video carries neither language nor title.
        QTest::newRow("video") << "video" << QString() << QString();
        QTest::newRow("arabic audio") << "audio"
                                      << "ara"
                                      << "Arabic";
        QTest::newRow("english audio") << "audio"
                                       << "eng"
                                       << "English";
        QTest::newRow("arabic subtitles") << "sub"
                                          << "ara"
                                          << "Arabic";
        QTest::newRow("english subtitles") << "sub"
                                           << "eng"
                                           << "English";
    }

    void trackList()
    {
        QFETCH(QString, type);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        auto player = makePlayer();
        // Paused before opening, so the clip cannot run out while the track list is awaited.
        player->setPaused(true);
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("tracks.mkv")).toString())), true);
        QTRY_COMPARE(player->tracks().size(), 5);

        const QVariantMap track = findTrack(player->tracks(), type, lang);
        QVERIFY2(!track.isEmpty(), qPrintable(type + QLatin1Char('/') + lang));
        // toInt() gives 0 for a missing or non-numeric id, so this rejects both.
        QVERIFY(track.value(QStringLiteral("id")).toInt() > 0);
        QCOMPARE(track.value(QStringLiteral("title")).toString(), title);
        if (type == QLatin1String("video")) {
            QCOMPARE(track.value(QStringLiteral("width")).toInt(), 320);
            QCOMPARE(track.value(QStringLiteral("height")).toInt(), 240);
        } else {
            // Sizes belong to video tracks only; for others the key must be absent, not zero.
            QVERIFY(!track.contains(QStringLiteral("width")));
        }
    }

    // Ids count from 1 within each type, so audio 2 and sub 2 are different tracks.
    void setTrack_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");

        QTest::newRow("second audio") << "audio"
                                      << "2";
        QTest::newRow("first audio") << "audio"
                                     << "1";
        QTest::newRow("second subtitles") << "sub"
                                          << "2";
        QTest::newRow("subtitles off") << "sub"
                                       << "no";
        QTest::newRow("video off") << "video"
                                   << "no";
    }

    void setTrack()
    {
        QFETCH(QString, type);
        QFETCH(QString, id);
        auto player = makePlayer();
        player->setPaused(true);
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("tracks.mkv")).toString())), true);
        QTRY_COMPARE(player->tracks().size(), 5);
        // Start from a known choice so every row is a real switch.
        player->setTrack(QStringLiteral("sub"), 1);
        QTRY_COMPARE(selectedId(player->tracks(), QStringLiteral("sub")), QStringLiteral("1"));

        player->setTrack(type, id);
        // The switch is confirmed from the engine's own track list, not from the request.
        QTRY_COMPARE(selectedId(player->tracks(), type), id);
        // Switching a track, or even turning the video off, must not end the file.
        QVERIFY(player->loaded());
    }

    void seek_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");

        // Every row starts paused at 2 s.
        QTest::newRow("absolute forward") << false << 4.0 << 4.0;
        QTest::newRow("absolute back") << false << 0.5 << 0.5;
        // Relative amounts add to the start: 2 + 2 = 4 here, and 2 - 1.5 = 0.5 in the next row.
        QTest::newRow("relative forward") << true << 2.0 << 4.0;
        QTest::newRow("relative back") << true << -1.5 << 0.5;
    }

    // The tolerance of 0.55 s is one key frame interval plus a little slack. Each target lies at
    // least 1.5 s from the start, so a seek that did nothing cannot pass.
    void seek()
    {
        QFETCH(bool, relative);
        QFETCH(double, amount);
        QFETCH(double, expected);
        auto player = makePlayer();
        player->setPaused(true);
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("tracks.mkv")).toString())), true);
        // The start has to be reached before the seek under test, because a relative seek counts
        // from the current position.
        player->seekAbsolute(2.0);
        QTRY_VERIFY(qAbs(player->position() - 2.0) < 0.1);

        if (relative)
            player->seekRelative(amount);
        else
            player->seekAbsolute(amount);
        // Relative seeks land on a key frame; the clips have one every half second.
        QTRY_VERIFY2(qAbs(player->position() - expected) <= 0.55, qPrintable(QString::number(player->position())));
        // A seek must not resume a paused player.
        QVERIFY(player->paused());
    }

    void cyclePauseToggles()
    {
        auto player = makePlayer();
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("tracks.mkv")).toString())), true);
        QVERIFY(player->playing());
        player->cyclePause();
        // The pause state is polled after each toggle, as it may change a little after the call.
        QTRY_VERIFY(player->paused());
        QVERIFY(!player->playing());
        player->cyclePause();
        QTRY_VERIFY(player->playing());
    }

    void stop()
    {
        auto player = makePlayer();
        QSignalSpy completed(player.get(), &MpvPlayer::completed);
        QCOMPARE(awaitTask(player->open(m_server->url(QStringLiteral("clip.ts")).toString())), true);
        // Waits for real playback, so that stop() interrupts a running file.
        QTRY_VERIFY(player->position() > 0);

        QVERIFY(awaitTask(player->stop()));
        // These two are checked without polling: they must already hold when the stop task
        // completes. The duration is given time to fall back to 0.
        QVERIFY(!player->loaded());
        QVERIFY(!player->playing());
        QTRY_COMPARE(player->duration(), 0.0);
        // One signal with false marks an end that was asked for, unlike the natural end in
        // completesAtEnd().
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.constFirst().constFirst().toBool(), false);
        // Stopping an idle player completes too.
        QVERIFY(awaitTask(player->stop()));
    }

    void volume_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("expected");

        QTest::newRow("within range") << 35.0 << 35.0;
        // Requests are clamped to 0 to 100, so 150 becomes 100 and -5 becomes 0.
        QTest::newRow("above full") << 150.0 << 100.0;
        QTest::newRow("below silence") << -5.0 << 0.0;
    }

    void volume()
    {
        QFETCH(double, requested);
        QFETCH(double, expected);
        auto player = makePlayer();
        // 50 differs from every expected value, so the second wait cannot succeed on the old
        // volume.
        player->setVolume(50);
        QTRY_COMPARE(player->volume(), 50.0);
        player->setVolume(requested);
        QTRY_COMPARE(player->volume(), expected);
    }

    // The first open is started but not awaited, so the second one overtakes it. The older task
    // must still finish, with false, or its caller would wait forever.
    void newerOpenReplacesPendingOne()
    {
        auto player = makePlayer();
        QObject context;
        // Stays empty until the callback runs, which separates a pending open from a failed one.
        std::optional<bool> first;
        QCoro::connect(player->open(m_server->url(QStringLiteral("clip.ts")).toString()), &context,
                       [&first](bool ok) { first = ok; });
        const auto second = awaitTask(player->open(m_server->url(QStringLiteral("tracks.mkv")).toString()));
        QCOMPARE(second, true);
        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, false);
        // Five tracks identify tracks.mkv as the file that ended up loaded.
        QTRY_COMPARE(player->tracks().size(), 5);
    }

    void errorsHideCredentials()
    {
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &MpvPlayer::error);
        // User name and password are path segments here. No such file exists in the folder, so the
        // open fails and produces messages to inspect.
        const QString url = m_server->url(QStringLiteral("live/someuser/s3cretpass/1.ts")).toString();
        QCOMPARE(awaitTask(player->open(url)), false);
        // Without at least one error the loop below would pass without checking anything.
        QTRY_VERIFY(errors.count() > 0);
        for (const auto &signal : errors) {
            const QString message = signal.constFirst().toString();
            QVERIFY2(!message.contains(QLatin1String("s3cretpass")), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1String("someuser")), qPrintable(message));
        }
    }

private:
    // Declared before the server, so the folder is removed only after the server is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;
};

// Written out instead of using a QTest macro, so that initializeEngine() can run after the
// application object exists and before the first player is made.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MpvPlayer::initializeEngine();
    TestMpvPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mpv_player.moc"
