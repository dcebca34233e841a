/*
 * Serves scripted HTTP answers on the loopback interface from a thread of its own and records the
 * requests it gets. The worker collects a connection's bytes until a request is complete, asks the
 * owning server's respond() for the answer, then writes it in the manner the answer asks for:
 * whole, delayed, cut short or in small pieces. Each connection carries one request. Routes,
 * fallback and request log are shared with the test's thread under a mutex, while sockets and
 * their buffers are touched on the server thread.
 */
#include "fake_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <zlib.h>

// ---- Helpers --------------------------------------------------------------------------------

QByteArray gzipBytes(QByteArrayView data)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream without growing the buffer.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the first match when a field is repeated. A missing field and an empty one both give an
// empty result; hasHeader() tells them apart.
QByteArray FakeRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &pair : headers) {
        if (sameName(pair.first, name))
            return true;
    }
    return false;
}

QString FakeRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

FakeResponse FakeResponse::ok(QByteArray body, QByteArray contentType, QByteArray charset)
{
    FakeResponse r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    r.charset = std::move(charset);
    return r;
}

FakeResponse FakeResponse::json(QByteArray body)
{
    return ok(std::move(body), "application/json", "utf-8");
}

FakeResponse FakeResponse::status(int code, QByteArray body)
{
    FakeResponse r;
    r.code = code;
    r.body = std::move(body);
    return r;
}

FakeResponse FakeResponse::redirect(int code, const QString &location)
{
    FakeResponse r;
    r.code = code;
    r.headers.append({"location", location.toUtf8()});
    return r;
}

// ---- Worker (lives on the server thread) ----------------------------------------------------

class FakeServerWorker : public QTcpServer {
public:
    explicit FakeServerWorker(FakeServer *owner)
        : m_owner(owner)
    {
        connect(this, &QTcpServer::newConnection, this, &FakeServerWorker::accept);
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Buffers are keyed by address. Without this, a new socket allocated at the same
            // address could inherit the bytes of a dead one.
            connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        }
    }

    // Runs again on each arrival of data and parses from the start of the buffer until head and
    // body are both complete.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        if (buffer.isNull())
            buffer = QByteArray(""); // marks "request still being read"
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeRequest request;
        // Splitting on the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes below.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (sameName(request.headers.last().first, "content-length"))
                length = request.headers.last().second.toLongLong();
        }
        // `end` is where the blank-line separator starts, and 4 is its length. With end 100 and
        // length 20, a buffer of 110 bytes holds 6 of the body and waits; 124 is enough. Without
        // Content-Length the body counts as empty.
        if (buffer.size() - end - 4 < length)
            return; // body still arriving
        // Must be copied before the next line removes the buffer that `buffer` refers to.
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        // Further bytes on this connection are ignored rather than parsed as a second request.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

        if (start.size() < 3) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        request.method = start[0];
        const QByteArray target = start[1];
        const qsizetype q = target.indexOf('?');
        // The target is split at the question mark before decoding, so an encoded "%3F" stays part
        // of the path. Routes are matched against the decoded path.
        request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        if (q >= 0) {
            request.rawQuery = target.mid(q + 1);
            request.query.setQuery(QString::fromLatin1(request.rawQuery));
        }
        // The handler runs on the server thread, so one that blocks holds up every other
        // connection. The request is logged even if the answer turns out to be silent.
        FakeResponse response = m_owner->respond(request);
        if (response.silent)
            return; // keep the connection open, say nothing
        if (response.delay.count() > 0) {
            // The client may hang up during the delay and its socket be deleted; the guard then
            // reads as null. The counter goes down in either case.
            QPointer<QTcpSocket> guard(socket);
            ++m_owner->m_delayed;
            QTimer::singleShot(response.delay, this, [this, guard, response] {
                if (guard)
                    answer(guard, response);
                --m_owner->m_delayed;
            });
        } else {
            answer(socket, response);
        }
    }

    void answer(QTcpSocket *socket, const FakeResponse &response)
    {
        // Raw bytes go out as they are, and the status, headers and framing options are ignored.
        if (!response.raw.isEmpty()) {
            socket->write(response.raw);
            socket->disconnectFromHost();
            return;
        }
        // Compression comes first and chunking wraps its result, matching the order in which a
        // client undoes Transfer-Encoding and then Content-Encoding.
        QByteArray body = response.gzip ? gzipBytes(response.body) : response.body;
        if (response.chunked) {
            QByteArray framed;
            // Chunk sizes are written in hexadecimal: a body of 5000 bytes becomes chunks "1000"
            // (4096) and "388" (904), followed by the closing zero chunk.
            for (qsizetype from = 0; from < body.size(); from += 4096) {
                const QByteArray piece = body.mid(from, 4096);
                framed += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            body = framed + "0\r\n\r\n";
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.code) + ' ' + reason(response.code) + "\r\n";
        if (!response.contentType.isEmpty()) {
            head += "Content-Type: " + response.contentType;
            if (!response.charset.isEmpty())
                head += "; charset=" + response.charset;
            head += "\r\n";
        }
        if (response.gzip)
            head += "Content-Encoding: gzip\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        else
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head);

        // The cut counts bytes of the framed body, after gzip and chunking. The head already
        // announces the full framing, so the client can tell that something is missing; 0 sends
        // the head alone.
        if (response.closeAfter >= 0) {
            socket->write(body.left(response.closeAfter));
            socket->flush();
            QPointer<QTcpSocket> guard(socket);
            // Give the bytes a moment to leave before the connection drops.
            QTimer::singleShot(50, this, [guard] {
                if (guard)
                    guard->abort();
            });
            return;
        }
        if (response.trickle.count() > 0) {
            // A piece of at least one byte ensures that `from` advances; with zero the sending
            // would not end.
            trickle(socket, body, 0, response.trickle, std::max<qsizetype>(1, response.trickleBytes));
            return;
        }
        socket->write(body);
        // Closes once the pending bytes are written, unlike abort(), which discards them.
        socket->disconnectFromHost();
    }

    // Sends one piece and schedules itself for the next. A body of 10 bytes in pieces of 4 goes
    // out as 4, 4 and 2, and a fourth call closes the connection. The chain stops early if the
    // client has gone.
    void trickle(QTcpSocket *socket, QByteArray body, qsizetype from, std::chrono::milliseconds every,
                 qsizetype piece)
    {
        if (from >= body.size()) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(from, piece));
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(every, this, [this, guard, body, from, every, piece] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                trickle(guard, body, from + piece, every, piece);
        });
    }

    FakeServer *m_owner;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// ---- FakeServer -----------------------------------------------------------------------------

FakeServer::FakeServer()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeServer"));
    m_thread->start();
    m_worker = new FakeServerWorker(this);
    m_worker->moveToThread(m_thread);
    QSemaphore ready;
    // Listening has to happen on the worker's own thread, where its socket events are handled.
    // Port 0 lets the system choose a free one.
    QMetaObject::invokeMethod(m_worker, [this, &ready] {
        if (m_worker->listen(QHostAddress::LocalHost, 0))
            m_port = m_worker->serverPort();
        ready.release();
    });
    // Waits until the port is known, so base() is usable as soon as the constructor returns. It
    // also keeps `ready` alive while the other thread refers to it.
    ready.acquire();
}

FakeServer::~FakeServer()
{
    // Sockets and timers must be destroyed on the thread they live on. The call blocks until that
    // is done, so the event loop is still running when it is needed; for the same reason a handler
    // must not destroy the server.
    QMetaObject::invokeMethod(
        m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString FakeServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl FakeServer::url(const QString &pathAndQuery) const
{
    return QUrl(base() + pathAndQuery);
}

// Replaces an earlier handler for the same path. The path is given without a query, since requests
// are looked up by path alone.
void FakeServer::route(const QString &path, FakeHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, std::move(handler));
}

void FakeServer::route(const QString &path, FakeResponse response)
{
    route(path, [response = std::move(response)](const FakeRequest &) { return response; });
}

void FakeServer::unroute(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_routes.remove(path);
}

void FakeServer::setFallback(FakeHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_fallback = std::move(handler);
}

QList<FakeRequest> FakeServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<FakeRequest> FakeServer::requests(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

void FakeServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

// Called by the worker on the server thread. A route for the exact path wins over the fallback,
// and with neither the answer is 404.
FakeResponse FakeServer::respond(const FakeRequest &request)
{
    // A copy, so the test may replace or remove the route while this handler is running.
    FakeHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        handler = m_routes.value(request.path, m_fallback);
    }
    // Called outside the lock so a handler may use the server's own accessors.
    return handler ? handler(request) : FakeResponse::status(404, "not found");
}
