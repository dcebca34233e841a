// Channel zapping on the state holder with the real engine (no drawing, no audio device) over a
// loopback server: time from playStream to the first frame ready to show, for MPEG-TS and HLS
// channels, and the resident memory after many zaps. The MPEG-TS channel is served as a live one
// comes: no length, no ranges, a short burst and then the stream's own pace. A finite file on a
// server with ranges is measured beside it: there the demuxer reads the file's end to learn its
// length, a cost live channels never have.
//
// The peer is the mpv command-line player, started once and driven over its IPC socket, with
// the same engine defaults, outputs and loopback streams: the same first frame (its file-loaded
// then playback-restart events) without the holder's work around it.
//
// Prints details, then the headline lines:
//   BENCH zap.first_frame_vs_mpv <r> x          median over 20 zaps, MPEG-TS channels (live-like),
//                                               over the command-line player's median
//   BENCH zap.ts_file_first_frame_vs_mpv <r> x  the same over a finite file with ranges
//   BENCH zap.hls_first_frame_vs_mpv <r> x      the same over HLS channels
//   BENCH zap.rss_after_vs_warm <r> x           resident memory after 200 more zaps over after a warm-up

#include "app_provider.h"
#include "database_service.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "mpv_player.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QThread>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int timedZaps = 20;
constexpr int warmUpZaps = 20;
constexpr int memoryZaps = 200;

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096.0 / (1024.0 * 1024.0);
}

bool makeHls(const QString &dir, const QString &source, const QString &playlist)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-i", source, "-c", "copy", "-f", "hls",
                  "-hls_time", "2", "-hls_list_size", "0", playlist});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// One MPEG-TS file sent like a live channel to every client that asks for anything.
class LiveChannelServer : public QObject {
public:
    LiveChannelServer(QByteArray body, double seconds)
        : m_body(std::move(body)),
          m_bytesPerTick(qint64(double(m_body.size()) / seconds * tickMs / 1000.0))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/live.ts").arg(m_server.serverPort())); }

private:
    static constexpr int tickMs = 40;
    static constexpr double burstSeconds = 2.0;

    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            const bool answered = request->endsWith("\r\n\r\n");
            *request += socket->readAll();
            if (answered || !request->endsWith("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: none\r\n"
                          "Connection: close\r\n\r\n");
            const qint64 burst = qint64(double(m_bytesPerTick) * burstSeconds * 1000.0 / tickMs);
            auto sent = std::make_shared<qint64>(std::min<qint64>(burst, m_body.size()));
            socket->write(m_body.constData(), *sent);
            auto *pace = new QTimer(socket);
            connect(pace, &QTimer::timeout, socket, [this, socket, sent, pace] {
                const qint64 n = std::min<qint64>(m_bytesPerTick, m_body.size() - *sent);
                if (n <= 0) {
                    pace->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(m_body.constData() + *sent, n);
                *sent += n;
            });
            pace->start(tickMs);
        });
    }

    QTcpServer m_server;
    QByteArray m_body;
    qint64 m_bytesPerTick;
};

StreamModel channel(const QUrl &base, int number)
{
    StreamModel s;
    s.id = QStringLiteral("ch%1").arg(number);
    s.name = QStringLiteral("Channel %1").arg(number);
    // A query of its own per channel: the server answers the same file, the player sees new streams.
    QUrl url = base;
    url.setQuery(QStringLiteral("channel=%1").arg(number));
    s.url = url.toString();
    s.streamType = QStringLiteral("live");
    s.categoryName = QStringLiteral("Bench");
    return s;
}

// Starts playStream as a screen does (not awaited) and waits for the first frame.
// Returns milliseconds, or -1 when nothing showed within the limit.
double zap(AppProvider &provider, const StreamModel &entry)
{
    auto *player = qobject_cast<MpvPlayer *>(provider.player());
    QEventLoop loop;
    bool loaded = false;
    double elapsed = -1;
    QElapsedTimer clock;
    const auto onLoaded = QObject::connect(player, &MpvPlayer::fileLoaded, &loop, [&] { loaded = true; });
    const auto onFrame = QObject::connect(player, &MpvPlayer::playbackRestarted, &loop, [&] {
        if (!loaded)
            return;
        elapsed = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    clock.start();
    auto playing = provider.playStream(entry);
    Q_UNUSED(playing);
    loop.exec();
    QObject::disconnect(onLoaded);
    QObject::disconnect(onFrame);
    return elapsed;
}

// The mpv command-line player, idle, taking loadfile commands over its JSON IPC socket.
class MpvCli {
public:
    ~MpvCli()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_socket.write(R"({"command":["quit"]})"
                       "\n");
        m_socket.flush();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool start(const QString &dir)
    {
        const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
        if (mpv.isEmpty())
            return false;
        const QString socketPath = dir + QStringLiteral("/mpv.sock");
        // The options the engine sets, and nothing else: no configuration of the machine's user.
        m_process.start(mpv, {"--no-config", "--idle=yes", "--vo=null", "--ao=null", "--keep-open=no", "--ytdl=no",
                              "--osc=no", "--input-default-bindings=no", "--really-quiet",
                              "--input-ipc-server=" + socketPath});
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            m_socket.connectToServer(socketPath);
            if (m_socket.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Milliseconds from loadfile to the first playback start of the new file; -1 on time-out.
    double zap(const QUrl &url)
    {
        QEventLoop loop;
        bool loaded = false;
        double elapsed = -1;
        QElapsedTimer clock;
        const auto reading = QObject::connect(&m_socket, &QLocalSocket::readyRead, &loop, [&] {
            while (m_socket.canReadLine()) {
                const QString event = QJsonDocument::fromJson(m_socket.readLine()).object().value("event").toString();
                if (event == QLatin1String("file-loaded")) {
                    loaded = true;
                } else if (event == QLatin1String("playback-restart") && loaded && elapsed < 0) {
                    elapsed = double(clock.nsecsElapsed()) / 1e6;
                    loop.quit();
                }
            }
        });
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        clock.start();
        const QJsonObject command{{"command", QJsonArray{"loadfile", url.toString(), "replace"}}};
        m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
        loop.exec();
        QObject::disconnect(reading);
        return elapsed;
    }

private:
    QProcess m_process;
    QLocalSocket m_socket;
};

struct Figures {
    double median = 0;
    double p90 = 0;
    double min = 0;
    double max = 0;
    int failed = 0;
};

Figures measureWith(const std::function<double(const StreamModel &)> &zapOnce, const QUrl &base, int count,
                    int firstNumber)
{
    std::vector<double> times;
    Figures f;
    for (int i = 0; i < count; ++i) {
        const double ms = zapOnce(channel(base, firstNumber + i));
        if (ms < 0)
            ++f.failed;
        else
            times.push_back(ms);
        // A viewer stays a moment on each channel; it also lets the history writes settle.
        QEventLoop pause;
        QTimer::singleShot(150, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    f.min = times.front();
    f.max = times.back();
    return f;
}

Figures measure(AppProvider &provider, const QUrl &base, int count, int firstNumber)
{
    return measureWith([&](const StreamModel &entry) { return zap(provider, entry); }, base, count, firstNumber);
}

Figures measureCli(MpvCli &cli, const QUrl &base, int count, int firstNumber)
{
    return measureWith([&](const StreamModel &entry) { return cli.zap(QUrl(entry.url)); }, base, count, firstNumber);
}

void printFigures(const char *name, const Figures &f)
{
    std::printf("%-8s median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms, failed %d\n", name, f.median,
                f.p90, f.min, f.max, f.failed);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("ZAVORA_MPV_VO", "null");
    qputenv("ZAVORA_MPV_AO", "null");
    QGuiApplication app(argc, argv);
    MpvPlayer::initializeEngine();

    QTemporaryDir media;
    QTemporaryDir data;
    MediaFactory::ClipOptions options;
    options.width = 1280;
    options.height = 720;
    options.keyframeSeconds = 1.0;
    if (MediaFactory::makeClip(media.path(), QStringLiteral("live.ts"), 20, options).isEmpty()
        || !makeHls(media.path(), QStringLiteral("live.ts"), QStringLiteral("live.m3u8"))) {
        std::fprintf(stderr, "could not make the media\n");
        return 1;
    }
    MediaServer server(media.path());
    QFile liveFile(media.filePath(QStringLiteral("live.ts")));
    if (!liveFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "could not read the media\n");
        return 1;
    }
    LiveChannelServer liveServer(liveFile.readAll(), 20);
    DatabaseService database(data.filePath(DatabaseService::fileName()));
    MpvPlayer engine;
    auto provider = std::make_unique<AppProvider>(
        AppProvider::Services{.database = &database, .engine = &engine}, false);

    std::printf("channels: 1280x720 H.264 at 25 fps, keyframe every second, served on 127.0.0.1\n");
    std::printf("first frame: playStream started to the engine's first playback start of the new file\n");
    const QUrl ts = liveServer.url();
    const QUrl tsFile = server.url(QStringLiteral("live.ts"));
    const QUrl hls = server.url(QStringLiteral("live.m3u8"));

    measure(*provider, ts, 3, 0); // the engine's first start loads its decoders
    const Figures tsFigures = measure(*provider, ts, timedZaps, 100);
    const Figures hlsFigures = measure(*provider, hls, timedZaps, 200);
    const qsizetype requestsBefore = server.requestedPaths().size();
    const Figures fileFigures = measure(*provider, tsFile, timedZaps, 300);
    const double fileRequests = double(server.requestedPaths().size() - requestsBefore) / timedZaps;
    printFigures("MPEG-TS", tsFigures);
    printFigures("HLS", hlsFigures);
    printFigures("TS file", fileFigures);

    // The peer on the same streams, one after the other so the two never share the machine.
    MpvCli cli;
    if (!cli.start(data.path())) {
        std::fprintf(stderr, "the mpv command-line player is not available: no peer figures\n");
        return 1;
    }
    measureCli(cli, ts, 3, 5000);
    const Figures cliTs = measureCli(cli, ts, timedZaps, 5100);
    const Figures cliHls = measureCli(cli, hls, timedZaps, 5200);
    const Figures cliFile = measureCli(cli, tsFile, timedZaps, 5300);
    std::printf("mpv command-line player, same streams and options:\n");
    printFigures("MPEG-TS", cliTs);
    printFigures("HLS", cliHls);
    printFigures("TS file", cliFile);
    std::printf("the TS file (%.1f MB, 20 s) on a server with ranges: %.1f HTTP requests per zap\n",
                double(liveFile.size()) / (1024.0 * 1024.0), fileRequests);

    measure(*provider, ts, warmUpZaps, 1000);
    const double before = residentMb();
    Figures memoryRun;
    for (int done = 0; done < memoryZaps; done += 50) {
        const Figures part = measure(*provider, done % 100 == 0 ? ts : hls, 50, 2000 + done);
        memoryRun.failed += part.failed;
        std::printf("after %d more zaps: resident %.1f MB\n", done + 50, residentMb());
    }
    const double after = residentMb();
    std::printf("resident memory: %.1f MB after warm-up, %.1f MB after %d more zaps (%d failed)\n", before,
                after, memoryZaps, memoryRun.failed);

    const auto ratio = [](const Figures &ours, const Figures &peer) {
        return ours.failed || peer.failed || peer.median <= 0 ? 0.0 : ours.median / peer.median;
    };
    std::printf("BENCH zap.first_frame_vs_mpv %.2f x\n", ratio(tsFigures, cliTs));
    std::printf("BENCH zap.ts_file_first_frame_vs_mpv %.2f x\n", ratio(fileFigures, cliFile));
    std::printf("BENCH zap.hls_first_frame_vs_mpv %.2f x\n", ratio(hlsFigures, cliHls));
    std::printf("BENCH zap.rss_after_vs_warm %.2f x\n", after / before);

    auto stopping = provider->dispose();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    provider.reset();
    return 0;
}
