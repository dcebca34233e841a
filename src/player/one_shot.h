#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace zavora::player {

// A value delivered once to at most one awaiting coroutine. The waiter is resumed from the event
// loop, never from inside the code that resolves it, so an event handler is not re-entered.
template <typename T>
class OneShot {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    void resolve(T value)
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        if (auto waiter = std::exchange(m_state->waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); },
                Qt::QueuedConnection);
    }
    bool resolved() const { return m_state->value.has_value(); }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
            T await_resume() { return *state->value; }
        };
        return Awaiter{m_state};
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace zavora::player
