#pragma once

#include "stream_model.h"

#include <QPromise>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// The entries of one list handed from the thread that decodes it to the flow that stores it, a
// portion at a time, while the list is still being decoded. Bounded: the decoding side waits
// while `capacity` portions are waiting, so a store slower than the decode never lets the whole
// list pile up in memory. Either side may end it early.
class StreamFeed {
public:
    struct Item {
        enum Kind { Total,
                    Portion,
                    End };
        Kind kind = End;
        StreamList entries;   // Portion: entries in server order
        qsizetype total = 0;  // Total: elements of the list's array, before any portion
        bool whole = false;   // End: the array was read to its end
        bool stopped = false; // End: the decode stopped early (cancelled, or the reader left)
    };

    explicit StreamFeed(qsizetype capacity = 8, const std::atomic_bool *cancelled = nullptr);
    StreamFeed(const StreamFeed &) = delete;
    StreamFeed &operator=(const StreamFeed &) = delete;

    // The decoding side, on one thread. Never blocks but in push().
    void setTotal(qsizetype total);
    // Waits while the feed is full; false once the reader has closed it or the cancel flag is
    // set (the decode then stops).
    bool push(StreamList portion);
    void finish(bool whole, bool stopped);

    // The reading side: one coroutine on a thread with an event loop. Items come in the order
    // they were given; the last is End.
    QCoro::Task<Item> next();
    // The reader is gone: the decoding side's next push fails.
    void close();

private:
    void append(Item item);

    std::mutex m_mutex;
    std::condition_variable m_space;
    std::deque<Item> m_items;
    qsizetype m_portions = 0;
    const qsizetype m_capacity;
    const std::atomic_bool *m_cancelled;
    bool m_closed = false;
    // The reader waiting for the next item, woken from the decoding thread.
    std::optional<QPromise<void>> m_waiter;
};
