// The tests' blocking wait: a task that never ends fails the test instead of holding the run.
#include "common/wait.h"

#include <QtTest>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

class TestWait : public QObject {
    Q_OBJECT

private slots:
    void aTaskThatNeverEndsFailsTheWait()
    {
        auto emitter = std::make_unique<QObject>();
        auto never = [](QObject *o) -> QCoro::Task<int> {
            auto destroyed = qCoro(o, &QObject::destroyed);
            co_await destroyed;
            co_return 1;
        }(emitter.get());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::wait(std::move(never), 100ms));
        emitter.reset(); // the task ends now and frees itself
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
