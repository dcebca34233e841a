#include "list_stream.h"

#include "http_transfer.h"
#include "logging.h"
#include "memory_advice.h"
#include "xtream_portions.h"

namespace {

// The body is given back in steps of at least this much.
constexpr qsizetype releaseStep = qsizetype(8) << 20;

} // namespace

ListOutcome decodeList(QByteArray body, const QByteArray &charset, const ListRequest &request, qsizetype portion,
                       const xtream::TotalSink &onTotal, const xtream::PortionSink &sink)
{
    ListOutcome outcome;
    bool totalTold = false;
    try {
        // JSON is UTF-8; only a body that is not and declares another charset is re-read.
        if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8" && !isValidUtf8(body))
            body = decodeBody(body, charset).toUtf8();
        // The part of a body behind the decode is given back as the decode moves on, so the
        // saved entries take the place of the body rather than adding to it. Only a body this
        // call alone holds: its bytes are never read again.
        const bool own = body.isDetached();
        char *const bytes = own ? body.data() : nullptr;
        qsizetype released = 0;
        const xtream::PortionedDecode decoded = xtream::decodeStreamsInPortions(
            body, request.kind, request.categories, request.account, request.keys, portion,
            [&](qsizetype total) {
                outcome.total = total;
                totalTold = true;
                if (onTotal)
                    onTotal(total);
            },
            [&](StreamList entries) { return !request.makesEntries || sink(std::move(entries)); }, 0,
            [&](qsizetype consumed) {
                if (!bytes || consumed - released < releaseStep)
                    return;
                platform::releasePages(bytes + released, size_t(consumed - released));
                released = consumed;
            });
        outcome.total = decoded.elements;
        outcome.entries = request.makesEntries ? decoded.entries : 0;
        outcome.wholeList = decoded.complete;
        outcome.stopped = decoded.stopped;
    } catch (...) {
        qCWarning(lcDownload) << "decoding a downloaded list stopped:" << logging::currentError();
        // What was handed on stands; the completeness rule decides what it counts for.
    }
    if (!totalTold && onTotal)
        onTotal(0);
    return outcome;
}

ListOutcome streamList(const ListRequest &request, qsizetype portion, const xtream::TotalSink &onTotal,
                       const xtream::PortionSink &sink)
{
    TransferRequest transfer;
    transfer.url = QUrl(request.url);
    transfer.headers = request.headers;
    transfer.timeout = request.timeout;
    transfer.cancelled = request.cancelled;
    HttpResponse response = performTransfer(transfer);
    if (!response.error.isEmpty())
        qCWarning(lcDownload) << "list download failed:" << response.error;
    if (!response.is(200)) {
        if (onTotal)
            onTotal(0);
        return {};
    }
    return decodeList(std::move(response.body), response.charset, request, portion, onTotal, sink);
}

namespace {

void feedFrom(StreamFeed &feed, const ListRequest &request, const ListOutcome &outcome)
{
    const bool cancelled = request.cancelled && request.cancelled->load();
    feed.finish(outcome.wholeList, outcome.stopped || cancelled);
}

} // namespace

void startListFeed(QThreadPool *pool, ListRequest request, std::shared_ptr<StreamFeed> feed, qsizetype portion)
{
    pool->start([request = std::move(request), feed = std::move(feed), portion]() {
        const ListOutcome outcome = streamList(
            request, portion, [&](qsizetype total) { feed->setTotal(total); },
            [&](StreamList entries) { return feed->push(std::move(entries)); });
        feedFrom(*feed, request, outcome);
    });
}

void startBodyFeed(QThreadPool *pool, QByteArray body, QByteArray charset, ListRequest request,
                   std::shared_ptr<StreamFeed> feed, qsizetype portion)
{
    // The body moves to the worker with the job and is freed there once decoded.
    auto held = std::make_shared<QByteArray>(std::move(body));
    pool->start([held, charset = std::move(charset), request = std::move(request), feed = std::move(feed), portion]() {
        QByteArray bytes = std::move(*held);
        const ListOutcome outcome = decodeList(
            std::move(bytes), charset, request, portion, [&](qsizetype total) { feed->setTotal(total); },
            [&](StreamList entries) { return feed->push(std::move(entries)); });
        feedFrom(*feed, request, outcome);
    });
}
