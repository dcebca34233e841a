// kill -9 at chosen moments: the file opens with every committed row, a save is never half
// applied, and the next start completes a catalogue whose save was cut.
#include "api_security.h"
#include "app_provider.h"

#include "common/wait.h"
#include "fakes/fake_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// A read-only look at the file from outside the program, as another process would have.
qint64 scalar(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

QByteArray playlist(int entries)
{
    QByteArray text = "#EXTM3U\n";
    text.reserve(entries * 90);
    for (int i = 0; i < entries; ++i) {
        const bool movie = i % 4 == 0;
        text += movie ? "#EXTINF:-1 tvg-id=\"f" : "#EXTINF:-1 tvg-id=\"c";
        text += QByteArray::number(i);
        text += movie ? "\" group-title=\"Films\",Film " : "\" group-title=\"News\",Channel ";
        text += QByteArray::number(i);
        text += movie ? "\nhttp://127.0.0.1/movie/u/p/" : "\nhttp://127.0.0.1/live/u/p/";
        text += QByteArray::number(i) + (movie ? ".mp4\n" : ".ts\n");
    }
    return text;
}

void killHard(QProcess &process)
{
    // A process that already ended has no id: kill(0) would hit the whole process group,
    // the test runner included.
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    process.waitForFinished(10000);
}

} // namespace

class TestDataSafety : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
        qunsetenv("ZAVORA_TMDB_API_KEY");
        qunsetenv("ZAVORA_BACKEND_URL");
        ApiSecurity::reload();
    }

    // The player downloads a 300,000-entry playlist at its first start and is killed part-way
    // through saving it; the next start shows what was committed and fetches the rest.
    void killedFirstLoadIsCompletedAtTheNextStart()
    {
        constexpr int entries = 300000;
        FakeServer server;
        server.route("/list.m3u", FakeResponse::ok(playlist(entries), "audio/x-mpegurl"));
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString file = data.filePath(DatabaseService::fileName());
        {
            DatabaseService db(file);
            ServerProfile profile;
            profile.id = "1";
            profile.name = "List";
            profile.type = "m3u";
            profile.url = server.base() + "/list.m3u";
            profile.isActive = true;
            test::wait(db.saveServer(profile));
        }

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVORA_DATA_DIR", data.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(ZAVORA_APP), {});
        QVERIFY(app.waitForStarted());
        qint64 seen = 0;
        QVERIFY2(QTest::qWaitFor([&] {
                     seen = scalar(file, "SELECT COUNT(*) FROM streams");
                     return seen >= 112000 || app.state() == QProcess::NotRunning;
                 },
                                 120000),
                 "the first load never got that far");
        QVERIFY2(seen < entries, "the save ended before the kill; the playlist is too small");
        killHard(app);

        // Every committed row is there, in whole chunks, and the cut shows.
        DatabaseService db(file);
        const qint64 committed = test::wait(db.countStreamsByType("live")) + test::wait(db.countStreamsByType("movie"));
        QVERIFY2(committed >= seen && committed < entries, qPrintable(QString::number(committed)));
        QCOMPARE(committed % DatabaseService::chunkSize, 0);
        QVERIFY(!test::wait(db.incompleteTypes()).isEmpty());

        AppProvider next(&db, false);
        next.setTmdbListWait(100ms);
        AppProvider::CatalogueTimings t;
        t.backgroundDelay = 1h;
        next.setCatalogueTimings(t);
        test::wait(next._init());
        QVERIFY(next.isReady());
        QCOMPARE(next.initProgress(), 0.0); // shown at once
        QVERIFY(QTest::qWaitFor([&] { return test::wait(db.incompleteTypes()).isEmpty(); }, test::scaled(120000)));
        QCOMPARE(test::wait(db.countStreamsByType("live")) + test::wait(db.countStreamsByType("movie")),
                 qint64(entries));
    }

    // Killed while saving its settings again and again, the file holds one whole save.
    void killedSettingsSaveIsWholeOrAbsent()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString file = data.filePath(DatabaseService::fileName());
        for (int round = 0; round < 3; ++round) {
            QFile::remove(file + ".ready");
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedChannels);
            writer.start(QStringLiteral(SETTINGS_WRITER), {file});
            QVERIFY(writer.waitForStarted());
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(file + ".ready"); }, test::scaled(10000)));
            QTest::qWait(150 + 70 * round);
            killHard(writer);

            DatabaseService db(file);
            const AppSettings s = test::wait(db.loadSettings());
            QVERIFY(!s.parentalPin.isEmpty());
            QCOMPARE(s.subtitleLanguage, s.parentalPin);
            QCOMPARE(s.playerEngine, s.parentalPin);
            QCOMPARE(s.blockedCategories, QStringList{s.parentalPin});
        }
    }
};

QTEST_MAIN(TestDataSafety)
#include "test_data_safety.moc"
