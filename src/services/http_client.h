#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Request headers in the order they are sent; names keep the caller's spelling.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

enum class RedirectPolicy {
    Follow, // same-or-safer redirects are followed and only the final answer is returned
    Manual, // a 3xx answer is returned as it came, "location" included
};

// One finished exchange. A failure never throws: it shows as status 0 and/or `error`.
struct HttpResponse {
    // HTTP status of the final answer; 0 when no answer arrived (refused, timed out, reset, ...).
    int status = 0;
    // The total deadline passed and the request was aborted.
    bool timedOut = false;
    // Why the exchange failed below HTTP (no answer, time-out, body too large, bad compression);
    // empty when an answer arrived intact, whatever its status. Never holds the URL.
    QString error;
    // Raw response headers as received (names as the server spelled them).
    HttpHeaders headers;
    // Charset declared by Content-Type, lower-case ("" when none).
    QByteArray charset;
    // The body, already decompressed.
    QByteArray body;

    // Value of the first header with this name, ignoring case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // An intact answer with this status.
    bool is(int code) const { return status == code && error.isEmpty(); }
    // The body as text under decodeBody's rules. Decodes on the calling thread.
    QString text() const;
};

// Text of a body: the declared charset when it names one the platform knows (windows-1256,
// ISO-8859-x, ...); otherwise UTF-8 when the bytes are valid UTF-8, and else line by line: UTF-8
// for the lines that are valid UTF-8 and Latin-1 for the others (undeclared UTF-8 is common and a
// stray byte must not garble the whole body). Every byte-order mark at the start is dropped.
// Safe on any thread.
QString decodeBody(QByteArrayView bytes, QByteArrayView declaredCharset);

// True when these bytes decode as UTF-8 without error. Fast enough for catalogue-sized bodies.
bool isValidUtf8(QByteArrayView bytes);

// The charset parameter of a Content-Type value, lower-case and unquoted ("" when none).
QByteArray charsetOf(QByteArrayView contentType);

// Inflates a gzip or zlib stream (raw deflate as a fallback); nothing when the data is corrupt or
// grows beyond `limit` bytes. Safe on any thread.
std::optional<QByteArray> inflateBody(QByteArrayView compressed, qint64 limit);

// True when a reply that ended with `error` and HTTP `status` still holds an intact answer: Qt
// reports 4xx/5xx answers as errors of their own, which only mirror the status. Any other error
// (a reset, a cut body, a refused decompression, ...) is a failed exchange.
bool errorMirrorsStatus(int error, int status);

// Takes a reply's body as it arrives, up to a limit. A declared length past the limit, or more
// bytes than would fit, refuses the answer at once (the reply is aborted, the body dropped), so
// nothing beyond the limit and Qt's read buffer is ever held.
class BodyReader {
public:
    explicit BodyReader(qint64 limit)
        : m_limit(limit) {}

    // Reads what has arrived, at most `slice` bytes.
    void take(QNetworkReply *reply, qint64 slice);
    bool tooLarge() const { return m_tooLarge; }
    const QByteArray &body() const { return m_body; }
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }

private:
    qint64 m_limit;
    QByteArray m_body;
    bool m_sized = false;
    bool m_tooLarge = false;
};

// Small coroutine front of one QNetworkAccessManager; lives on the main thread.
//
// Every call takes a total deadline: when it passes, the reply is aborted and the answer has
// timedOut set (a slow trickle does not keep a request alive). Bodies whose decoded size passes
// the body limit are refused as soon as the buffered bytes pass it; Qt keeps at most a few
// megabytes of its own, so a download never holds much more than the limit. Qt inflates gzip
// itself when it chose "Accept-Encoding" (without its ratio guard: the limit is on the inflated
// size); when the caller sets that header by hand the compressed bytes are inflated here, on a
// pool thread so a large body never stalls the UI. URLs reach the log (zavora.http) only redacted.
class HttpClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBodySize = qint64(512) * 1024 * 1024;
    // What Qt may buffer of a reply before it stops reading the socket.
    static constexpr qint64 readBufferSize = qint64(4) * 1024 * 1024;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // The application's client, parented to the application object.
    static HttpClient *shared();

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers, std::chrono::milliseconds timeout,
                                  RedirectPolicy redirects = RedirectPolicy::Follow);
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                   std::chrono::milliseconds timeout);
    // DELETE (named so because `delete` is taken); a body is optional.
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers, std::chrono::milliseconds timeout,
                                             QByteArray body = {});

    // The largest decoded body this client accepts (maxBodySize unless changed).
    qint64 bodyLimit() const { return m_bodyLimit; }
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }

private:
    QCoro::Task<HttpResponse> send(QByteArray verb, QUrl url, HttpHeaders headers, QByteArray body,
                                   std::chrono::milliseconds timeout, RedirectPolicy redirects);

    QNetworkAccessManager *m_manager;
    qint64 m_bodyLimit = maxBodySize;
};
