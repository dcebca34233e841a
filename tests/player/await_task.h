#pragma once

#include <QObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <optional>

// Runs the event loop until the task completes or the time is up (then the result is empty).
template <typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    QObject context;
    std::optional<T> result;
    QCoro::connect(std::move(task), &context, [&result](T value) { result = std::move(value); });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    return result;
}

inline bool awaitTask(QCoro::Task<> task, int timeoutMs = 20000)
{
    QObject context;
    bool done = false;
    QCoro::connect(std::move(task), &context, [&done] { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, timeoutMs);
    return done;
}
