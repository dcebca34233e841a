#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <functional>

class QThread;
class FakeServerWorker;

// One request as the fake server received it.
struct FakeRequest {
    QByteArray method;                            // "GET", "POST", "DELETE", ...
    QString path;                                 // decoded path, e.g. "/player_api.php"
    QByteArray rawQuery;                          // query exactly as sent (without '?')
    QUrlQuery query;                              // the same, parsed (query.queryItemValue("username", QUrl::FullyDecoded))
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;

    // First header with this name, ignoring case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // Decoded value of one query item ("" when absent).
    QString queryValue(const QString &key) const;
};

// What to answer. Defaults: 200, no extra headers, empty body, answered at once.
struct FakeResponse {
    int code = 200;                               // HTTP status
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, written as given
    QByteArray body;
    QByteArray contentType = "text/plain"; // empty: no Content-Type header
    QByteArray charset;                    // appended to Content-Type as "; charset=<charset>"
    bool gzip = false;                     // send the body gzip-compressed with Content-Encoding: gzip
    std::chrono::milliseconds delay{0};    // wait this long before answering
    bool silent = false;                   // accept the request and never answer
    std::chrono::milliseconds trickle{0};  // send the body in small pieces, one per interval
    qsizetype trickleBytes = 1;            // size of one trickled piece
    qint64 closeAfter = -1;                // announce the whole body, send this many bytes, then close
    bool chunked = false;                  // frame the body in chunks instead of Content-Length
                                           // (closeAfter then counts the framed bytes)
    QByteArray raw;                        // when set: written verbatim (malformed HTTP), then close

    static FakeResponse ok(QByteArray body, QByteArray contentType = "text/plain", QByteArray charset = {});
    static FakeResponse json(QByteArray body); // application/json; charset=utf-8
    static FakeResponse status(int code, QByteArray body = {});
    static FakeResponse redirect(int code, const QString &location); // 301/302/307/308 with "location"
};

// Handlers run on the server's own thread: they must only touch thread-safe state (or data
// they captured by value).
using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

// A small HTTP/1.1 server on 127.0.0.1, port chosen by the OS, serving canned answers from its own
// thread (so a test may block its main thread while a request is in flight). Routes match the
// decoded path exactly; a handler may look at the method, query, headers and body. Unrouted
// paths get 404. Every answer closes its connection. Records every request it receives.
class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (no trailing slash).
    QString base() const;
    // base() + pathAndQuery, which must begin with '/', e.g. url("/list.m3u?x=1").
    QUrl url(const QString &pathAndQuery) const;

    void route(const QString &path, FakeHandler handler);
    void route(const QString &path, FakeResponse response);
    void unroute(const QString &path);
    // Handler for every path without a route (default: 404).
    void setFallback(FakeHandler handler);

    QList<FakeRequest> requests() const;
    // Requests to one path, in order.
    QList<FakeRequest> requests(const QString &path) const;
    void clearRequests();
    // Answers held back by their delay that have not gone out yet.
    int delayedAnswers() const { return m_delayed; }

private:
    friend class FakeServerWorker;
    FakeResponse respond(const FakeRequest &request);

    quint16 m_port = 0;
    QThread *m_thread = nullptr;
    FakeServerWorker *m_worker = nullptr;
    mutable QMutex m_mutex;
    QHash<QString, FakeHandler> m_routes;
    FakeHandler m_fallback;
    QList<FakeRequest> m_requests;
    std::atomic_int m_delayed{0};
};

// gzip-compresses bytes (also handy for tests that build answers by hand).
QByteArray gzipBytes(QByteArrayView data);
