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
        auto never = [](Gate *g) -> QCoro::Task<int> {
            auto opening = qCoro(g, &Gate::opened);
            co_await opening;
            co_return 1;
        }(&gate);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::wait(std::move(never), 100ms));
        emit gate.opened(); // the task ends now and frees itself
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
