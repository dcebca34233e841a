#pragma once

#include <qcoro/qcorotask.h>

// Starts a task nobody waits for; the coroutine keeps itself alive until it ends.
inline void startDetached(QCoro::Task<> &&task)
{
    Q_UNUSED(task);
}
