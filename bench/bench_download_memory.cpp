// Peak memory of one download: an endless body (stopped by the body limit) and a valid 500 MB
// body, through the foreground HTTP client and the background worker. Each case runs in a
// child process of its own, so its peak (VmHWM) is its own; the server runs in the parent.
#include "app_provider.h"
#include "http_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <qcoro/qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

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

// Serves, on 127.0.0.1, "/endless" (a body that never ends), "/list" (500 MB with its length)
// and "/list-unsized" (the same without a length), as fast as the reader takes them.
class Server {
public:
    Server()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { accepting(); });
    }
    ~Server()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
        for (std::thread &t : m_clients)
            t.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void accepting()
    {
        while (!m_stop) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            m_clients.emplace_back([this, client] { serve(client); });
        }
    }
    void serve(int client)
    {
        char request[4096];
        const ssize_t got = ::recv(client, request, sizeof request - 1, 0);
        const QByteArray head = got > 0 ? QByteArray(request, int(got)) : QByteArray();
        const bool endless = head.startsWith("GET /endless");
        const bool sized = head.startsWith("GET /list ");
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (sized)
            answer += "Content-Length: " + QByteArray::number(kListBytes) + "\r\n";
        answer += "\r\n";
        ::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        QByteArray block;
        while (block.size() < 64 * 1024)
            block += R"({"stream_id":123456,"name":"Film","category_id":"1"},)";
        qint64 sent = 0;
        while (!m_stop && (endless || sent < kListBytes)) {
            const qint64 n = endless ? block.size() : std::min<qint64>(block.size(), kListBytes - sent);
            const ssize_t w = ::send(client, block.constData(), size_t(n), MSG_NOSIGNAL);
            if (w <= 0)
                break;
            sent += w;
        }
        ::close(client);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
};

// The child: one download, then its peak and what it received.
int child(const QString &mode, const QString &url)
{
    const qint64 before = statusKb("VmRSS:");
    qint64 received = -1;
    QString error;
    if (mode == QLatin1String("worker")) {
        AppProvider::BackgroundRequest message;
        message.url = url;
        message.kind = QStringLiteral("movie");
        message.host = QStringLiteral("http://127.0.0.1");
        const AppProvider::BackgroundAnswer answer = AppProvider::_fetchAndParseStreams(message);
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
    const char *path;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));

    Server server;
    const Case cases[] = {
        {"download.endless_peak", "client", "/endless"},
        {"download.list500_peak", "client", "/list"},
        {"download.list500_unsized_peak", "client", "/list-unsized"},
        {"download.worker_endless_peak", "worker", "/endless"},
    };
    std::printf("body limit %lld MiB; a 500 MB list is %lld MB\n", HttpClient::maxBodySize >> 20,
                kListBytes / 1000000);
    for (const Case &c : cases) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(c.mode), server.base() + QLatin1String(c.path)});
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
