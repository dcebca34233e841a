// First start against a large account: 50,000 live channels, 100,000 movies and 20,000 series,
// served on 127.0.0.1 through each path (an M3U link, an Xtream account through its M3U export,
// and an Xtream account through its API with samples). For each path: the time from the
// provider's last answer before the splash to the splash leaving, the time until the background
// download is done (the API path at once; the export path on its second start), the peak memory
// of the process, and the longest stretch the UI thread did not run a 1 ms timer.
//
// The fake provider lives in this process, so the memory figure includes its generated bodies.
//
// Headlines are ratios against figures of the same run:
//   firststart.<path>.splash_vs_download     time to the splash leaving over the time the same
//                                            client takes to fetch, one after the other, every
//                                            body the start-up asked for before the splash left
//   firststart.<path>.peak_rss_vs_start      peak memory over the process's memory just before
//                                            the start (provider data already generated)
//   firststart.ui_block[_startup]_vs_idle    the UI thread's longest late tick while downloading
//                                            (while starting) over its longest late tick idle
//   ui.stall_firststart_vs_frame             the longest late tick while starting, over one
//                                            frame at 60 Hz (16.7 ms)
//   ui.stall_download_vs_frame               the same while the background download runs
#include "app_provider.h"
#include "database_service.h"
#include "http_client.h"

#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <tuple>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLive = 50000;
constexpr int kMovies = 100000;
constexpr int kSeries = 20000;

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Longest gap between ticks of a 1 ms timer on the UI thread (late ticks), and the longest
// stretch of the UI thread's own CPU time between two ticks: on a loaded machine a late tick may
// only mean the thread waited for a core, while its CPU time between ticks is work that kept it
// from the event loop.
struct UiWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastCpu = 0;
    qint64 worst = 0;
    qint64 worstCpu = 0;

    UiWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        worst = std::max(worst, now - last);
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }
    void start()
    {
        worst = 0;
        worstCpu = 0;
        clock.start();
        last = 0;
        lastCpu = threadCpuNs();
        timer.start();
    }
    // Late-tick worst and CPU worst, in ms.
    std::pair<double, double> stop()
    {
        tick();
        timer.stop();
        return {double(worst) / 1e6, double(worstCpu) / 1e6};
    }
};

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Peak resident memory since the last reset, in MB.
double peakRssMb()
{
    return statusMb("VmHWM:");
}

void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the event loop until `done` holds or the limit passes.
bool spinUntil(const std::function<bool()> &done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Result {
    double splashAfterAnswerMs = -1;
    double splashMs = -1;     // from the start of the holder
    double backgroundMs = -1; // until both full lists are stored
    double uiStartMs = 0;     // worst late tick during start-up
    double uiDownloadMs = 0;  // worst late tick during the background download
    double busyStartMs = 0;   // worst UI-thread CPU stretch during start-up
    double busyDownloadMs = 0;
    double peakMb = 0;
    QList<FakeRequest> requestsBeforeSplash; // what the start-up fetched before the splash left
    qint64 live = 0, movies = 0, series = 0;
};

// One start of a holder on `db`; returns once the splash left and, when `background`, once
// the background download finished.
Result runStart(DatabaseService *db, FakeServer &server, FakeXtream *xtream, const QList<Clock::time_point> *m3uAnswers,
                bool background, UiWatch &watch)
{
    Result r;
    watch.start();
    const auto started = Clock::now();
    auto p = std::make_unique<AppProvider>(db, false);
    p->setTmdbListWait(100ms);
    Clock::time_point ready{};
    QObject::connect(p.get(), &AppProvider::changed, p.get(), [&] {
        if (p->isReady() && ready == Clock::time_point{})
            ready = Clock::now();
    });
    p->_init();
    if (!spinUntil([&] { return ready != Clock::time_point{}; }, 600s)) {
        std::printf("  start-up did not finish\n");
        return r;
    }
    std::tie(r.uiStartMs, r.busyStartMs) = watch.stop();
    r.requestsBeforeSplash = server.requests();
    r.splashMs = msBetween(started, ready);

    Clock::time_point lastAnswer{};
    if (xtream) {
        for (const FakeXtream::Answered &a : xtream->answered()) {
            if (a.at >= started && a.at <= ready)
                lastAnswer = std::max(lastAnswer, a.at);
        }
    }
    if (m3uAnswers) {
        for (const Clock::time_point &at : *m3uAnswers) {
            if (at >= started && at <= ready)
                lastAnswer = std::max(lastAnswer, at);
        }
    }
    if (lastAnswer != Clock::time_point{})
        r.splashAfterAnswerMs = msBetween(lastAnswer, ready);

    if (background) {
        watch.start();
        const auto from = Clock::now();
        const bool finished = spinUntil(
            [&] { return p->movieLoadState() != QLatin1String("loading") && p->seriesLoadState() == QLatin1String("done"); },
            900s);
        std::tie(r.uiDownloadMs, r.busyDownloadMs) = watch.stop();
        r.backgroundMs = finished ? msBetween(from, Clock::now()) + 0 : -1;
        std::printf("  background: movies %s %d/%d, series %s %d/%d\n",
                    qPrintable(p->movieLoadState()), p->bgMovieSaved(), p->bgMovieTotal(),
                    qPrintable(p->seriesLoadState()), p->bgSeriesSaved(), p->bgSeriesTotal());
    }
    r.live = QCoro::waitFor(db->countStreamsByType(QStringLiteral("live")));
    r.movies = QCoro::waitFor(db->countStreamsByType(QStringLiteral("movie")));
    r.series = QCoro::waitFor(db->countStreamsByType(QStringLiteral("series")));
    QCoro::waitFor(p->dispose());
    p.reset();
    return r;
}

// The network part alone: the same requests through the same client, bodies and all, one after
// the other.
double downloadFloorMs(const FakeServer &server, const QList<FakeRequest> &requests)
{
    HttpClient http;
    QElapsedTimer t;
    t.start();
    for (const FakeRequest &request : requests) {
        QString pathAndQuery = request.path;
        if (!request.rawQuery.isEmpty())
            pathAndQuery += QLatin1Char('?') + QString::fromLatin1(request.rawQuery);
        auto fetching = http.get(server.url(pathAndQuery), {}, std::chrono::minutes(5));
        const HttpResponse response = QCoro::waitFor(std::move(fetching));
        Q_UNUSED(response);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

ServerProfile profileFor(const QString &type, const FakeServer &server)
{
    ServerProfile p;
    p.id = QStringLiteral("1");
    p.type = type;
    p.isActive = true;
    if (type == QLatin1String("xtream")) {
        p.host = server.base();
        p.username = QStringLiteral("user");
        p.password = QStringLiteral("pass");
    } else {
        p.url = server.base() + QStringLiteral("/list.m3u");
    }
    return p;
}

void print(const char *path, const Result &r)
{
    std::printf("  %s: splash %.0f ms after start, %.0f ms after the last answer; background %s; "
                "UI late tick %.1f ms (start-up) / %.1f ms (download), UI busy %.1f / %.1f ms; "
                "peak %.0f MB; stored %lld/%lld/%lld\n",
                path, r.splashMs, r.splashAfterAnswerMs,
                r.backgroundMs < 0 ? "none" : qPrintable(QString::number(r.backgroundMs, 'f', 0) + " ms"),
                r.uiStartMs, r.uiDownloadMs, r.busyStartMs, r.busyDownloadMs, r.peakMb, qlonglong(r.live), qlonglong(r.movies),
                qlonglong(r.series));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("ZAVORA_CONFIG_DIR", config.path().toUtf8());
    qunsetenv("ZAVORA_TMDB_API_KEY");
    qunsetenv("ZAVORA_BACKEND_URL");
    UiWatch watch;

    double worstAfterAnswer = 0;
    double worstUi = 0;      // late ticks during the background downloads
    double worstUiStart = 0; // late ticks during start-up
    double worstBusy = 0;    // UI-thread CPU stretches, start-up and download
    double worstPeakRatio = 0;

    // The same watch with nothing to do: the longest late tick the machine itself gives.
    watch.start();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleLateMs = watch.stop().first;
    std::printf("UI late tick while idle: %.2f ms\n", idleLateMs);

    // ZAVORA_BENCH_PATHS=m3u,xtream_api runs only those paths (for profiling one of them).
    const QStringList only = qEnvironmentVariable("ZAVORA_BENCH_PATHS").split(u',', Qt::SkipEmptyParts);
    for (const char *path : {"m3u", "xtream_export", "xtream_api"}) {
        const QString name = QString::fromLatin1(path);
        if (!only.isEmpty() && !only.contains(name))
            continue;
        const bool m3u = name == QLatin1String("m3u");
        QTemporaryDir dir;
        DatabaseService db(dir.filePath(DatabaseService::fileName()));
        FakeServer server;
        auto xtream = std::make_unique<FakeXtream>(server);
        xtream->serveGenerated(kLive, kMovies, kSeries, 40);
        if (name == QLatin1String("xtream_api"))
            xtream->override(FakeXtream::kExport, FakeResponse::status(404));
        // The plain link serves the same playlist as the export, on a route that notes when it
        // answered.
        auto m3uAnswers = std::make_shared<QList<Clock::time_point>>();
        auto m3uLock = std::make_shared<QMutex>();
        if (m3u) {
            const QByteArray body = FakeXtream::generatedM3u(
                xtream::Account(server.base(), QStringLiteral("user"), QStringLiteral("pass")), kLive,
                kMovies, kSeries, 40);
            server.route(QStringLiteral("/list.m3u"), [body, m3uAnswers, m3uLock](const FakeRequest &) {
                QMutexLocker guard(m3uLock.get());
                m3uAnswers->append(Clock::now());
                return FakeResponse::ok(body, "audio/x-mpegurl", "utf-8");
            });
        }
        std::printf("== %s\n", path);
        QCoro::waitFor(db.saveServer(profileFor(m3u ? QStringLiteral("m3u") : QStringLiteral("xtream"), server)));

        resetPeakRss();
        const double startMb = statusMb("VmRSS:");
        Result first;
        if (m3u) {
            first = runStart(&db, server, nullptr, m3uAnswers.get(), false, watch);
        } else {
            first = runStart(&db, server, xtream.get(), nullptr, name == QLatin1String("xtream_api"), watch);
        }
        first.peakMb = peakRssMb();
        print("first start", first);
        worstAfterAnswer = std::max(worstAfterAnswer, first.splashAfterAnswerMs);
        worstUi = std::max(worstUi, first.uiDownloadMs);
        worstUiStart = std::max(worstUiStart, first.uiStartMs);
        worstBusy = std::max({worstBusy, first.busyStartMs, first.busyDownloadMs});
        worstPeakRatio = std::max(worstPeakRatio, first.peakMb / startMb);

        if (name == QLatin1String("xtream_export")) {
            // The export sets no "complete" marks: the second start downloads the full lists
            // behind the home screen and they supersede the exported copies.
            resetPeakRss();
            const double secondStartMb = statusMb("VmRSS:");
            server.clearRequests();
            Result second = runStart(&db, server, xtream.get(), nullptr, true, watch);
            second.peakMb = peakRssMb();
            print("second start", second);
            worstUi = std::max(worstUi, second.uiDownloadMs);
            worstUiStart = std::max(worstUiStart, second.uiStartMs);
            worstBusy = std::max({worstBusy, second.busyStartMs, second.busyDownloadMs});
            worstPeakRatio = std::max(worstPeakRatio, second.peakMb / secondStartMb);
        }
        const double downloadMs = downloadFloorMs(server, first.requestsBeforeSplash);
        std::printf("  memory before the start %.0f MB, peak %.0f MB; the %lld requests before the splash "
                    "fetched again one by one: %.0f ms\n",
                    startMb, first.peakMb, qlonglong(first.requestsBeforeSplash.size()), downloadMs);
        std::printf("BENCH firststart.%s.splash_vs_download %.2f x\n", path,
                    downloadMs > 0 ? first.splashMs / downloadMs : 0.0);
        std::printf("BENCH firststart.%s.peak_rss_vs_start %.2f x\n", path, first.peakMb / startMb);
        std::fflush(stdout);
    }

    std::printf("worst: splash %.0f ms after the last answer; UI late tick %.1f ms (start-up), %.1f ms "
                "(download), %.2f ms idle; UI busy %.1f ms\n",
                worstAfterAnswer, worstUiStart, worstUi, idleLateMs, worstBusy);
    std::printf("BENCH firststart.ui_block_startup_vs_idle %.2f x\n", worstUiStart / idleLateMs);
    std::printf("BENCH firststart.ui_block_vs_idle %.2f x\n", worstUi / idleLateMs);
    std::printf("BENCH firststart.peak_rss_vs_start %.2f x\n", worstPeakRatio);
    constexpr double frameMs = 1000.0 / 60.0;
    std::printf("BENCH ui.stall_firststart_vs_frame %.2f x\n", worstUiStart / frameMs);
    std::printf("BENCH ui.stall_download_vs_frame %.2f x\n", worstUi / frameMs);
    return 0;
}
