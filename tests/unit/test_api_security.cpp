/*
 * Checks how ApiSecurity resolves installation values by changing the process environment and an
 * ini file, then reading the settings again. The config folder is one temporary folder for the
 * whole run, and init() clears the other variables and the ini before each test, so no test sees
 * what an earlier one left there. The data directory override lives outside both, so the test that
 * sets it also clears it.
 */
#include "api_security.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Installation values come from the environment, then zavora.ini, then defaults; no key is
// compiled in, and the ini file is private to its owner.
class TestApiSecurity : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
    }

    void init()
    {
        // ZAVORA_CONFIG_DIR is not in this list and must stay set: it keeps iniPath(), and so the
        // removal below, inside the temporary folder.
        for (const char *name : {"ZAVORA_BACKEND_URL", "ZAVORA_BACKEND_KEY", "ZAVORA_TMDB_API_KEY",
                                 "ZAVORA_TMDB_API_BASE", "ZAVORA_DATA_DIR"})
            qunsetenv(name);
        QFile::remove(ApiSecurity::iniPath());
    }

    void defaultsHaveNoKeys()
    {
        const ApiSecurity s = ApiSecurity::read();
        QVERIFY(s.supabaseUrl.isEmpty());
        QVERIFY(s.supabaseKey.isEmpty());
        QVERIFY(s.tmdbApiKey.isEmpty());
        QVERIFY(s.qrServiceBase.isEmpty());
        QVERIFY(s.tmdbApiBase.startsWith("https://"));
        QVERIFY(!s.dataDirectory.isEmpty());
    }

    void iniIsCreatedPrivate()
    {
        // Called for its side effect: with the ini removed by init(), this read has to create it.
        ApiSecurity::read();
        QVERIFY(QFile::exists(ApiSecurity::iniPath()));
        const auto perms = QFile::permissions(ApiSecurity::iniPath());
        QVERIFY(perms & QFileDevice::ReadOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    void iniThenEnvironment()
    {
        QFile f(ApiSecurity::iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[installation]\nbackend_url=http://ini.example\ntmdb_api_key=from-ini\n");
        f.close();
        ApiSecurity s = ApiSecurity::read();
        QCOMPARE(s.supabaseUrl, QString("http://ini.example"));
        QCOMPARE(s.tmdbApiKey, QString("from-ini"));

        qputenv("ZAVORA_TMDB_API_KEY", "from-env");
        qputenv("ZAVORA_DATA_DIR", "/tmp/zavora-data");
        s = ApiSecurity::read();
        QCOMPARE(s.tmdbApiKey, QString("from-env"));
        // Sources are merged value by value: the environment replaced the TMDB key, while the
        // backend address still comes from the ini.
        QCOMPARE(s.supabaseUrl, QString("http://ini.example"));
        QCOMPARE(s.dataDirectory, QString("/tmp/zavora-data"));
    }

    void commandLineDataDirWins()
    {
        qputenv("ZAVORA_DATA_DIR", "/tmp/from-env");
        ApiSecurity::setDataDirectoryOverride("/tmp/from-args");
        QCOMPARE(ApiSecurity::current().dataDirectory, QString("/tmp/from-args"));
        // An empty override lifts the earlier one, and the environment counts again.
        ApiSecurity::setDataDirectoryOverride({});
        QCOMPARE(ApiSecurity::current().dataDirectory, QString("/tmp/from-env"));
    }
};

QTEST_GUILESS_MAIN(TestApiSecurity)
#include "test_api_security.moc"
