#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>
#include <vector>

// A bare HTTP server on 127.0.0.1 that sends bodies as fast as the reader takes them, from
// threads of its own, and counts what it managed to send. Paths:
//   /endless           a body that never ends (no length; the connection closes on the reader);
//   /sized/<bytes>     that many bytes, announced by Content-Length;
//   /unsized/<bytes>   that many bytes without a length (ended by closing).
// Memory tests and benchmarks need this: FakeServer builds whole answers in memory first.
class BodyServer {
public:
    BodyServer();
    ~BodyServer();
    BodyServer(const BodyServer &) = delete;
    BodyServer &operator=(const BodyServer &) = delete;

    QUrl url(const QString &path) const;
    qint64 sent() const { return m_sent; }

private:
    void accepting();
    void serve(int client);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
};
