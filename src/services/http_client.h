#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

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
    // Why the exchange failed below HTTP (no answer, time-out, body cut short, body too large,
    // bad compression); empty when an answer arrived intact, whatever its status. Never holds
    // the URL.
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
// for the lines that are valid UTF-8 and a legacy encoding for the others (undeclared UTF-8 is
// common and a stray byte must not garble the whole body): windows-1256 when those lines read as
// Arabic in it, else Latin-1. Every byte-order mark at the start is dropped.
// Safe on any thread.
QString decodeBody(QByteArrayView bytes, QByteArrayView declaredCharset);

// Whether bytes that are not UTF-8 read as Arabic text in windows-1256 rather than as Latin-1.
bool looksLikeWindows1256(QByteArrayView text);

// True when these bytes decode as UTF-8 without error. Fast enough for catalogue-sized bodies.
bool isValidUtf8(QByteArrayView bytes);

// The charset parameter of a Content-Type value, lower-case and unquoted ("" when none).
QByteArray charsetOf(QByteArrayView contentType);

// Inflates a gzip or zlib stream (raw deflate as a fallback); nothing when the data is corrupt or
// stops before its end, or when it grows beyond `limit` bytes (then `tooLarge` is set when given).
// Safe on any thread.
std::optional<QByteArray> inflateBody(QByteArrayView compressed, qint64 limit, bool *tooLarge = nullptr);

class TransferAbort;

// Small coroutine front of the HTTP exchanges; lives on the main thread.
//
// Each exchange runs on a thread of the client's own pool (libcurl; see http_transfer.h), so the
// UI thread never reads, copies or inflates a body. A body counts as whole only when its framing
// says so (the declared length reached, the last chunk seen, a compressed stream's own end); a
// body without a length ended by closing the connection cannot be checked and is taken as it is.
//
// Every call takes a total deadline: when it passes, the exchange is aborted and the answer has
// timedOut set (a slow trickle does not keep a request alive). A body past the body limit is
// refused as soon as the bytes received pass it, or inflating them does. Compressed answers are
// inflated here whether the caller set "Accept-Encoding" or left it to the client. A task dropped
// before its answer aborts its exchange. URLs reach the log (zavora.http) only redacted.
class HttpClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBodySize = qint64(512) * 1024 * 1024;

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

    // Exchanges block their thread while they wait on the network, so they get threads of their
    // own instead of the global pool's few.
    QThreadPool m_pool;
    // What is still running, aborted when the client goes.
    std::vector<std::weak_ptr<TransferAbort>> m_running;
    qint64 m_bodyLimit = maxBodySize;
};
