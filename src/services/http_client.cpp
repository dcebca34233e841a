#include "http_client.h"

#include "logging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>

// ---- Free helpers ---------------------------------------------------------------------------

bool isValidUtf8(QByteArrayView bytes)
{
    return simdjson::validate_utf8(bytes.data(), size_t(bytes.size()));
}

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// Joined or re-saved files can start with more than one mark; all of them go.
QByteArrayView withoutByteOrderMarks(QByteArrayView bytes)
{
    while (bytes.startsWith(kUtf8Bom))
        bytes = bytes.sliced(kUtf8Bom.size());
    return bytes;
}

QString withoutByteOrderMarks(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QChar::ByteOrderMark)
        ++n;
    if (n > 0)
        text.remove(0, n);
    return text;
}

// A body that is not UTF-8 as a whole is often UTF-8 but for a few stray bytes: each line is
// read as UTF-8 when it is valid and as Latin-1 when it is not, so one bad byte garbles one line
// and not every name in the list.
QString decodeLineByLine(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized); // never more UTF-16 units than bytes
    QChar *write = out.data();
    // Stateless and keeping U+FEFF: a mark inside the body is text, as in a valid body.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        if (lineEnd < end)
            ++lineEnd; // the line end is ASCII either way
        const QByteArrayView line(p, lineEnd - p);
        if (isValidUtf8(line)) {
            write = utf8.appendToBuffer(write, line);
        } else {
            for (const char c : line)
                *write++ = QChar(uchar(c));
        }
        p = lineEnd;
    }
    out.truncate(write - out.constData());
    return out;
}

} // namespace

QString decodeBody(QByteArrayView bytes, QByteArrayView declaredCharset)
{
    if (!declaredCharset.isEmpty()) {
        const QByteArray name = declaredCharset.toByteArray();
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return withoutByteOrderMarks(decoder.decode(bytes));
    }
    bytes = withoutByteOrderMarks(bytes);
    // One pass over the whole body first: the line-by-line reading is only for bodies that need it.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeLineByLine(bytes);
}

QByteArray charsetOf(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return {};
}

namespace {

// What one event-loop turn copies of an arriving body.
constexpr qint64 bodySlice = 1024 * 1024;

// windowBits 15 + 32 reads both gzip and zlib headers; -15 is a bare deflate stream, which
// some servers send under "deflate".
std::optional<QByteArray> inflateWith(QByteArrayView in, qint64 limit, int windowBits)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    QByteArray out;
    out.resize(std::min<qint64>(limit, std::max<qint64>(in.size() * 4, 64 * 1024)));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    qint64 consumed = 0;
    qint64 produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (out.size() >= limit) {
                inflateEnd(&z);
                return std::nullopt;
            }
            out.resize(std::min<qint64>(limit, out.size() * 2));
        }
        // zlib counts in 32-bit units: feed and drain in slices.
        const qint64 inChunk = std::min<qint64>(in.size() - consumed, 1 << 30);
        const qint64 outChunk = std::min<qint64>(out.size() - produced, 1 << 30);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data())) + consumed;
        z.avail_in = uInt(inChunk);
        z.next_out = reinterpret_cast<Bytef *>(out.data()) + produced;
        z.avail_out = uInt(outChunk);
        rc = inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR with input left only means "no room": loop and grow.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced == out.size())) {
            inflateEnd(&z);
            return std::nullopt;
        }
        if (rc == Z_OK && consumed == in.size() && produced < out.size()) {
            inflateEnd(&z); // truncated stream
            return std::nullopt;
        }
    }
    inflateEnd(&z);
    out.truncate(produced);
    return out;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void BodyReader::take(QNetworkReply *reply, qint64 slice)
{
    if (m_tooLarge)
        return;
    if (!m_sized) {
        m_sized = true;
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > m_limit) {
            m_tooLarge = true;
            reply->abort();
            return;
        }
        if (known && length > 0)
            m_body.reserve(length);
    }
    // The body never grows past the limit: what would not fit refuses the answer unread.
    const qint64 room = m_limit - m_body.size();
    if (reply->bytesAvailable() > room) {
        m_tooLarge = true;
        m_body = QByteArray();
        reply->abort();
        return;
    }
    m_body.append(reply->read(std::min<qint64>(slice, room)));
}

std::optional<QByteArray> inflateBody(QByteArrayView compressed, qint64 limit)
{
    if (auto out = inflateWith(compressed, limit, 15 + 32))
        return out;
    return inflateWith(compressed, limit, -15);
}

// ---- HttpResponse ---------------------------------------------------------------------------

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto &pair : headers) {
        if (sameName(pair.first, name))
            return true;
    }
    return false;
}

QString HttpResponse::text() const
{
    return decodeBody(body, charset);
}

// ---- HttpClient -----------------------------------------------------------------------------

HttpClient::HttpClient(QObject *parent)
    : QObject(parent),
      m_manager(new QNetworkAccessManager(this))
{
    // Deadlines are ours (a total time per request), not Qt's inactivity timer.
    m_manager->setTransferTimeout(0);
}

HttpClient::~HttpClient() = default;

HttpClient *HttpClient::shared()
{
    static QPointer<HttpClient> instance;
    if (!instance)
        instance = new HttpClient(QCoreApplication::instance());
    return instance;
}

namespace {

// The URL as a log line may show it; redacted only when the line will be written.
QString shownUrl(const QUrl &url)
{
    return lcHttp().isWarningEnabled() ? logging::redactedUrl(url) : QString();
}

HttpResponse logged(const char *verb, const QString &shown, HttpResponse response)
{
    if (!response.error.isEmpty())
        qCWarning(lcHttp).noquote() << verb << shown << "failed:" << response.error;
    else
        qCDebug(lcHttp).noquote() << verb << shown << "->" << response.status << response.body.size() << "bytes";
    return response;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers, std::chrono::milliseconds timeout,
                                          RedirectPolicy redirects)
{
    const QString shown = shownUrl(url);
    auto task = send("GET", std::move(url), std::move(headers), {}, timeout, redirects);
    HttpResponse response = co_await task;
    co_return logged("GET", shown, std::move(response));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                           std::chrono::milliseconds timeout)
{
    const QString shown = shownUrl(url);
    auto task = send("POST", std::move(url), std::move(headers), std::move(body), timeout, RedirectPolicy::Follow);
    HttpResponse response = co_await task;
    co_return logged("POST", shown, std::move(response));
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(QUrl url, HttpHeaders headers,
                                                     std::chrono::milliseconds timeout, QByteArray body)
{
    const QString shown = shownUrl(url);
    auto task = send("DELETE", std::move(url), std::move(headers), std::move(body), timeout, RedirectPolicy::Follow);
    HttpResponse response = co_await task;
    co_return logged("DELETE", shown, std::move(response));
}

bool errorMirrorsStatus(int error, int status)
{
    if (status < 400)
        return false;
    switch (QNetworkReply::NetworkError(error)) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray verb, QUrl url, HttpHeaders headers, QByteArray body,
                                           std::chrono::milliseconds timeout, RedirectPolicy redirects)
{
    HttpResponse response;
    QNetworkRequest request(url);
    bool handSetEncoding = false;
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
        handSetEncoding = handSetEncoding || sameName(name, "accept-encoding");
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         redirects == RedirectPolicy::Follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                             : QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);
    // Qt's guard refuses any body that inflates more than 40:1 past 10 MiB, which a long playlist
    // of near-identical lines does; the limit that matters is the inflated size, checked below.
    request.setDecompressedSafetyCheckThreshold(-1);

    // The manager's own verbs where they exist: a custom-verb reply ignores the read buffer
    // limit below and buffers whatever the server sends.
    QNetworkReply *raw = verb == "GET"                        ? m_manager->get(request)
                         : verb == "POST"                     ? m_manager->post(request, body)
                         : verb == "DELETE" && body.isEmpty() ? m_manager->deleteResource(request)
                                                              : m_manager->sendCustomRequest(request, verb, body);
    // Qt stops reading the socket while this much is waiting to be taken, so what is buffered
    // is what this coroutine has taken plus at most this.
    raw->setReadBufferSize(readBufferSize);
    // The manager owns the reply; release it whichever way this coroutine ends. The lambdas below
    // point into this frame, so nothing may reach them once it is gone.
    const auto release = [](QNetworkReply *r) {
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        r->abort();
        r->deleteLater();
    };
    std::unique_ptr<QNetworkReply, decltype(release)> owner(raw, release);

    const qint64 limit = m_bodyLimit;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    // The body is taken as it arrives, a slice per event-loop turn: one readAll of a
    // catalogue-sized body would copy tens of megabytes into fresh memory in one go on the
    // caller's (UI) thread. The slices share a state block, so a turn still queued when this
    // frame ends touches nothing of it.
    struct Receiving {
        explicit Receiving(qint64 limit)
            : reader(limit) {}
        BodyReader reader;
        std::function<void()> drain;
    };
    auto receiving = std::make_shared<Receiving>(limit);
    receiving->drain = [raw, weak = std::weak_ptr<Receiving>(receiving)] {
        const std::shared_ptr<Receiving> in = weak.lock();
        if (!in)
            return;
        in->reader.take(raw, bodySlice);
        if (!in->reader.tooLarge() && raw->bytesAvailable() > 0) {
            QMetaObject::invokeMethod(
                raw, [weak] {
                    if (const std::shared_ptr<Receiving> again = weak.lock())
                        again->drain();
                },
                Qt::QueuedConnection);
        }
    };
    connect(raw, &QNetworkReply::readyRead, raw, [receiving] { receiving->drain(); });
    if (timeout.count() > 0)
        deadline.start(timeout);

    if (!raw->isFinished()) {
        auto finished = qCoro(raw).waitForFinished();
        co_await finished;
    }
    deadline.stop();

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        response.timedOut = true;
        response.error = QStringLiteral("timed out");
        co_return response;
    }
    while (!receiving->reader.tooLarge() && raw->bytesAvailable() > 0) {
        receiving->reader.take(raw, bodySlice);
        if (raw->bytesAvailable() > 0) {
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            auto yielding = qCoro(turn).waitForTimeout();
            co_await yielding;
        }
    }
    if (receiving->reader.tooLarge()) {
        response.error = QStringLiteral("body too large");
        co_return response;
    }
    if (!status.isValid()) {
        // No HTTP answer at all; errorString() may name the host but never the path or query.
        response.error = raw->error() == QNetworkReply::NoError ? QStringLiteral("no answer")
                                                                : QStringLiteral("network error %1").arg(int(raw->error()));
        co_return response;
    }
    response.status = status.toInt();
    response.headers = raw->rawHeaderPairs();
    response.charset = charsetOf(response.header("content-type"));
    response.body = receiving->reader.takeBody();
    // An answer that broke off mid-body, or that Qt could not decode, is not an intact answer.
    const QNetworkReply::NetworkError error = raw->error();
    if (error != QNetworkReply::NoError && !errorMirrorsStatus(error, response.status)) {
        response.body.clear();
        response.error = QStringLiteral("network error %1").arg(int(error));
        co_return response;
    }
    const QByteArray encoding = response.header("content-encoding").trimmed().toLower();
    // Qt does not always report a connection dropped mid-body as an error; a body shorter than
    // its declared length is cut off either way. (When Qt inflated the body itself the length
    // describes the compressed bytes, so it cannot be compared.)
    const bool inflatedByQt = !handSetEncoding && !encoding.isEmpty() && encoding != "identity";
    bool declared = false;
    const qint64 declaredLength = response.header("content-length").trimmed().toLongLong(&declared);
    if (declared && !inflatedByQt && response.body.size() < declaredLength) {
        response.error = QStringLiteral("body cut short");
        co_return response;
    }

    if (handSetEncoding && !response.body.isEmpty()
        && (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")) {
        QByteArray compressed = std::move(response.body);
        response.body.clear();
        auto future = QtConcurrent::run([compressed = std::move(compressed), limit] {
            return inflateBody(compressed, limit);
        });
        std::optional<QByteArray> inflated = co_await future;
        if (!inflated) {
            response.error = QStringLiteral("bad compressed body");
            co_return response;
        }
        response.body = std::move(*inflated);
    }
    co_return response;
}
