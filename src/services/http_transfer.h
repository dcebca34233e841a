#pragma once

#include "http_client.h"

#include <atomic>
#include <chrono>
#include <mutex>

// One HTTP exchange over libcurl, run to its end on the calling thread (a pool or worker thread,
// never the UI thread). libcurl checks a body against its framing (the declared length, the
// chunks' closing mark) and reports a connection lost before it as an error, which Qt 6.4 does
// not always do: it may finish a chunked reply cut short as if it had ended.
struct TransferRequest {
    QByteArray verb = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The whole exchange, redirects included; 0 for none.
    std::chrono::milliseconds timeout{0};
    RedirectPolicy redirects = RedirectPolicy::Follow;
    // The largest body accepted, before and after inflation.
    qint64 limit = HttpClient::maxBodySize;
    // Polled while the exchange runs; when it turns true the exchange ends as cancelled.
    const std::atomic_bool *cancelled = nullptr;
};

// Ends a running exchange from any thread, at once (the transfer's wait is woken).
class TransferAbort {
public:
    void abort();
    bool aborted() const { return m_aborted; }

private:
    friend HttpResponse performTransfer(const TransferRequest &request, TransferAbort *abort);
    // Set while the exchange waits on the network; guarded, so a late abort never wakes a
    // handle that is gone.
    bool attach(void *multi);
    void detach();

    std::mutex m_mutex;
    void *m_multi = nullptr;
    std::atomic_bool m_aborted{false};
};

// Runs the exchange and returns its answer under HttpClient's rules: a body that broke off before
// its framing's end, or whose gzip stream ends early, is an error ("body cut short", "bad
// compressed body"), never a short 200. The body is inflated here when the answer is compressed.
// Blocks until the exchange ends, times out or is aborted.
HttpResponse performTransfer(const TransferRequest &request, TransferAbort *abort = nullptr);
