// The tests' blocking wait: a task that never ends fails the test instead of holding the run.
#include "common/wait.h"

#include <QtTest>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

using namespace std::chrono_literals;

// Holds a task until the test lets it go.
class Gate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

class TestWait : public QObject {
    Q_OBJECT

private slots:
    void aTaskThatNeverEndsFailsTheWait()
    {
        Gate gate;
        bool released = false;
        auto never = [](Gate *g, bool *released) -> QCoro::Task<int> {
            auto opening = qCoro(g, &Gate::opened);
            co_await opening;
            *released = true;
            co_return 1;
        }(&gate, &released);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::wait(std::move(never), 100ms));
        // The task goes on by itself; let it end so that nothing of it outlives the test.
        emit gate.opened();
        QTRY_VERIFY(released);
    }

    void valuesAndErrorsComeThrough()
    {
        auto value = []() -> QCoro::Task<int> { co_return 7; }();
        QCOMPARE(test::wait(std::move(value)), 7);
        auto failing = []() -> QCoro::Task<> {
            throw std::logic_error("refused");
            co_return;
        }();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, test::wait(std::move(failing)));
    }
};

QTEST_GUILESS_MAIN(TestWait)
#include "test_wait.moc"
