/*
 * Runs a small HTTP/1.1 file server on a thread of its own. The worker lives on that thread,
 * collects bytes per socket, cuts them into request heads and answers them in order of arrival.
 * The MediaServer object stays with the test and holds the fault rules, the request log and the
 * connection count; one mutex guards these, since the test and the worker both use them. The root
 * folder is set before the worker exists and not changed afterwards, so it is read without the
 * lock.
 */
#include "media_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Goes by the last suffix, ignoring case: "clip.ara.SRT" counts as srt. Unknown suffixes are sent
// as plain bytes.
QByteArray contentType(const QString &fileName)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("ts"), "video/mp2t"},
        {QStringLiteral("mkv"), "video/x-matroska"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("m3u8"), "application/vnd.apple.mpegurl"},
        {QStringLiteral("m3u"), "audio/x-mpegurl"},
        {QStringLiteral("srt"), "application/x-subrip"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
    };
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

// Statuses without an entry get a filler phrase, so setStatus can use other numbers too.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Lives on the server thread; its slots run there one at a time, so m_buffers needs no lock. It
// reaches the owner's shared state through the locking methods.
class MediaServerWorker : public QTcpServer {
public:
    explicit MediaServerWorker(MediaServer *owner)
        : m_owner(owner)
    {
        connect(this, &QTcpServer::newConnection, this, &MediaServerWorker::accept);
    }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the queue is drained. Refused
        // connections are counted as well, which lets a test see retries.
        while (QTcpSocket *socket = nextPendingConnection()) {
            m_owner->recordConnection();
            if (m_owner->rules().refusing) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Answers every complete request in the buffer; a request has no body here.
    void serve(QTcpSocket *socket)
    {
        // A head may arrive in pieces, or several heads in one read. An incomplete rest stays here
        // until the next readyRead completes it.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            if (!answer(socket, head)) {
                // This ends the life of the buffer reference, so the loop must not go on.
                // disconnectFromHost still sends what has been written before it closes.
                m_buffers.remove(socket);
                socket->disconnectFromHost();
                return;
            }
        }
    }

    // Returns false when the connection must close.
    bool answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        if (request.size() < 3) {
            reply(socket, 400, {}, {}, false);
            return false;
        }
        // Names are stored in lower case because HTTP header names ignore case. If a header is
        // repeated, the last value wins.
        QHash<QByteArray, QByteArray> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const QByteArray method = request[0];
        const bool keepAlive = headers.value("connection").toLower() != "close"
                               && request[2] == "HTTP/1.1";
        // The query is cut off before decoding, so an encoded %3F stays part of the file name. The
        // path is logged before any check and thus includes requests that end in an error.
        const QString path = QUrl::fromPercentEncoding(request[1].split('?').first());
        m_owner->recordRequest(path);

        if (method != "GET" && method != "HEAD") {
            reply(socket, 405, {}, {}, keepAlive);
            return keepAlive;
        }
        // One copy serves the whole request; a rule changed meanwhile takes effect from the next
        // request on.
        const MediaServer::Rules rules = m_owner->rules();
        const QString name = QDir::cleanPath(path).mid(1);
        // A forced status comes before the header and file checks, so it also works for a file
        // that doesn't exist. 0 is what value() gives for a name without a rule.
        if (const int status = rules.statuses.value(name); status != 0) {
            reply(socket, status, {}, {}, keepAlive);
            return keepAlive;
        }
        for (const auto &[header, value] : rules.required.value(name)) {
            if (headers.value(header.toLower()) != value) {
                reply(socket, 403, {}, {}, keepAlive);
                return keepAlive;
            }
        }
        // cleanPath leaves a leading ".." when the path climbs out of the root.
        const QString file = QDir(m_owner->m_root).filePath(name);
        if (name.isEmpty() || name.startsWith(QLatin1String("..")) || !QFileInfo(file).isFile()) {
            reply(socket, 404, {}, {}, keepAlive);
            return keepAlive;
        }
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly)) {
            reply(socket, 403, {}, {}, keepAlive);
            return keepAlive;
        }
        // With no Content-Length the client can tell the end of the body only by the close, hence
        // the false even if it asked for keep-alive.
        if (rules.live.contains(name)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType(file) + "\r\nConnection: close\r\n\r\n");
            if (method != "HEAD")
                socket->write(input.readAll());
            return false;
        }
        const qint64 size = input.size();
        qint64 first = 0;
        qint64 last = size - 1;
        int status = 200;
        QList<QByteArray> extra{"Accept-Ranges: " + QByteArray(rules.ranges ? "bytes" : "none")};
        const QByteArray range = headers.value("range");
        if (rules.ranges && !range.isEmpty()) {
            static const QRegularExpression pattern(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
            const auto match = pattern.match(QString::fromLatin1(range));
            bool valid = match.hasMatch() && !(match.captured(1).isEmpty() && match.captured(2).isEmpty());
            // For a 1000-byte file, "-200" gives 800 to 999, "200-" gives 200 to 999, and
            // "900-2000" is cut to 900 to 999. "1000-" and "-0" both start at 1000, past the last
            // byte, and get 416. So does a list of ranges, which the pattern doesn't match.
            if (valid) {
                if (match.captured(1).isEmpty()) { // the last n bytes
                    first = std::max<qint64>(0, size - match.captured(2).toLongLong());
                } else {
                    first = match.captured(1).toLongLong();
                    if (!match.captured(2).isEmpty())
                        last = std::min(last, match.captured(2).toLongLong());
                }
                valid = first < size && first <= last;
            }
            if (!valid) {
                reply(socket, 416, {"Content-Range: bytes */" + QByteArray::number(size)}, {}, keepAlive);
                return keepAlive;
            }
            status = 206;
            extra.append("Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                         + QByteArray::number(size));
        }
        extra.append("Content-Type: " + contentType(file));
        input.seek(first);
        const QByteArray body = input.read(last - first + 1);
        // HEAD sends no body but reports the length GET would have, so the size is passed
        // separately.
        reply(socket, status, extra, method == "HEAD" ? QByteArray() : body, keepAlive, body.size());
        return keepAlive;
    }

    // A negative length means that of the body. Content-Length is sent even for empty answers,
    // because on a kept-alive connection the client needs it to find where the next answer starts.
    static void reply(QTcpSocket *socket, int status, const QList<QByteArray> &headers, const QByteArray &body,
                      bool keepAlive, qint64 length = -1)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
        for (const QByteArray &header : headers)
            out += header + "\r\n";
        out += "Content-Length: " + QByteArray::number(length < 0 ? body.size() : length) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        socket->write(out);
        socket->write(body);
    }

    MediaServer *m_owner;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Returns after the listen attempt has finished, so the port is final by then; it stays 0 if
// listening failed.
MediaServer::MediaServer(const QString &rootDir)
    : m_root(rootDir)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MediaServer"));
    m_thread->start();
    QSemaphore ready;
    m_worker = new MediaServerWorker(this);
    m_worker->moveToThread(m_thread);
    // Queued to the worker's thread, because a socket object must be used on the thread it belongs
    // to. Waiting on the semaphore also keeps it alive while the lambda holds a reference to it.
    QMetaObject::invokeMethod(m_worker, [this, &ready] {
        if (m_worker->listen(QHostAddress::LocalHost, 0))
            m_port = m_worker->serverPort();
        ready.release();
    });
    ready.acquire();
}

MediaServer::~MediaServer()
{
    // The worker must be deleted on its own thread while the event loop still runs; after quit()
    // this blocking call would have nobody to carry it out. Its sockets are its children and go
    // with it.
    QMetaObject::invokeMethod(
        m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QUrl MediaServer::url(const QString &fileName) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(QLatin1Char('/') + fileName);
    return url;
}

void MediaServer::setStatus(const QString &fileName, int status)
{
    QMutexLocker lock(&m_mutex);
    if (status == 0)
        m_rules.statuses.remove(fileName);
    else
        m_rules.statuses.insert(fileName, status);
}

void MediaServer::setRefusing(bool refusing)
{
    QMutexLocker lock(&m_mutex);
    m_rules.refusing = refusing;
}

void MediaServer::setRangesEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_rules.ranges = enabled;
}

// Requirements add up and all must hold. The name is compared without case, the value exactly.
void MediaServer::requireHeader(const QString &fileName, const QByteArray &name, const QByteArray &value)
{
    QMutexLocker lock(&m_mutex);
    m_rules.required[fileName].append({name, value});
}

void MediaServer::setLive(const QString &fileName, bool live)
{
    QMutexLocker lock(&m_mutex);
    if (live)
        m_rules.live.insert(fileName);
    else
        m_rules.live.remove(fileName);
}

int MediaServer::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void MediaServer::recordConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_connections;
}

QStringList MediaServer::requestedPaths() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Returns a copy so that the lock isn't held while the worker reads files and writes answers.
MediaServer::Rules MediaServer::rules() const
{
    QMutexLocker lock(&m_mutex);
    return m_rules;
}

void MediaServer::recordRequest(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(path);
}
