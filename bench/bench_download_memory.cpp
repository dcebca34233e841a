// Peak memory of one download: an endless body (stopped by the body limit) and a valid 500 MB
// body, through the foreground HTTP client and the background worker. Each case runs in a
// child process of its own, so its peak (VmHWM) is its own; the server runs in the parent.
// Each headline is the memory a case added (peak less its start) over the bytes it had to hold:
// the body itself, or the body limit for an endless body. 1.00 x means the body was held once.
//
// The vod500 cases load a valid 500 MB movie list (1.69 million entries, just under the body
// limit) from a panel into a real database file, through the background download and through
// the foreground reload of an activation; their headline is the whole process's peak over the
// body limit. The whole case fetches the list whole and saves it then, as the loading did before
// lists were saved in portions: the reference the two others are measured against.
#include "api_security.h"
#include "app_provider.h"
#include "background_download.h"
#include "database_service.h"
#include "http_client.h"
#include "xtream_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "fakes/body_server.h"

#include <cstdio>
#include <tuple>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kListBytes = qint64(500) * 1000 * 1000;

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

template <typename T>
T waited(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The movie list of the panel at `host` loaded into a fresh database file: through the background
// download (after an instant start) or through an activation's foreground reload. Answers the
// memory in use just before the load and the movies stored.
std::pair<qint64, qint64> loadPanelList(bool background, bool whole, const QString &host)
{
    QTemporaryDir config;
    QTemporaryDir data;
    qputenv("ZAVORA_CONFIG_DIR", config.path().toUtf8());
    qunsetenv("ZAVORA_TMDB_API_KEY");
    qunsetenv("ZAVORA_BACKEND_URL");
    ApiSecurity::reload();
    DatabaseService db(data.filePath(DatabaseService::fileName()));
    ServerProfile profile;
    profile.id = QStringLiteral("1");
    profile.host = host;
    profile.username = QStringLiteral("u");
    profile.password = QStringLiteral("p");
    profile.isActive = true;
    QCoro::waitFor(db.saveServer(profile));
    if (background) {
        // A stored channel and movie: the start is instant and the full list is left to the download.
        StreamList stored;
        for (const char *type : {"live", "movie"}) {
            StreamModel s;
            s.id = QStringLiteral("m3u_") + QLatin1String(type);
            s.name = QStringLiteral("Stored");
            s.url = QStringLiteral("http://127.0.0.1/1");
            s.streamType = QLatin1String(type);
            s.categoryName = QStringLiteral("Export");
            stored << s;
        }
        QCoro::waitFor(db.saveStreams(stored));
    }
    AppProvider p(&db, false);
    p.setXtreamTimeouts({10'000ms, 10'000ms, 10'000ms, 600'000ms});
    AppProvider::CatalogueTimings t;
    t.backgroundDelay = 1h; // the case runs the download itself
    t.portionPause = 0ms;
    t.workerTimeout = 600'000ms;
    p.setCatalogueTimings(t);
    qint64 before = 0;
    if (background) {
        QCoro::waitFor(p._init());
        before = statusKb("VmRSS:");
        QCoro::waitFor(p.download()->_downloadAndSaveType(p.xtreamService()->baseUrl() + "&action=get_vod_streams",
                                                          "get_vod_categories", "movie"));
    } else if (whole) {
        // The list fetched whole and then saved, as every flow did before lists were saved in
        // portions (XtreamService::fetchMovies still answers the whole list): the reference.
        QCoro::waitFor(db.database());
        before = statusKb("VmRSS:");
        XtreamService client(host, profile.username, profile.password, {10'000ms, 10'000ms, 10'000ms, 600'000ms});
        StreamList entries = waited(client.fetchMovies());
        QCoro::waitFor(db.saveStreams(std::move(entries), {QStringLiteral("movie")}));
    } else {
        QCoro::waitFor(db.database());
        before = statusKb("VmRSS:");
        QCoro::waitFor(p.activateServer(profile));
    }
    return {before, waited(db.countStreamsByType(QStringLiteral("movie")))};
}

// The child: one download, then its peak and what it received.
int child(const QString &mode, const QString &url)
{
    qint64 before = statusKb("VmRSS:");
    qint64 received = -1;
    QString error;
    if (mode.startsWith(QLatin1String("panel-"))) {
        std::tie(before, received) = loadPanelList(mode == QLatin1String("panel-worker"),
                                                   mode == QLatin1String("panel-whole"), url);
    } else if (mode == QLatin1String("worker")) {
        BackgroundDownload::BackgroundRequest message;
        message.url = url;
        message.kind = QStringLiteral("movie");
        message.host = QStringLiteral("http://127.0.0.1");
        const BackgroundDownload::BackgroundAnswer answer = BackgroundDownload::_fetchAndParseStreams(message);
        received = answer.entries.size();
    } else {
        HttpClient http;
        const HttpResponse r = QCoro::waitFor(http.get(QUrl(url), {}, std::chrono::minutes(5)));
        received = r.body.size();
        error = r.error;
    }
    std::printf("%lld %lld %lld %s\n", before, statusKb("VmHWM:"), received, qPrintable(error));
    return 0;
}

struct Case {
    const char *name;
    const char *mode;
    QString path;
    qint64 heldBytes;          // what the case must hold at least: its body, or the limit
    bool wholeProcess = false; // the headline is the whole process's peak, not what the case added
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));

    BodyServer server;
    const QString list = QString::number(kListBytes);
    const qint64 movies = server.serveMovieList(kListBytes);
    // The panel's host: its API paths follow.
    const QString panel = server.url(QString()).toString();
    const Case cases[] = {
        {"download.endless_peak_vs_limit", "client", QStringLiteral("/endless"), HttpClient::maxBodySize},
        {"download.list500_peak_vs_body", "client", QStringLiteral("/sized/") + list, kListBytes},
        {"download.list500_unsized_peak_vs_body", "client", QStringLiteral("/unsized/") + list, kListBytes},
        {"download.worker_endless_peak_vs_limit", "worker", QStringLiteral("/endless"), HttpClient::maxBodySize},
        {"download.vod500_peak_vs_cap", "panel-worker", QString(), HttpClient::maxBodySize, true},
        {"download.vod500_fg_peak_vs_cap", "panel-foreground", QString(), HttpClient::maxBodySize, true},
        {"download.vod500_whole_peak_vs_cap", "panel-whole", QString(), HttpClient::maxBodySize, true},
    };
    std::printf("body limit %lld MiB; a 500 MB list is %lld MB; the panel's movie list holds %lld entries\n",
                HttpClient::maxBodySize >> 20, kListBytes / 1000000, movies);
    int status = 0;
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(c.mode),
                   c.wholeProcess ? panel : server.url(c.path).toString()});
        run.waitForFinished(30 * 60 * 1000);
        const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 3) {
            std::printf("%s: the child gave no figures\n", c.name);
            status = 1;
            continue;
        }
        const double startMb = fields[0].toDouble() / 1024.0;
        const double peakMb = fields[1].toDouble() / 1024.0;
        std::printf("%s: %.1f s, started at %.0f MB, received %s, %s\n", c.name, double(clock.elapsed()) / 1000.0,
                    startMb, fields[2].constData(),
                    fields.size() > 3 ? fields.mid(3).join(' ').constData() : "no error");
        std::printf("  peak %.0f MB, %.0f MB added for %.0f MB to hold\n", peakMb, peakMb - startMb,
                    double(c.heldBytes) / (1024.0 * 1024.0));
        const double held = c.wholeProcess ? peakMb : peakMb - startMb;
        std::printf("BENCH %s %.2f x\n", c.name, held * 1024.0 * 1024.0 / double(c.heldBytes));
    }
    return status;
}
