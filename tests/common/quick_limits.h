#pragma once

#include "common/wait.h"

#include <QObject>
#include <QQmlEngine>

// The QML tests' time limits (tryCompare, tryVerify, waitForRendering, SignalSpy.wait), stretched
// like the C++ waits by ZAVORA_TEST_SLOWDOWN. A limit only ends a wait that failed; every wait
// ends on its condition first.
class QuickLimits : public QObject {
    Q_OBJECT

public:
    // Qt Quick Test's own default limit, for the waits that gave none.
    static constexpr int defaultLimit = 5000;

    Q_INVOKABLE int timeout(int milliseconds = defaultLimit) const { return test::scaled(milliseconds); }

    // As `Limits` in the module `uri`, beside the runner's other helpers.
    static void registerIn(const char *uri)
    {
        static QuickLimits limits;
        qmlRegisterSingletonInstance(uri, 1, 0, "Limits", &limits);
    }
};
