/*
 * Passes a decoded list between two threads through one mutex-guarded queue. The decoding side
 * queues a total, portions and an end marker; the reader takes them with next(), suspending on a
 * one-shot promise when the queue is empty. Only portions count towards the capacity, so
 * setTotal() and finish() never wait for space.
 */
#include "stream_feed.h"

#include <qcoro/qcorofuture.h>

#include <chrono>

StreamFeed::StreamFeed(qsizetype capacity, const std::atomic_bool *cancelled)
    : m_capacity(std::max<qsizetype>(1, capacity)),
      m_cancelled(cancelled)
{
}

void StreamFeed::append(Item item)
{
    // Called with the lock held.
    if (item.kind == Item::Portion)
        ++m_portions;
    m_items.push_back(std::move(item));
    if (m_waiter) {
        // The promise serves one wait; next() makes a fresh one.
        m_waiter->finish();
        m_waiter.reset();
    }
}

void StreamFeed::setTotal(qsizetype total)
{
    const std::lock_guard lock(m_mutex);
    Item item;
    item.kind = Item::Total;
    item.total = total;
    append(std::move(item));
}

bool StreamFeed::push(StreamList portion)
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_mutex);
    const auto cancelled = [this] { return m_closed || (m_cancelled && m_cancelled->load()); };
    // The flag is polled: whoever sets it cannot wake this wait.
    while (!cancelled() && m_portions >= m_capacity)
        m_space.wait_for(lock, 100ms);
    // Cancelling wins even if there is room, and the portion is dropped.
    if (cancelled())
        return false;
    Item item;
    item.kind = Item::Portion;
    item.entries = std::move(portion);
    append(std::move(item));
    return true;
}

void StreamFeed::finish(bool whole, bool stopped)
{
    const std::lock_guard lock(m_mutex);
    Item item;
    item.kind = Item::End;
    item.whole = whole;
    item.stopped = stopped;
    append(std::move(item));
}

void StreamFeed::close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        // What waits is dropped here, on the reader's side, and not handed on.
        m_items.clear();
        m_portions = 0;
    }
    m_space.notify_all();
}

QCoro::Task<StreamFeed::Item> StreamFeed::next()
{
    for (;;) {
        QFuture<void> arrival;
        {
            std::unique_lock lock(m_mutex);
            if (!m_items.empty()) {
                Item item = std::move(m_items.front());
                m_items.pop_front();
                if (item.kind == Item::Portion)
                    --m_portions;
                lock.unlock();
                m_space.notify_all();
                co_return item;
            }
            if (m_closed) {
                Item end;
                end.stopped = true;
                co_return end;
            }
            // Created under the same lock as the empty check, so an item cannot slip in between
            // unnoticed.
            m_waiter.emplace();
            m_waiter->start();
            arrival = m_waiter->future();
        }
        auto waiting = qCoro(arrival).waitForFinished();
        // Awaited with the lock released, or append() could never run. Waking only signals an
        // arrival; the loop then fetches the item.
        co_await waiting;
    }
}
