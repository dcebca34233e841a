#pragma once

#include "sync_clock.h"

#include <QMap>
#include <QTimeZone>

#include <utility>

// A clock that moves only when the test says so; timers fire as it passes their time.
class ManualClock final : public SyncClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }

    quint64 callAfter(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const quint64 handle = ++m_next;
        m_timers.insert(handle, {m_now.addMSecs(delay.count()), std::move(callback)});
        return handle;
    }

    void cancel(quint64 handle) override { m_timers.remove(handle); }

    // Moves the clock on, firing each timer that comes due, in time order.
    void advance(std::chrono::milliseconds by)
    {
        const QDateTime end = m_now.addMSecs(by.count());
        for (;;) {
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->first <= end && (due == m_timers.end() || it->first < due->first))
                    due = it;
            }
            if (due == m_timers.end())
                break;
            m_now = std::max(m_now, due->first);
            std::function<void()> callback = std::move(due->second);
            m_timers.erase(due);
            callback();
        }
        m_now = end;
    }

    int pendingTimers() const { return int(m_timers.size()); }

private:
    QDateTime m_now;
    QMap<quint64, std::pair<QDateTime, std::function<void()>>> m_timers;
    quint64 m_next = 0;
};
