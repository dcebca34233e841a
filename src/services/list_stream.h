#pragma once

#include "http_client.h"
#include "stream_feed.h"
#include "xtream_portions.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>

// One Xtream entries list, downloaded and decoded on the calling (worker) thread and handed on
// in portions while it is decoded. Only a body whose framing says it is whole is decoded: a list
// cut off in transit hands on nothing at all.
struct ListRequest {
    QString url;
    HttpHeaders headers;
    xtream::Account account;
    xtream::CategoryMap categories;
    xtream::EntryKind kind = xtream::EntryKind::Movie;
    xtream::Keys keys = xtream::Keys::Either;
    // Live lists are counted but give no entries (the background download's rule).
    bool makesEntries = true;
    std::chrono::milliseconds timeout{120'000};
    const std::atomic_bool *cancelled = nullptr;
};

struct ListOutcome {
    qsizetype total = 0;    // elements of the server's array
    qsizetype entries = 0;  // entries handed on
    bool wholeList = false; // the array was read to its end
    bool stopped = false;   // the sink ended it
};

// Blocks until the list is read or given up; never throws.
ListOutcome streamList(const ListRequest &request, qsizetype portion, const xtream::TotalSink &onTotal,
                       const xtream::PortionSink &sink);

// The decoding half of streamList, for a body already received whole (its URL, headers and
// time-out are not used).
ListOutcome decodeList(QByteArray body, const QByteArray &charset, const ListRequest &request, qsizetype portion,
                       const xtream::TotalSink &onTotal, const xtream::PortionSink &sink);

// Runs streamList on `pool` into `feed`: its total, its portions, then its end.
void startListFeed(QThreadPool *pool, ListRequest request, std::shared_ptr<StreamFeed> feed, qsizetype portion);
// Runs decodeList on `pool` into `feed`.
void startBodyFeed(QThreadPool *pool, QByteArray body, QByteArray charset, ListRequest request,
                   std::shared_ptr<StreamFeed> feed, qsizetype portion);
