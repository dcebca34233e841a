#include "http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasHeader(const HttpHeaders &headers, QByteArrayView name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return sameName(h.first, name); });
}

// What the exchange's callbacks fill in, on the transfer's own thread.
struct Receiving {
    qint64 limit = 0;
    HttpHeaders headers;
    QByteArray body;
    bool started = false;
    bool tooLarge = false;
};

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *in = static_cast<Receiving *>(user);
    const size_t bytes = size * count;
    const QByteArrayView line = QByteArrayView(data, qsizetype(bytes)).trimmed();
    // Every answer of a redirect chain (and an interim 100) starts anew; the last one counts.
    if (line.startsWith("HTTP/")) {
        in->headers.clear();
        in->body.clear();
        in->started = false;
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        in->headers.append({line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return bytes;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *in = static_cast<Receiving *>(user);
    const size_t bytes = size * count;
    if (!in->started) {
        in->started = true;
        // A declared length past the limit refuses the answer before any of it is held.
        for (const auto &[name, value] : in->headers) {
            if (!sameName(name, "content-length"))
                continue;
            bool known = false;
            const qint64 length = value.toLongLong(&known);
            if (known && length > in->limit) {
                in->tooLarge = true;
                return 0;
            }
            if (known && length > 0)
                in->body.reserve(length);
        }
    }
    if (in->body.size() + qint64(bytes) > in->limit) {
        in->tooLarge = true;
        in->body = QByteArray();
        return 0; // ends the transfer with a write error
    }
    in->body.append(data, qsizetype(bytes));
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM *h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

void initialiseOnce()
{
    // Thread-safe in the libcurl this builds against (7.84 and later); once is still enough.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

curl_slist *append(curl_slist *list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list, line.constData());
    return grown ? grown : list;
}

// The request's headers as curl takes them, with the defaults servers have always had from this
// client where the caller sets none.
std::unique_ptr<curl_slist, ListDeleter> headerList(const HttpHeaders &headers)
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : headers) {
        // "Name;" is how curl sends a header with an empty value.
        list = append(list, value.isEmpty() ? name + ';' : name + ": " + value);
    }
    if (!hasHeader(headers, "accept-encoding"))
        list = append(list, "Accept-Encoding: gzip, deflate");
    if (!hasHeader(headers, "accept-language"))
        list = append(list, "Accept-Language: en-US,*");
    // No "Accept" of curl's own: a caller that wants one sets it.
    if (!hasHeader(headers, "accept"))
        list = append(list, "Accept:");
    // No "Expect: 100-continue" wait before a large POST: servers of panels rarely answer it.
    if (!hasHeader(headers, "expect"))
        list = append(list, "Expect:");
    return std::unique_ptr<curl_slist, ListDeleter>(list);
}

QString curlError(CURLcode code)
{
    // curl's own texts name no host or path.
    return QStringLiteral("network error: %1").arg(QString::fromUtf8(curl_easy_strerror(code)));
}

} // namespace

void TransferAbort::abort()
{
    const std::lock_guard lock(m_mutex);
    m_aborted = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

bool TransferAbort::attach(void *multi)
{
    const std::lock_guard lock(m_mutex);
    m_multi = multi;
    return !m_aborted;
}

void TransferAbort::detach()
{
    const std::lock_guard lock(m_mutex);
    m_multi = nullptr;
}

HttpResponse performTransfer(const TransferRequest &request, TransferAbort *abort)
{
    initialiseOnce();
    HttpResponse response;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        response.error = QStringLiteral("network error: out of resources");
        return response;
    }
    CURL *const h = easy.get();
    Receiving in;
    in.limit = request.limit;

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Like Qt's default: no proxy taken from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0");
    const auto headers = headerList(request.headers);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &in);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &in);
    if (request.timeout.count() > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    if (request.redirects == RedirectPolicy::Follow) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 50L);
        // Never from https down to http.
        const bool secure = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    if (request.verb == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else if (request.verb != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.verb.constData());
        if (!request.body.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.constData());
        }
    }

    // The multi interface, for its wait that another thread can wake (an abort ends at once).
    curl_multi_add_handle(multi.get(), h);
    bool cancelled = abort && !abort->attach(multi.get());
    int running = 1;
    while (!cancelled) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0)
            break;
        // A caller's flag is polled: a tenth of a second is soon enough for a worker to stop.
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
        cancelled = (abort && abort->aborted()) || (request.cancelled && request.cancelled->load());
    }
    if (abort)
        abort->detach();
    // Nothing counts as an answer unless curl says the transfer ended, and how.
    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi.get(), h);

    if (cancelled) {
        response.error = QStringLiteral("cancelled");
        return response;
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        response.timedOut = true;
        response.error = QStringLiteral("timed out");
        return response;
    }
    if (in.tooLarge) {
        response.error = QStringLiteral("body too large");
        return response;
    }
    if (result != CURLE_OK && status == 0) {
        response.error = curlError(result);
        return response;
    }
    response.status = int(status);
    response.headers = std::move(in.headers);
    response.charset = charsetOf(response.header("content-type"));
    switch (result) {
    case CURLE_OK:
        break;
    // The connection ended before the length, or the last chunk, the answer declared.
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        response.error = QStringLiteral("body cut short");
        return response;
    case CURLE_UNSUPPORTED_PROTOCOL:
        response.error = QStringLiteral("redirect to a less safe address refused");
        return response;
    default:
        response.error = curlError(result);
        return response;
    }

    response.body = std::move(in.body);
    const QByteArray encoding = response.header("content-encoding").trimmed().toLower();
    const bool compressed = encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate";
    // An empty compressed body is whole only when its framing said it was empty: a connection
    // closed before the first byte of a body without a length is a cut, not an empty stream.
    const bool framedEmpty = response.hasHeader("content-length")
                             || response.header("transfer-encoding").toLower().contains("chunked")
                             || response.status == 204 || response.status == 304;
    if (compressed && response.body.isEmpty() && !framedEmpty) {
        response.error = QStringLiteral("bad compressed body");
        return response;
    }
    if (compressed && !response.body.isEmpty()) {
        bool tooLarge = false;
        std::optional<QByteArray> inflated = inflateBody(response.body, request.limit, &tooLarge);
        response.body.clear();
        if (!inflated) {
            response.error = tooLarge ? QStringLiteral("body too large") : QStringLiteral("bad compressed body");
            return response;
        }
        response.body = std::move(*inflated);
    }
    return response;
}
