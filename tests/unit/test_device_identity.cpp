/*
 * Checks where the device id and its key come from and that they stay the same once stored. An id
 * is derived from the Windows registry tool's output or from machine id files, and from the clock
 * when neither gives a usable value; the key is then computed from the id. Small shell scripts and
 * files in a temporary folder play the machine's part, so the real machine's identity never enters
 * the results. The last test adds a database to cover the path through storage.
 */
#include "device_identity.h"
#include "machine_identity.h"

#include "common/wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Laid out like a reg query answer, with blank lines, CRLF ends and mixed letter case, so parsing
// has to find the value among the rest.
const QString kGuidOutput = QStringLiteral("\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n"
                                           "    MachineGuid    REG_SZ    0f2c9d7e-1a2b-4c3d-8e9f-00112233445A\r\n\r\n");

// The file is closed before its mode changes, so a script is complete by the time it can be run. A
// failed open is recorded as a test failure and leaves just this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestDeviceIdentity : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A stand-in for the registry tool: records its arguments one per line, prints the given
    // output and ends with the given code.
    QString fakeReg(const QString &name, const QString &output, int exitCode)
    {
        // The output goes through a file and cat, so its backslashes and line ends reach the
        // reader without the shell interpreting them.
        const QString out = m_dir.filePath(name + ".out");
        writeFile(out, output.toUtf8());
        const QString script = m_dir.filePath(name);
        writeFile(script,
                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.args'\ncat '%2'\nexit %3\n")
                      .arg(script, out)
                      .arg(exitCode)
                      .toUtf8(),
                  true);
        return script;
    }

    // Works without a database, so each call derives the id afresh from the given source.
    QString idFrom(const MachineIdSource &source)
    {
        DeviceIdentity identity(nullptr);
        identity.setMachineIdSource(source);
        return test::wait(identity._getStableDeviceId());
    }

private slots:
    void registryAnswers_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("id"); // empty: the time-based id

        // The first twelve hex digits, in upper case and split into pairs, form the id:
        // 0f2c9d7e-1a2b becomes 0F:2C:9D:7E:1A:2B.
        QTest::newRow("guid") << kGuidOutput << 0 << "0F:2C:9D:7E:1A:2B";
        // The text is valid, but exit code 1 alone makes the answer unusable.
        QTest::newRow("failing query") << kGuidOutput << 1 << "";
        QTest::newRow("no value") << "ERROR: The system was unable to find the value.\r\n"
                                  << 0 << "";
        // Twelve digits would be enough for an id, yet a value that is not a full GUID is refused.
        QTest::newRow("short value") << "    MachineGuid    REG_SZ    0f2c9d7e-1a2b-4c3d\r\n"
                                     << 0 << "";
        // The value name is matched with its exact case.
        QTest::newRow("other case") << "    machineguid    REG_SZ    0f2c9d7e-1a2b-4c3d-8e9f-00112233445A\r\n"
                                    << 0 << "";
    }

    void registryAnswers()
    {
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, id);
        // Each row gets its own script, named after its tag with spaces replaced, so "no value"
        // runs reg_no_value and no row reads another's recorded arguments.
        const QString reg = fakeReg(QStringLiteral("reg_%1").arg(QTest::currentDataTag()).replace(' ', '_'), output, exitCode);
        const QString got = idFrom({.regProgram = reg, .idFiles = {}});
        if (id.isEmpty())
            QVERIFY2(QRegularExpression("^00:1A:79(:[0-9A-F]{2}){3}$").match(got).hasMatch(), qPrintable(got));
        else
            QCOMPARE(got, id);

        // Four arguments of their own, the key's backslashes intact: no shell in between.
        QFile args(reg + ".args");
        // The script records its arguments before it exits, so this file exists for the failing
        // query too.
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"query", R"(HKLM\SOFTWARE\Microsoft\Cryptography)", "/v", "MachineGuid"}));
    }

    void missingToolAndFiles()
    {
        const QString got = idFrom({.regProgram = m_dir.filePath("no-such-reg"),
                                    .idFiles = {m_dir.filePath("no-such-file")}});
        // Only the fixed prefix is compared, because the other three bytes depend on the current
        // time.
        QVERIFY(got.startsWith("00:1A:79:"));
    }

    // Linux: the systemd machine id, else D-Bus's copy, through the same rule.
    void machineIdFiles()
    {
        writeFile(m_dir.filePath("dbus-id"), "3fa85f6457174562b3fc2c963f66afa6\n");
        writeFile(m_dir.filePath("empty-id"), "");
        // An empty registry program leaves just the files, tried in order. The missing and the
        // empty one are passed over, and 3fa85f645717 from the third makes the id.
        QCOMPARE(idFrom({.regProgram = {}, .idFiles = {m_dir.filePath("missing"), m_dir.filePath("empty-id"), m_dir.filePath("dbus-id")}}),
                 QString("3F:A8:5F:64:57:17"));
    }

    void timeBasedId()
    {
        // Modulus 255, not 256: every byte stays below FF.
        QCOMPARE(DeviceIdentity::_generateMac(1700000000000), QString("00:1A:79:AA:D8:AA"));
        // The last three bytes are digits in base 255, lowest first: 254 still fits in the first,
        // and 255 carries one into the second.
        QCOMPARE(DeviceIdentity::_generateMac(254), QString("00:1A:79:FE:00:00"));
        QCOMPARE(DeviceIdentity::_generateMac(255), QString("00:1A:79:00:01:00"));
    }

    // Worked through for the first id below: its hash is 209028600, which leaves 228600 modulo
    // 900000, and adding 100000 gives 328600.
    void keys()
    {
        // The portal computes the same: multiplier 31, 32 bits, 100000 + hash mod 900000.
        QCOMPARE(DeviceIdentity::_generateKey("0F:2C:9D:7E:1A:2B", 0), QString("328600"));
        // The second argument, the time, has no effect once there is an id.
        QCOMPARE(DeviceIdentity::_generateKey("0F:2C:9D:7E:1A:2B", 999), DeviceIdentity::_generateKey("0F:2C:9D:7E:1A:2B", 5));
        // The last character enters the hash with weight one, so B and C give neighbouring keys.
        QVERIFY(DeviceIdentity::_generateKey("0F:2C:9D:7E:1A:2B") != DeviceIdentity::_generateKey("0F:2C:9D:7E:1A:2C"));
        for (const QString id : {"00:1A:79:00:00:00", "FF:FF:FF:FF:FF:FF", "x", "00:1A:79:FE:FE:FE"}) {
            const QString key = DeviceIdentity::_generateKey(id);
            // Adding 100000 to a remainder below 900000 keeps each key at six digits with no
            // leading zero.
            QVERIFY2(QRegularExpression("^[1-9][0-9]{5}$").match(key).hasMatch(), qPrintable(key));
        }
        // Without an id: the time, six digits with leading zeros.
        QCOMPARE(DeviceIdentity::_generateKey(QString(), 1'000'000'123), QString("000123"));
    }

    // Made once and kept: a later machine identity never changes what the backend knows.
    void storedOnce()
    {
        DatabaseService db(m_dir.filePath("zavora.db"));
        writeFile(m_dir.filePath("machine-a"), "0f2c9d7e1a2b4c3d8e9f00112233445a\n");
        writeFile(m_dir.filePath("machine-b"), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n");
        {
            DeviceIdentity identity(&db);
            identity.setMachineIdSource({.regProgram = {}, .idFiles = {m_dir.filePath("machine-a")}});
            // The spy has to exist before the call, or it would miss the signal. Id and key are
            // announced together, hence one signal and not two.
            QSignalSpy changed(&identity, &DeviceIdentity::identityChanged);
            test::wait(identity._ensureDeviceIdentity());
            QCOMPARE(identity.macAddress(), QString("0F:2C:9D:7E:1A:2B"));
            QCOMPARE(identity.deviceKey(), QString("328600"));
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(test::wait(db.getSetting("device_id")), std::optional<QString>("0F:2C:9D:7E:1A:2B"));
        QCOMPARE(test::wait(db.getSetting("device_key")), std::optional<QString>("328600"));

        // The first object is gone by now, so the stored settings are the one place the old id can
        // come from. Derived from machine-b, it would be AA:AA:AA:AA:AA:AA.
        DeviceIdentity again(&db);
        again.setMachineIdSource({.regProgram = {}, .idFiles = {m_dir.filePath("machine-b")}});
        test::wait(again._ensureDeviceIdentity());
        QCOMPARE(again.macAddress(), QString("0F:2C:9D:7E:1A:2B"));
        QCOMPARE(again.deviceKey(), QString("328600"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "test_device_identity.moc"
