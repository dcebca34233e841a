#include "http_client.h"

#include "http_transfer.h"
#include "logging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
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

// Calls f(line) for each line of the body, its line end included.
template <typename F>
void forEachLine(QByteArrayView bytes, F &&f)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        if (lineEnd < end)
            ++lineEnd; // the line end is ASCII either way
        f(QByteArrayView(p, lineEnd - p));
        p = lineEnd;
    }
}

// Letters of the Arabic script in windows-1256 (the Persian and Urdu ones included).
bool isArabicLetter1256(uchar b)
{
    return (b >= 0xC1 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDF) || b == 0xE1 || (b >= 0xE3 && b <= 0xE6)
           || b == 0xEC || b == 0xED || b == 0x81 || b == 0x8D || b == 0x8E || b == 0x90 || b == 0x98
           || b == 0xAA || b == 0xC0;
}

bool isAsciiLetter(uchar b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

} // namespace

bool looksLikeWindows1256(QByteArrayView text)
{
    // Arabic words are runs of high bytes between spaces; the accented letters of a Latin-1 text
    // sit one by one between ASCII letters. Each high byte votes by its neighbours.
    qint64 arabic = 0;
    qint64 latin = 0;
    const auto *b = reinterpret_cast<const uchar *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (b[i] < 0x80)
            continue;
        const uchar prev = i > 0 ? b[i - 1] : ' ';
        const uchar next = i + 1 < n ? b[i + 1] : ' ';
        if (isAsciiLetter(prev) || isAsciiLetter(next))
            ++latin;
        else if (isArabicLetter1256(b[i]) && (prev >= 0x80 || next >= 0x80))
            ++arabic;
    }
    return arabic > latin;
}

namespace {

// A body that is not UTF-8 as a whole is often UTF-8 but for a few stray bytes: each line is
// read as UTF-8 when it is valid and in a legacy encoding when it is not, so one bad byte garbles
// one line and not every name in the list. The legacy encoding is windows-1256 when the other
// lines read as Arabic text in it (older Arabic lists are saved so), else Latin-1.
QString decodeLineByLine(QByteArrayView bytes)
{
    QByteArray invalid;
    forEachLine(bytes, [&invalid](QByteArrayView line) {
        if (!isValidUtf8(line))
            invalid.append(line);
    });
    QStringDecoder arabic;
    if (looksLikeWindows1256(invalid))
        arabic = QStringDecoder("windows-1256", QStringConverter::Flag::Stateless);

    QString out(bytes.size(), Qt::Uninitialized); // never more UTF-16 units than bytes
    QChar *write = out.data();
    // Stateless and keeping U+FEFF: a mark inside the body is text, as in a valid body.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    forEachLine(bytes, [&](QByteArrayView line) {
        if (isValidUtf8(line)) {
            write = utf8.appendToBuffer(write, line);
        } else if (arabic.isValid()) {
            // One byte is one character in this encoding too.
            const QString text = arabic.decode(line);
            std::copy(text.cbegin(), text.cbegin() + std::min(text.size(), line.size()), write);
            write += std::min(text.size(), line.size());
        } else {
            for (const char c : line)
                *write++ = QChar(uchar(c));
        }
    });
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

enum class Inflated { Whole,
                      Corrupt,
                      TooLarge };

// windowBits 15 + 32 reads both gzip and zlib headers; -15 is a bare deflate stream, which
// some servers send under "deflate". A stream that stops before its end (a cut body) is corrupt.
Inflated inflateWith(QByteArrayView in, qint64 limit, int windowBits, QByteArray &out)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return Inflated::Corrupt;
    // Room for one byte past the limit tells a body of exactly the limit from a larger one.
    const qint64 room = limit + 1;
    out.resize(std::min<qint64>(room, std::max<qint64>(in.size() * 4, 64 * 1024)));
    qint64 consumed = 0;
    qint64 produced = 0;
    Inflated result = Inflated::Whole;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= room) {
                result = Inflated::TooLarge;
                break;
            }
            out.resize(std::min<qint64>(room, out.size() * 2));
        }
        // zlib counts in 32-bit units: feed and drain in slices.
        const qint64 inChunk = std::min<qint64>(in.size() - consumed, 1 << 30);
        const qint64 outChunk = std::min<qint64>(out.size() - produced, 1 << 30);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data())) + consumed;
        z.avail_in = uInt(inChunk);
        z.next_out = reinterpret_cast<Bytef *>(out.data()) + produced;
        z.avail_out = uInt(outChunk);
        const int rc = inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR with input left only means "no room": loop and grow.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced == out.size())) {
            result = Inflated::Corrupt;
            break;
        }
        if (rc == Z_OK && consumed == in.size() && produced < out.size()) {
            result = Inflated::Corrupt; // the stream stops before its end
            break;
        }
    }
    inflateEnd(&z);
    if (result == Inflated::Whole && produced > limit)
        result = Inflated::TooLarge;
    out.truncate(result == Inflated::Whole ? produced : 0);
    return result;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QByteArray> inflateBody(QByteArrayView compressed, qint64 limit, bool *tooLarge)
{
    QByteArray out;
    Inflated result = inflateWith(compressed, limit, 15 + 32, out);
    if (result == Inflated::Corrupt)
        result = inflateWith(compressed, limit, -15, out);
    if (tooLarge)
        *tooLarge = result == Inflated::TooLarge;
    if (result != Inflated::Whole)
        return std::nullopt;
    return out;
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
    : QObject(parent)
{
    // Enough for every list, poster query and sync call of a busy start at once; the threads
    // mostly sleep in the network wait.
    m_pool.setMaxThreadCount(24);
}

HttpClient::~HttpClient()
{
    for (const std::weak_ptr<TransferAbort> &w : m_running) {
        if (const std::shared_ptr<TransferAbort> running = w.lock())
            running->abort();
    }
    m_pool.waitForDone();
}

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

QCoro::Task<HttpResponse> HttpClient::send(QByteArray verb, QUrl url, HttpHeaders headers, QByteArray body,
                                           std::chrono::milliseconds timeout, RedirectPolicy redirects)
{
    TransferRequest request;
    request.verb = std::move(verb);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeout = timeout;
    request.redirects = redirects;
    request.limit = m_bodyLimit;

    auto abort = std::make_shared<TransferAbort>();
    std::erase_if(m_running, [](const std::weak_ptr<TransferAbort> &w) { return w.expired(); });
    m_running.push_back(abort);
    // A caller that drops this task (its frame is destroyed mid-wait) ends the exchange too.
    const std::unique_ptr<TransferAbort, void (*)(TransferAbort *)> abortWhenDropped(abort.get(),
                                                                                     [](TransferAbort *a) { a->abort(); });
    auto future = QtConcurrent::run(&m_pool, [request = std::move(request), abort] {
        return performTransfer(request, abort.get());
    });
    HttpResponse response = co_await future;
    // An exchange that ended before the await resumes this at once; the answer still comes from
    // the event loop, never inside the call that asked for it, so a caller that watches for what
    // the answer brings after making the call sees it.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    auto turning = qCoro(turn).waitForTimeout();
    co_await turning;
    co_return response;
}
