#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Blocking waits for tests. QCoro's waitFor never returns when the awaited task throws, so the
// failure is caught inside a coroutine (which also proves it reaches an awaiting coroutine)
// and rethrown to the test.
namespace test {

namespace detail {

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &out, std::exception_ptr &error)
{
    try {
        out = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr &error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace detail

template <typename T>
T wait(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), out, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void wait(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace test

#include <QtGlobal>

#include <algorithm>
#include <chrono>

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

} // namespace test
