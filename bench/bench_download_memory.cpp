// Peak memory of one download: an endless body (stopped by the body limit) and a valid 500 MB
// body, through the foreground HTTP client and the background worker. Each case runs in a
// child process of its own, so its peak (VmHWM) is its own; the server runs in the parent.
#include "app_provider.h"
#include "http_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <qcoro/qcorotask.h>

#include "fakes/body_server.h"

#include <cstdio>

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

// The child: one download, then its peak and what it received.
int child(const QString &mode, const QString &url)
{
    const qint64 before = statusKb("VmRSS:");
    qint64 received = -1;
    QString error;
    if (mode == QLatin1String("worker")) {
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
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));

    BodyServer server;
    const QString list = QString::number(kListBytes);
    const Case cases[] = {
        {"download.endless_peak", "client", QStringLiteral("/endless")},
        {"download.list500_peak", "client", QStringLiteral("/sized/") + list},
        {"download.list500_unsized_peak", "client", QStringLiteral("/unsized/") + list},
        {"download.worker_endless_peak", "worker", QStringLiteral("/endless")},
    };
    std::printf("body limit %lld MiB; a 500 MB list is %lld MB\n", HttpClient::maxBodySize >> 20,
                kListBytes / 1000000);
    for (const Case &c : cases) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(c.mode), server.url(c.path).toString()});
        run.waitForFinished(10 * 60 * 1000);
        const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 3) {
            std::printf("%s: the child gave no figures\n", c.name);
            continue;
        }
        const double startMb = fields[0].toDouble() / 1024.0;
        const double peakMb = fields[1].toDouble() / 1024.0;
        std::printf("%s: started at %.0f MB, received %s, %s\n", c.name, startMb, fields[2].constData(),
                    fields.size() > 3 ? fields.mid(3).join(' ').constData() : "no error");
        std::printf("BENCH %s %.0f MB\n", c.name, peakMb);
    }
    return 0;
}
