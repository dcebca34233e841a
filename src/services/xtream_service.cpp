/*
 * Runs the player API requests of one account as coroutines and turns the answers into categories,
 * entries or a JSON object. A public method copies the account, time limits and HTTP client into a
 * Context and hands it to a free coroutine, which fetches through get(), accepts status 200,
 * brings the body to UTF-8 and calls the matching xtream decoder. Another status or an exception
 * becomes the empty value, and an exception is also logged. An entry list needs its category map
 * first, so kindIn() runs its two requests one after the other.
 */
#include "xtream_service.h"

#include "logging.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using xtream::EntryKind;

namespace {

// What one operation needs, copied into its frame so that it never reaches back into the
// service after a wait.
struct Context {
    xtream::Account account;
    XtreamTimeouts timeouts;
    HttpClient *http = nullptr;
};

// JSON is UTF-8; only a body that is not valid UTF-8 and declares another charset is re-read in
// that charset (old panels serve windows-1256). Mislabelled UTF-8 stays as it is.
QByteArray asUtf8(QByteArray body, const QByteArray &charset)
{
    // The name checks come first, so the scan of the whole body runs only when another charset is
    // declared. With "windows-1256", valid UTF-8 bytes still return here; other bytes go on to
    // decodeBody().
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8" || isValidUtf8(body))
        return body;
    return decodeBody(body, charset).toUtf8();
}

// ctx and url are taken by value so that they live in the coroutine frame; references could dangle
// once the caller moves on during the wait.
QCoro::Task<HttpResponse> get(Context ctx, QString url, std::chrono::milliseconds timeout)
{
    auto pending = ctx.http->get(QUrl(url), XtreamService::requestHeaders(), timeout);
    HttpResponse response = co_await pending;
    co_return response;
}

QCoro::Task<std::optional<QJsonObject>> authenticateIn(Context ctx)
{
    try {
        auto pending = get(ctx, ctx.account.baseUrl(), ctx.timeouts.account);
        const HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return std::nullopt;
        co_return xtream::decodeObject(asUtf8(response.body, response.charset));
    } catch (...) {
        qCWarning(lcXtream) << "authentication failed:" << logging::currentError();
        co_return std::nullopt;
    }
}

QCoro::Task<xtream::CategoryMap> categoriesIn(Context ctx, QString action)
{
    try {
        auto pending = get(ctx, ctx.account.actionUrl(action), ctx.timeouts.categories);
        HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return xtream::CategoryMap();
        co_return xtream::decodeCategories(asUtf8(std::move(response.body), response.charset));
    } catch (...) {
        qCWarning(lcXtream) << "categories failed:" << logging::currentError();
        co_return xtream::CategoryMap();
    }
}

QCoro::Task<StreamList> streamsIn(Context ctx, QString action, EntryKind kind,
                                  xtream::CategoryMap categories)
{
    try {
        auto pending = get(ctx, ctx.account.actionUrl(action), ctx.timeouts.streams);
        HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return StreamList();
        // Lists reach tens of megabytes: check, re-read and decode them off the UI thread.
        QFuture<xtream::StreamDecode> decoding = QtConcurrent::run(
            [body = std::move(response.body), charset = response.charset, kind,
             categories = std::move(categories), account = ctx.account]() mutable {
                // The lambda is mutable so that body can be moved out of the capture; in a const
                // one std::move would fall back to a copy. categories and account are the lambda's
                // own copies and live until the decode returns.
                return xtream::decodeStreams(asUtf8(std::move(body), charset), kind, categories,
                                             account);
            });
        xtream::StreamDecode decoded = co_await decoding;
        // Only the entries go on; the counts and the complete flag stay behind, so a list that
        // broke off arrives as a shorter list.
        co_return std::move(decoded.entries);
    } catch (...) {
        qCWarning(lcXtream) << "stream list failed:" << logging::currentError();
        co_return StreamList();
    }
}

// A failed category request gives an empty map and the entries are still fetched, under the
// fallbackCategory() name. Each request has its own limit: with the defaults 10 s, then 60 s.
QCoro::Task<StreamList> kindIn(Context ctx, EntryKind kind)
{
    auto categoriesPending = categoriesIn(ctx, xtream::categoriesAction(kind));
    xtream::CategoryMap categories = co_await categoriesPending;
    auto streamsPending = streamsIn(ctx, xtream::streamsAction(kind), kind, std::move(categories));
    StreamList entries = co_await streamsPending;
    co_return entries;
}

QCoro::Task<QJsonObject> seriesDetailIn(Context ctx, QString seriesId)
{
    try {
        auto pending = get(ctx, ctx.account.seriesInfoUrl(seriesId), ctx.timeouts.seriesDetail);
        const HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return QJsonObject();
        co_return xtream::decodeObject(asUtf8(response.body, response.charset)).value_or(QJsonObject());
    } catch (...) {
        qCWarning(lcXtream) << "series detail failed:" << logging::currentError();
        co_return QJsonObject();
    }
}

} // namespace

// m_account is built from the members because the parameters have already been moved from. This
// needs the three strings declared before m_account, since members are initialised in declaration
// order.
XtreamService::XtreamService(QString host, QString username, QString password,
                             XtreamTimeouts timeouts, HttpClient *http)
    : m_host(std::move(host)),
      m_username(std::move(username)),
      m_password(std::move(password)),
      m_account(m_host, m_username, m_password),
      m_timeouts(timeouts),
      m_http(http ? http : HttpClient::shared())
{
}

const HttpHeaders &XtreamService::requestHeaders()
{
    static const HttpHeaders headers{
        {"User-Agent", "okhttp/4.9.0"},
        {"Accept", "*/*"},
        {"Accept-Encoding", "gzip"},
        {"Connection", "keep-alive"},
    };
    return headers;
}

// Not a coroutine itself: it returns the free coroutine's task, so no frame holds this after the
// call.
QCoro::Task<std::optional<QJsonObject>> XtreamService::authenticate() const
{
    return authenticateIn({m_account, m_timeouts, m_http});
}

QCoro::Task<xtream::CategoryMap> XtreamService::fetchCategories(QString action) const
{
    return categoriesIn({m_account, m_timeouts, m_http}, std::move(action));
}

QCoro::Task<StreamList> XtreamService::fetchLiveStreams() const
{
    return fetchKind(EntryKind::Live);
}

QCoro::Task<StreamList> XtreamService::fetchMovies() const
{
    return fetchKind(EntryKind::Movie);
}

QCoro::Task<StreamList> XtreamService::fetchSeries() const
{
    return fetchKind(EntryKind::Series);
}

QCoro::Task<QJsonObject> XtreamService::fetchSeriesDetail(QString seriesId) const
{
    return seriesDetailIn({m_account, m_timeouts, m_http}, std::move(seriesId));
}

QCoro::Task<StreamList> XtreamService::fetchKind(EntryKind kind) const
{
    return kindIn({m_account, m_timeouts, m_http}, kind);
}

QCoro::Task<StreamList> XtreamService::_fetchStreams(QString action, QString type,
                                                     xtream::CategoryMap categoryMap) const
{
    const std::optional<EntryKind> kind = xtream::kindFromName(type);
    // An unknown type gives an empty list without a request. The lambda captures nothing, so its
    // coroutine does not depend on the closure object, which is gone after this statement.
    if (!kind)
        return []() -> QCoro::Task<StreamList> { co_return StreamList(); }();
    return streamsIn({m_account, m_timeouts, m_http}, std::move(action), *kind,
                     std::move(categoryMap));
}
