#include "loading_steps.h"
#include "server_manager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "common/holder_fixture.h"
#include "common/wait.h"

using namespace std::chrono_literals;

namespace {

ServerProfile profile(const QString &id, const QString &name)
{
    ServerProfile p;
    p.id = id;
    p.name = name;
    p.type = "xtream";
    p.host = "http://127.0.0.1:1";
    p.username = "u";
    p.password = "p";
    return p;
}

} // namespace

class TestServerManager : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;

private slots:
    void init()
    {
        QVERIFY(m_data.open("zavora.db"));
    }

    void cleanup()
    {
        m_data.close();
    }

    // The remote store matches a device's rows by name: the delete must carry the name the row
    // had, read before the row is gone.
    void addAndDeleteReportTheProfile()
    {
        ServerManager servers(m_data.db());
        QSignalSpy added(&servers, &ServerManager::serverAdded);
        QSignalSpy deleted(&servers, &ServerManager::serverDeleted);
        test::wait(servers.addServer(profile("a", "Home")));
        test::wait(servers.addServer(profile("b", "Office")));
        QCOMPARE(servers.servers()->count(), 2);
        QCOMPARE(added.count(), 2);
        QVERIFY(!servers.activeServer());

        test::wait(servers.deleteServer("a"));
        QCOMPARE(servers.servers()->count(), 1);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().at(0).toString(), QString("a"));
        QCOMPARE(deleted.first().at(1).toString(), QString("Home"));
    }

    void accountAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("expiry");     // empty when absent
        QTest::addColumn<qint64>("connections"); // stored; an unknown limit is stored as 1

        QTest::newRow("numbers") << QByteArray(R"({"user_info":{"auth":1,"exp_date":1700000000,"max_connections":2}})")
                                 << false << "1700000000" << qint64(2);
        QTest::newRow("texts") << QByteArray(R"({"user_info":{"auth":"1","exp_date":"1700000000","max_connections":" 3 "}})")
                               << false << "1700000000" << qint64(3);
        QTest::newRow("nulls") << QByteArray(R"({"user_info":{"exp_date":null,"max_connections":null}})")
                               << false << "" << qint64(1);
        QTest::newRow("no number") << QByteArray(R"({"user_info":{"max_connections":"many"}})")
                                   << false << "" << qint64(1);
        QTest::newRow("auth 0") << QByteArray(R"({"user_info":{"auth":0}})") << true << "" << qint64(1);
        QTest::newRow("auth text 0") << QByteArray(R"({"user_info":{"auth":" 0 "}})") << true << "" << qint64(1);
    }

    // A check's answer: refused or not, and what it says of the account is stored with the
    // profile, which stays the active one.
    void accountAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, refused);
        QFETCH(QString, expiry);
        QFETCH(qint64, connections);
        const QJsonObject object = QJsonDocument::fromJson(answer).object();
        QCOMPARE(ServerManager::refusesAccount(object), refused);

        ServerManager servers(m_data.db());
        const ServerProfile stored = profile("a", "Home");
        test::wait(servers.addServer(stored));
        test::wait(servers.recordAccount(stored, object));
        QVERIFY(servers.activeServer());
        const QList<ServerProfile> rows = test::wait(m_data.db()->getServers());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().expirationDate.value_or(""), expiry);
        QCOMPARE(rows.first().maxConnections.value_or(-1), connections);
        QCOMPARE(servers.activeServer()->expirationDate.value_or(""), expiry);
    }

    // A flow pausing behind the screen ends its pause when the holder goes away, not when the
    // timer fires.
    void closingTheGateEndsEveryPause()
    {
        loading::FlowGate gate;
        bool ended = false;
        auto pausing = [&]() -> QCoro::Task<> {
            auto pause = gate.pause(1h);
            co_await pause;
            ended = true;
        };
        startDetached(pausing());
        QVERIFY(!ended);
        gate.close();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 1000);
        QVERIFY(gate.isClosed());
        // A pause asked for after the close does not wait at all.
        test::wait(gate.pause(1h));
    }
};

QTEST_GUILESS_MAIN(TestServerManager)
#include "test_server_manager.moc"
