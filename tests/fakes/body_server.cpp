#include "body_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

BodyServer::BodyServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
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

BodyServer::~BodyServer()
{
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
    for (std::thread &t : m_clients)
        t.join();
}

QUrl BodyServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void BodyServer::accepting()
{
    while (!m_stop) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_clients.emplace_back([this, client] { serve(client); });
    }
}

void BodyServer::serve(int client)
{
    char request[4096];
    const ssize_t got = ::recv(client, request, sizeof request - 1, 0);
    const QByteArray line = got > 0 ? QByteArray(request, int(got)).split('\n').first() : QByteArray();
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray path = parts.size() > 1 ? parts[1] : QByteArray();
    const bool endless = path == "/endless";
    const bool sized = path.startsWith("/sized/");
    const qint64 total = path.mid(path.lastIndexOf('/') + 1).toLongLong();
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    if (sized)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "\r\n";
    ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    // Catalogue-like bytes, so a reader that looks at them sees a plausible list.
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += R"({"stream_id":123456,"name":"Film","category_id":"1"},)";
    qint64 sent = 0;
    while (!m_stop && (endless || sent < total)) {
        const qint64 n = endless ? block.size() : std::min<qint64>(block.size(), total - sent);
        const ssize_t w = ::send(client, block.constData(), size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            break;
        sent += w;
        m_sent += w;
    }
    ::close(client);
}
