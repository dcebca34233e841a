#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// Time as the user-data sync sees it: the wall clock and one-shot timers. The application uses
// the real ones; tests move a clock by hand instead of waiting minutes.
class SyncClock {
public:
    virtual ~SyncClock() = default;
    // Now, in UTC.
    virtual QDateTime now() const = 0;
    // Calls `callback` once after `delay` unless cancelled first. The handle is never 0.
    virtual quint64 callAfter(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancel(quint64 handle) = 0;
};
