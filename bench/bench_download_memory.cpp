// Peak memory of one download: an endless body (stopped by the body limit) and a valid 500 MB
// body, through the foreground HTTP client and the background worker. Each case runs in a
// child process of its own, so its peak (VmHWM) is its own; the server runs in the parent.
// Each headline is the memory a case added (peak less its start) over the bytes it had to hold:
// the body itself, or the body limit for an endless body. 1.00 x means the body was held once.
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
    qint64 heldBytes; // what the case must hold at least: its body, or the limit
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
        {"download.endless_peak_vs_limit", "client", QStringLiteral("/endless"), HttpClient::maxBodySize},
        {"download.list500_peak_vs_body", "client", QStringLiteral("/sized/") + list, kListBytes},
        {"download.list500_unsized_peak_vs_body", "client", QStringLiteral("/unsized/") + list, kListBytes},
        {"download.worker_endless_peak_vs_limit", "worker", QStringLiteral("/endless"), HttpClient::maxBodySize},
    };
    std::printf("body limit %lld MiB; a 500 MB list is %lld MB\n", HttpClient::maxBodySize >> 20,
                kListBytes / 1000000);
    int status = 0;
    for (const Case &c : cases) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(c.mode), server.url(c.path).toString()});
        run.waitForFinished(10 * 60 * 1000);
        const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 3) {
            std::printf("%s: the child gave no figures\n", c.name);
            status = 1;
            continue;
        }
        const double startMb = fields[0].toDouble() / 1024.0;
        const double peakMb = fields[1].toDouble() / 1024.0;
        std::printf("%s: started at %.0f MB, received %s, %s\n", c.name, startMb, fields[2].constData(),
                    fields.size() > 3 ? fields.mid(3).join(' ').constData() : "no error");
        std::printf("  peak %.0f MB, %.0f MB added for %.0f MB to hold\n", peakMb, peakMb - startMb,
                    double(c.heldBytes) / (1024.0 * 1024.0));
        std::printf("BENCH %s %.2f x\n", c.name, (peakMb - startMb) * 1024.0 * 1024.0 / double(c.heldBytes));
    }
    return status;
}
