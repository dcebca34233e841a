#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace test {

// Sanitizer builds run several times slower; their script sets ZAVORA_TEST_SLOWDOWN, and the
// waits for work to finish (and the time-outs the tests give the code under test) stretch by it.
inline int slowdown()
{
    static const int factor = std::max(1, qEnvironmentVariableIntValue("ZAVORA_TEST_SLOWDOWN"));
    return factor;
}

inline std::chrono::milliseconds scaled(std::chrono::milliseconds duration)
{
    return duration * slowdown();
}

inline int scaled(int milliseconds)
{
    return milliseconds * slowdown();
}

// How long a blocking wait lets a task run before the test fails.
inline std::chrono::milliseconds waitLimit()
{
    return scaled(std::chrono::milliseconds(60'000));
}

namespace detail {

// What the awaiting coroutine leaves behind; shared, so that a task still running when its
// wait gave up writes into nothing that is gone.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;

    void finish()
    {
        done = true;
        if (loop)
            loop->quit();
    }
};

struct Nothing {};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::shared_ptr<Outcome<Nothing>> outcome)
{
    try {
        co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

template <typename T>
void run(QCoro::Task<> settling, Outcome<T> &outcome, std::chrono::milliseconds limit)
{
    if (!outcome.done) {
        QEventLoop loop;
        outcome.loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A task that has not finished keeps running on its own; the test fails here.
    if (!outcome.done)
        throw std::runtime_error("test::wait: the task did not finish in time");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    Q_UNUSED(settling);
}

} // namespace detail

// Blocking waits for tests, failing the test after `limit`. QCoro's waitFor never returns when
// the awaited task throws, so the failure is caught inside a coroutine (which also proves it
// reaches an awaiting coroutine) and rethrown to the test.
template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds limit = waitLimit())
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto settling = detail::settle(std::move(task), outcome);
    detail::run(std::move(settling), *outcome, limit);
    return std::move(*outcome->value);
}

inline void wait(QCoro::Task<> task, std::chrono::milliseconds limit = waitLimit())
{
    auto outcome = std::make_shared<detail::Outcome<detail::Nothing>>();
    auto settling = detail::settle(std::move(task), outcome);
    detail::run(std::move(settling), *outcome, limit);
}

} // namespace test
