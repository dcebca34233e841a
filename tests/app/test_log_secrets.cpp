// No log line carries a secret. The user's flows run against a fake panel and a fake backend on
// 127.0.0.1 with every category of the program at debug level, the sync's own lines included, and
// then the whole output is searched for the account password, the backend key and the password of
// its address, the device key and the parental PIN.
#include "app_provider.h"

#include "common/log_capture.h"
#include "common/wait.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_engine.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kPanelPassword = QStringLiteral("Xp4ss-word-91");
const QString kAddressPassword = QStringLiteral("Bk-addr-pw-77");
// A leading zero: no count or size in a log line reads like it.
const QString kPin = QStringLiteral("0831");

} // namespace

class TestLogSecrets : public QObject {
    Q_OBJECT

private slots:
    void noSecretReachesTheLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString machineFile = dir.filePath("machine-id");
        {
            QFile f(machineFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0f2c9d7e1a2b4c3d8e9f00112233445a\n");
        }
        FakeServer panelServer;
        FakeXtream panel(panelServer, QStringLiteral("viewer"), kPanelPassword);
        panel.fillSample(3, 3, 2);
        FakeBackend backend;
        // A backend behind an address with its own user and password.
        QUrl base(backend.base());
        base.setUserName(QStringLiteral("sync"));
        base.setPassword(kAddressPassword);
        const BackendClient client(base.toString(), FakeBackend::kKey);
        // A second backend that is not there: its failures are logged too.
        FakeServer gone;
        QUrl goneBase(gone.base());
        goneBase.setUserName(QStringLiteral("sync"));
        goneBase.setPassword(kAddressPassword);

        QStringList sync;
        UserSyncService::setLogSink([&sync](const QString &line) { sync << line; });
        const test::LogCapture log(QStringLiteral("zavora.*=true"));
        const auto restore = qScopeGuard([] { UserSyncService::setLogSink({}); });

        QString deviceKey;
        {
            DatabaseService db(dir.filePath("zavora_v4.db"));
            FakeEngine engine;
            ManualClock clock;
            AppProvider p(AppProvider::Services{
                              .database = &db, .engine = &engine, .backend = client, .syncClock = &clock},
                          false);
            p.identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machineFile}});
            test::wait(p._init());
            deviceKey = p.deviceKey();
            QVERIFY(!deviceKey.isEmpty());

            ServerProfile account;
            account.id = QStringLiteral("panel");
            account.name = QStringLiteral("Panel");
            account.type = QStringLiteral("xtream");
            account.host = panel.host();
            account.username = panel.username();
            account.password = kPanelPassword;
            QVERIFY(test::wait(p.addAndActivateServer(account)));
            QVERIFY(test::wait(db.countStreamsByType(QStringLiteral("live"))) > 0);

            // Playing a channel, its failure and the reconnection write the address.
            const StreamModel channel = test::wait(db.getStreamsByTypeAndCategory(QStringLiteral("live"),
                                                                                  QStringLiteral("الكل"), 1))
                                            .value(0);
            QVERIFY(channel.url.contains(kPanelPassword));
            test::wait(p.playStream(channel));
            engine.fail(QStringLiteral("Failed to open ") + channel.url);
            engine.setDuration(600);
            engine.setPosition(60);
            test::wait(p.stopPlayback());

            AppSettings settings = p.settings();
            settings.parentalPin = kPin;
            test::wait(p.updateSettings(settings));
            p.lock()->tryPin(QStringLiteral("0000"));
            p.lock()->tryPin(kPin);

            test::wait(p.syncService()->pushNow());
            backend.fail(QStringLiteral("user_data"), FakeResponse::status(500, "{\"message\":\"down\"}"));
            test::wait(p.syncService()->pushNow());
            test::wait(p.dispose());
        }
        {
            // Pulls and pushes to a backend that does not answer.
            QTemporaryDir other;
            DatabaseService db(other.filePath("zavora_v4.db"));
            ManualClock clock;
            gone.setFallback([](const FakeRequest &) { return FakeResponse{.silent = true}; });
            AppProvider p(AppProvider::Services{.database = &db,
                                                .backend = BackendClient(goneBase.toString(), FakeBackend::kKey),
                                                .syncClock = &clock},
                          false);
            p.identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machineFile}});
            p.setSyncTimings({.pushTimeout = 200ms, .pullTimeout = 200ms});
            p.loader()->setSyncWaits(1s, 1s);
            test::wait(p._init());
            test::wait(p.syncService()->pushNow());
            test::wait(p.dispose());
        }

        const QStringList lines = log.lines() + sync;
        // The flows did write: addresses and sync lines are there, only masked.
        QVERIFY(!lines.filter(QStringLiteral("[UserSync] PULL")).isEmpty());
        QVERIFY(!lines.filter(QStringLiteral("[UserSync] PUSH")).isEmpty());
        QVERIFY(!lines.filter(QStringLiteral("zavora.http")).isEmpty());
        for (const QString &secret : {kPanelPassword, kAddressPassword, FakeBackend::kKey, deviceKey, kPin}) {
            const QStringList leaks = lines.filter(secret);
            QVERIFY2(leaks.isEmpty(), qPrintable(secret + QStringLiteral(" in: ") + leaks.join(QStringLiteral("\n"))));
        }
    }
};

QTEST_GUILESS_MAIN(TestLogSecrets)
#include "test_log_secrets.moc"
