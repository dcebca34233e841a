// Every case of the database service on the same real-file fixture, grouped by operation; long
// because the save, read, upgrade and recovery rules are each checked on the file itself.

#include "api_security.h"
#include "common/wait.h"
#include "database_service.h"
#include "record_error.h"
#include "sqlite_db.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <exception>
#include <functional>
#include <optional>
#include <memory>

namespace {

using test::wait;

// A second, independent connection to the same file: what the tests inspect and plant
// goes straight through SQLite, never through the service under test.
class RawDb {
public:
    // Opens the file with sqlite3_open, which creates it when it is absent. The upgrade tests rely
    // on this: they plant an old file here before the service has touched the folder. A
    // constructor cannot return a failed check to the test, so a failed open ends the whole run
    // through qFatal.
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        // The service may hold a lock on the same file when a test reads or plants rows. SQLite
        // then retries for up to 5000 ms; without this line such a statement would come back as
        // busy at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    // Closing at the end of the scope is what the inner blocks in the tests are for: the planted
    // rows are committed and this connection is gone before the service opens the file.
    ~RawDb() { sqlite3_close(m_db); }

    // Runs one or several statements separated by semicolons, so a test can plant a row and drop
    // indexes in one call. An SQL error is recorded as a test failure together with the statement,
    // but qFail does not leave the calling test, which goes on to its next line.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            // The text belongs to SQLite's allocator, so it is copied into a QString first and
            // released here with sqlite3_free.
            sqlite3_free(error);
            QTest::qFail(qPrintable(text + " in " + sql), __FILE__, __LINE__);
        }
    }

    // Returns the rows in query order, converted by the storage class of each value and not by the
    // declared column type. Integers become qint64, NULL an invalid QVariant, and whatever else is
    // stored, reals and blobs included, is read as text.
    QList<QVariantList> rows(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        QList<QVariantList> out;
        // A statement that does not compile, for example one that names a missing table, is
        // recorded as a test failure and gives an empty list. Callers therefore need no check of
        // their own before they index into the result.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            QTest::qFail(sqlite3_errmsg(m_db), __FILE__, __LINE__);
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    row << qint64(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
                }
            }
            out << row;
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Gives the first column of the first row. No row and a stored NULL both come back as an
    // invalid QVariant, so an isNull() check on the result holds for a deleted setting as well as
    // for one whose value is NULL.
    QVariant value(const QString &sql)
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    // First column of each row as text, in query order. A NULL turns into an empty string here, so
    // a test that must tell NULL from '' uses rows() or SQLite's typeof instead.
    QStringList column(const QString &sql)
    {
        QStringList out;
        for (const auto &row : rows(sql))
            out << row.value(0).toString();
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

StreamModel entry(const QString &id, const QString &type = QStringLiteral("live"),
                  const QString &category = QStringLiteral("News"), const QString &name = {},
                  const QString &rating = {})
{
    StreamModel s;
    s.id = id;
    // Tests for null, not for empty: an omitted name is a null QString and gets the made-up one,
    // while an explicit "" stays an empty name.
    s.name = name.isNull() ? QStringLiteral("Name ") + id : name;
    s.url = QStringLiteral("http://127.0.0.1/") + id;
    s.streamType = type;
    s.categoryName = category;
    s.rating = rating;
    s.isSeries = type == QStringLiteral("series");
    return s;
}

// Keeps the order of the list, so comparing its result checks the sort order of a read as well as
// its contents.
QStringList idsOf(const StreamList &list)
{
    QStringList ids;
    for (const auto &s : list)
        ids << s.id;
    return ids;
}

// Writes each category as "name=count", for example "News=3", in the order the service returned
// them. One list comparison then covers names, counts and order together.
QStringList namesOf(const CategoryCounts &counts)
{
    QStringList names;
    for (const auto &[name, count] : counts)
        names << QStringLiteral("%1=%2").arg(name).arg(count);
    return names;
}

// The category name that asks getStreamsByTypeAndCategory for entries of any category. It is also
// the case in which that call's limit counts; streamsByCategory() below shows the difference.
const QString all = QStringLiteral("الكل");

// Gives just the permission bits of the file, or -1 when it cannot be examined. A missing file
// therefore fails a comparison with 0600 instead of passing by accident.
int modeOf(const QString &file)
{
    // The word struct is required here, because stat is also the name of the function called on
    // the next line.
    struct stat st {};
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

using Write = std::function<QCoro::Task<>(DatabaseService &)>;
using Read = std::function<bool(DatabaseService &)>; // true when the answer is empty

} // namespace

// The data tables carry these function types as columns, and QtTest moves column values through
// Qt's meta-type system. The macro specialises a Qt template, so it has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Read)

class TestDatabaseService : public QObject {
    Q_OBJECT

private:
    // Declared before the service because members are destroyed in reverse order: the database is
    // closed first and its folder removed afterwards.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseService> m_db;

    QString path() const { return m_dir->filePath(DatabaseService::fileName()); }
    // Creates the service on first use, which leaves a test free to plant a file at path()
    // beforehand. After m_db.reset() the next call makes a new service on the same file, and that
    // is how the tests act out a restart of the program.
    DatabaseService &db()
    {
        if (!m_db)
            m_db = std::make_unique<DatabaseService>(path());
        return *m_db;
    }
    // Each call opens a connection of its own. The object is returned as a temporary and so is
    // built directly in the caller, without a copy; a copy would close the same handle twice. Used
    // within one expression, the connection is closed again at the end of that statement.
    RawDb raw() { return RawDb(path()); }
    // What SQLite's own LIKE answers for a name search, straight from the file.
    QStringList likeIds(const QString &type, const QString &query)
    {
        // Doubles single quotes for the SQL literal, so O'Hara becomes O''Hara. The signs % and _
        // are left alone on purpose of the comparison: they act as wildcards in LIKE, and the
        // service's search is expected to treat them the same way.
        const QString quoted = QString(query).replace("'", "''");
        // Row order and the cut at 500 mirror what searchStreams is expected to do. Change one
        // side and the other has to follow, or the comparisons in the search tests stop meaning
        // anything.
        return raw().column("SELECT id FROM streams WHERE streamType = '" + type
                            + "' AND name LIKE '%" + quoted + "%' ORDER BY rowid LIMIT 500");
    }

private slots:
    // QtTest calls this before each test function and again before each row of its data table, so
    // no row sees a file that an earlier one left behind.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // Runs after failed tests too. The service goes first, so that its file is closed before the
    // folder that holds it is deleted.
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    // Each expected column is written as name, type and, if there is one, default value:
    // "isFavorite INTEGER 0" stands for a column with DEFAULT 0. The lists are compared in order,
    // so a new column must be added at the place where the table really has it.
    void createsTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("servers") << "servers"
                                 << QStringList{"id TEXT", "name TEXT", "type TEXT", "host TEXT",
                                                "username TEXT", "password TEXT", "url TEXT",
                                                "isActive INTEGER", "expirationDate TEXT",
                                                "maxConnections INTEGER",
                                                // ours, after every column the format names
                                                "userAgent TEXT", "encoding TEXT"};
        QTest::newRow("streams") << "streams"
                                 << QStringList{"id TEXT", "name TEXT",
                                                "url TEXT", "streamType TEXT",
                                                "categoryName TEXT", "iconUrl TEXT",
                                                "rating TEXT", "isSeries INTEGER",
                                                "isFavorite INTEGER 0", "lastPosition INTEGER 0",
                                                "totalDuration INTEGER 0", "httpHeaders TEXT"};
        QTest::newRow("history") << "history"
                                 << QStringList{"id TEXT", "streamId TEXT", "position INTEGER",
                                                "duration INTEGER", "lastWatched TEXT"};
        QTest::newRow("favorites") << "favorites"
                                   << QStringList{"id TEXT", "streamId TEXT", "addedAt TEXT"};
        QTest::newRow("settings") << "settings" << QStringList{"key TEXT", "value TEXT"};
    }

    void createsTables()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // Opening is what creates the tables; without waiting for it, the raw connection below
        // could look at a file that has no schema yet.
        wait(db().database());
        QStringList got;
        for (const auto &row : raw().rows("PRAGMA table_info(" + table + ")")) {
            QString text = row[1].toString() + " " + row[2].toString();
            // A column without a default has NULL here, which rows() turns into an invalid
            // QVariant, and then nothing is appended to the text.
            if (row[4].isValid())
                text += " " + row[4].toString();
            got << text;
        }
        QCOMPARE(got, columns);
        // The primary key is expected to be the first listed column. Cutting the text at the first
        // space leaves its name: "id TEXT" gives id, and for the settings table "key TEXT" gives
        // key.
        QCOMPARE(raw().value("SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 1").toString(),
                 columns.first().section(' ', 0, 0));
    }

    void createsIndexesVersionAndPrivateFile_data()
    {
        QTest::addColumn<bool>("emptyFileFirst");
        QTest::newRow("no file") << false;
        QTest::newRow("empty file (version 0)") << true;
    }

    void createsIndexesVersionAndPrivateFile()
    {
        QFETCH(bool, emptyFileFirst);
        // SQLite takes a file of zero bytes for an empty database with user_version 0, so the
        // service must build its schema there as it does without a file. The file is made readable
        // for others on purpose, to see that opening narrows the mode of a file that already
        // exists.
        if (emptyFileFirst) {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        }
        wait(db().database());
        wait(db().saveSetting("k", "v")); // makes the WAL file exist as well
        RawDb r = raw();
        // The name pattern leaves out the indexes SQLite makes for primary keys, which are called
        // sqlite_autoindex and so on. Ordering by rowid lists the indexes as they were entered in
        // the schema, so the check below also covers the order of creation.
        const QStringList indexes = r.column(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY rowid");
        const QStringList six{"idx_streams_type", "idx_streams_category",
                              "idx_streams_type_cat", "idx_history_watched",
                              "idx_history_streamid", "idx_favorites_streamid"};
        // Compares the first six alone, because the service has further indexes after them;
        // idx_streams_type_name, which a search test below drops, is one.
        QCOMPARE(indexes.mid(0, 6), six);
        QCOMPARE(r.value("PRAGMA user_version").toLongLong(), 4);
        // The WAL and shared-memory files sit beside the database and carry its contents or its
        // state, so they must be as private as the file itself. They may be absent and are then
        // skipped; the main file may not, since modeOf would give -1.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QString file = path() + suffix;
            if (!suffix.isEmpty() && !QFile::exists(file))
                continue;
            QCOMPARE(modeOf(file), 0600);
        }
    }

    // Starts a count before the first open has been waited for. Both calls must end up on one
    // initialised file: the count finds its table and answers 0, and the version is set once to 4.
    void twoEarlyCallersShareOneOpen()
    {
        auto first = db().database();
        auto second = db().countStreamsByType("live");
        wait(std::move(first));
        QCOMPARE(int(wait(std::move(second))), 0);
        QCOMPARE(raw().value("PRAGMA user_version").toLongLong(), 4);
    }

    // The favorites table may or may not exist in a version 3 file. The upgrade has to keep its
    // rows in the first case and create the table in the second.
    void upgradesVersion3_data()
    {
        QTest::addColumn<bool>("hadFavorites");
        QTest::newRow("with favorites") << true;
        QTest::newRow("without favorites") << false;
    }

    // Pins down what survives the step from version 3 to 4. Entries and history are dropped and
    // their tables rebuilt with the full set of columns, while servers, settings and existing
    // favourites stay as they were.
    void upgradesVersion3()
    {
        QFETCH(bool, hadFavorites);
        {
            // Builds the old file by hand, with the five-column streams table and a two-column
            // history table. The enclosing block closes this connection before the service opens
            // the file.
            RawDb old(path());
            old.exec("CREATE TABLE servers (id TEXT PRIMARY KEY, name TEXT, type TEXT, host TEXT, "
                     "username TEXT, password TEXT, url TEXT, isActive INTEGER, "
                     "expirationDate TEXT, maxConnections INTEGER)");
            old.exec("CREATE TABLE streams (id TEXT PRIMARY KEY, name TEXT, url TEXT, "
                     "streamType TEXT, categoryName TEXT)");
            old.exec("CREATE TABLE history (id TEXT PRIMARY KEY, position INTEGER)");
            old.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
            old.exec("INSERT INTO servers VALUES ('s1', 'Home', 'm3u', '', '', '', "
                     "'http://127.0.0.1/a.m3u', 1, '', 2)");
            old.exec("INSERT INTO streams VALUES ('1', 'Old', 'u', 'live', 'News')");
            old.exec("INSERT INTO history VALUES ('1', 10)");
            old.exec("INSERT INTO settings VALUES ('language', 'en')");
            if (hadFavorites) {
                old.exec("CREATE TABLE favorites (id TEXT PRIMARY KEY, streamId TEXT, addedAt TEXT)");
                old.exec("INSERT INTO favorites VALUES ('1', '1', '2024-01-01T10:00:00.000')");
            }
            // Without this the file would still say version 0, the number of an empty database,
            // and the open would not take the path from version 3.
            old.exec("PRAGMA user_version = 3");
        }

        wait(db().database());
        RawDb r = raw();
        QCOMPARE(r.value("PRAGMA user_version").toLongLong(), 4);
        QCOMPARE(r.value("SELECT COUNT(*) FROM streams").toLongLong(), 0);
        QCOMPARE(r.value("SELECT COUNT(*) FROM history").toLongLong(), 0);
        QCOMPARE(r.column("SELECT name FROM pragma_table_info('streams')").size(), 12);
        QCOMPARE(r.column("SELECT name FROM pragma_table_info('history')").size(), 5);
        // Also proves that the table exists in the row without favourites: a count on a missing
        // table would be recorded as a failure by rows().
        QCOMPARE(r.value("SELECT COUNT(*) FROM favorites").toLongLong(), hadFavorites ? 1 : 0);
        QCOMPARE(r.value("SELECT value FROM settings WHERE key = 'language'").toString(), "en");

        const auto servers = wait(db().getServers());
        QCOMPARE(servers.size(), 1);
        QCOMPARE(servers[0].maxConnections.value_or(-1), 2);
        QVERIFY(servers[0].isActive);

        // An upgraded file gets a different set of indexes from a new one. These three are
        // expected, and the three named in the next loop must be absent, although
        // createsIndexesVersionAndPrivateFile() requires them in a new file. A change to the
        // upgrade that adds them will show up here.
        const QStringList indexes =
            r.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'");
        for (const char *name : {"idx_streams_type", "idx_streams_category", "idx_history_watched"})
            QVERIFY2(indexes.contains(name), name);
        for (const char *name : {"idx_streams_type_cat", "idx_history_streamid", "idx_favorites_streamid"})
            QVERIFY2(!indexes.contains(name), name);

        // The upgraded file is fully usable.
        wait(db().saveStreams({entry("7")}));
        QCOMPARE(idsOf(wait(db().getStreamsByTypeAndCategory("live", all, 10))), QStringList{"7"});
    }

    // Covers a save that spans several chunks. With 500 rows to a chunk, 1201 entries make two
    // full chunks and one of 201, so a slip at a chunk border would show as a wrong count or a
    // wrong order.
    void saveStreamsInChunksAndReplaces()
    {
        QVERIFY(!wait(db().hasStreams("movie")));
        StreamList list;
        for (int i = 0; i < 1201; ++i)
            list << entry(QString::number(i), "movie", "Drama");
        wait(db().saveStreams(list));
        QVERIFY(wait(db().hasStreams("movie")));
        QVERIFY(!wait(db().hasStreams("live")));
        QCOMPARE((int)wait(db().countStreamsByType("movie")), 1201);
        // The limit of 2000 lies above the 1201 rows and cannot cut the answer, which must come
        // back in the order the entries were saved.
        QCOMPARE(idsOf(wait(db().getStreamsByTypeAndCategory("movie", all, 2000))), idsOf(list));
        // Newest means stored last, so the last id of the list comes first.
        QCOMPARE(idsOf(wait(db().getNewestStreams("movie"))).first(), "1200");

        // Saving the first three again replaces them: new rowids, new values, newest again.
        StreamList again = list.mid(0, 3);
        // INSERT OR REPLACE deletes the old row and inserts a new one with a higher rowid. The
        // count therefore stays at 1201, and the newest list begins with 2, 1, 0 before it reaches
        // 1200.
        again[0].name = "Renamed";
        wait(db().saveStreams(again));
        QCOMPARE((int)wait(db().countStreamsByType("movie")), 1201);
        QCOMPARE(idsOf(wait(db().getNewestStreams("movie"))).mid(0, 4),
                 (QStringList{"2", "1", "0", "1200"}));
        QCOMPARE(raw().value("SELECT name FROM streams WHERE id = '0'").toString(), "Renamed");
        // The newest list is capped at 30 entries, however many the type has.
        QCOMPARE(wait(db().getNewestStreams("movie")).size(), 30);
    }

    // A large first save builds the indexes after its rows; afterwards the file holds the same
    // indexes as before and the same answers, whether the save ran into an empty catalogue or not.
    void largeSaveKeepsIndexesAndAnswers_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::newRow("empty catalogue") << true;
        QTest::newRow("catalogue already filled") << false;
    }

    void largeSaveKeepsIndexesAndAnswers()
    {
        QFETCH(bool, emptyFirst);
        wait(db().database());
        // Reads the SQL text of each index as well as its name, so a rebuild that produced the
        // right names over the wrong columns would still be noticed.
        const QString indexSql = QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
        const auto before = raw().rows(indexSql);
        if (!emptyFirst)
            wait(db().saveStreams({entry("old", "live", "News")}));

        StreamList list;
        // Just above the threshold from which a save may postpone the indexes. Taking it from the
        // service's own constant keeps the test on that path if the threshold is changed.
        const int size = int(DatabaseService::bulkLoadSize) + 7;
        // Ids divisible by 3 are series and even ids are "Kids", so the entries that are both are
        // 0, 6, 12 and so on. The comparison at the end of the test looks at exactly this group.
        for (int i = 0; i < size; ++i)
            list << entry(QString::number(i), i % 3 ? "movie" : "series", i % 2 ? "Drama" : "Kids");
        wait(db().saveStreams(list));

        RawDb r = raw();
        QCOMPARE(r.rows(indexSql), before);
        // This settings row marks indexes that still have to be rebuilt. If it outlived a finished
        // save, the next open would take the file for one left by a crash.
        QVERIFY(r.value("SELECT value FROM settings WHERE key = 'deferred_stream_indexes'").isNull());
        QCOMPARE(r.value("PRAGMA integrity_check").toString(), "ok");
        QCOMPARE(int(wait(db().countStreamsByType("movie"))), int(r.value(
                                                                       "SELECT COUNT(*) FROM streams WHERE streamType = 'movie'")
                                                                      .toLongLong()));
        // The limit of 200 has no effect for a named category, so the full group comes back. Both
        // lists are sorted as text before the comparison, because the raw query names no order.
        QStringList kids = idsOf(wait(db().getStreamsByTypeAndCategory("series", "Kids", 200)));
        kids.sort();
        QStringList expected = r.column(
            "SELECT id FROM streams WHERE streamType = 'series' AND categoryName = 'Kids'");
        expected.sort();
        QCOMPARE(kids, expected);
    }

    // A crash between the rows and the rebuild leaves a mark; the next open builds the indexes
    // again from the program's own definitions, whatever text the row holds.
    void openRebuildsIndexesLeftByACrash_data()
    {
        // The rows differ in the text found in the mark. Two of them hold statements that would
        // create an index of their own and empty the servers table, to prove that the text is not
        // executed.
        QTest::addColumn<QString>("stored");
        QTest::newRow("flag") << "1";
        QTest::newRow("definitions of an older version")
            << R"x(["CREATE INDEX idx_streams_type_cat ON streams(streamType, categoryName)"])x";
        QTest::newRow("statements smuggled into the row")
            << R"x(["CREATE INDEX IF NOT EXISTS idx_evil ON streams(url); DELETE FROM servers"])x";
        QTest::newRow("bare statements") << "CREATE INDEX idx_evil ON streams(url); DELETE FROM servers";
    }

    void openRebuildsIndexesLeftByACrash()
    {
        QFETCH(QString, stored);
        // One stored server is what a DELETE hidden in the mark would remove; the count at the end
        // of the test must still be 1.
        ServerProfile server;
        server.id = "1";
        server.name = "Mine";
        server.type = "m3u";
        server.url = "http://127.0.0.1/list.m3u";
        wait(db().saveServer(server));
        // Closes the service so that its next use is a real open, the moment at which a leftover
        // mark is looked for.
        m_db.reset();
        // The condition on sql leaves out the index SQLite keeps for the primary key, which has no
        // text of its own and is not rebuilt by the program.
        const QString ourIndexes = "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                   "tbl_name = 'streams' AND sql IS NOT NULL ORDER BY name";
        const QStringList before = raw().column(ourIndexes);
        QVERIFY(before.contains("idx_streams_type_cat"));
        {
            RawDb r = raw();
            // Recreates the state after a crash: an index is gone and the mark that says so is
            // still in the settings.
            r.exec("DROP INDEX idx_streams_type_cat");
            r.exec("INSERT INTO settings (key, value) VALUES ('deferred_stream_indexes', '"
                   + QString(stored).replace("'", "''") + "')");
        }
        wait(db().database());
        RawDb r = raw();
        QCOMPARE(r.column(ourIndexes), before);
        QVERIFY(r.value("SELECT value FROM settings WHERE key = 'deferred_stream_indexes'").isNull());
        QCOMPARE(r.value("SELECT COUNT(*) FROM servers").toLongLong(), 1);
    }

    // A whole list counts as stored only once its last chunk is committed; a save that stops
    // half-way leaves its types marked incomplete for the next start.
    void wholeListSaveMarksCompleteness_data()
    {
        // The last two rows show where the mark begins. A failure at entry 1200 comes after two
        // committed chunks of 500, so both types stay marked. A failure at entry 10 rolls back the
        // very first chunk: nothing of the list was stored, and no mark may remain either.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("failAt"); // -1: the save succeeds
        QTest::addColumn<QStringList>("incomplete");
        QTest::newRow("one chunk") << 300 << -1 << QStringList();
        QTest::newRow("many chunks") << 1700 << -1 << QStringList();
        QTest::newRow("cut in the third chunk") << 1700 << 1200 << QStringList{"live", "movie"};
        QTest::newRow("cut in the first chunk") << 1700 << 10 << QStringList();
    }

    void wholeListSaveMarksCompleteness()
    {
        QFETCH(int, rows);
        QFETCH(int, failAt);
        QFETCH(QStringList, incomplete);
        wait(db().database());
        // The trigger refuses a single id and so makes a save fail at a chosen place in the list.
        // The streams table must exist before the trigger can be created, hence the open on the
        // line before.
        raw().exec("CREATE TRIGGER no_bad BEFORE INSERT ON streams WHEN NEW.id = 'bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        StreamList list;
        for (int i = 0; i < rows; ++i)
            list << entry(i == failAt ? QStringLiteral("bad") : QString::number(i), i % 2 ? "movie" : "live");
        // The second argument names the types that the list covers completely. The plain overload
        // used elsewhere says nothing about completeness.
        if (failAt >= 0)
            QVERIFY_THROWS_EXCEPTION(DatabaseError, wait(db().saveStreams(list, {"live", "movie"})));
        else
            wait(db().saveStreams(list, {"live", "movie"}));
        // A failed save must not take the connection down with it: the same service still answers
        // which types were cut.
        QCOMPARE(wait(db().incompleteTypes()), incomplete);
        // Reopened, the file tells the same.
        m_db.reset();
        QCOMPARE(wait(db().incompleteTypes()), incomplete);
    }

    // Goes through the ways a mark is removed: by naming the type complete, by a successful save
    // of that type's whole list, and by clearing the catalogue. Each of the first two must leave
    // the marks of the other types alone.
    void completenessMarksGo()
    {
        wait(db().database());
        raw().exec("INSERT INTO settings (key, value) VALUES ('catalogue_incomplete_live', 'true'), "
                   "('catalogue_incomplete_movie', 'true'), ('catalogue_incomplete_series', 'true')");
        // Removes the mark of one type and, in the same call, sets the setting named by the second
        // argument to "true".
        wait(db().markTypeComplete("movie", "movies_complete"));
        QCOMPARE(wait(db().incompleteTypes()), (QStringList{"live", "series"}));
        QCOMPARE(wait(db().getSetting("movies_complete")), std::optional<QString>("true"));
        wait(db().saveStreams({entry("1")}, {"live"}));
        QCOMPARE(wait(db().incompleteTypes()), QStringList{"series"});
        wait(db().clearAllStreams());
        QCOMPARE(wait(db().incompleteTypes()), QStringList());
        // Clearing the catalogue removes the marks but not this setting, which a caller has to
        // reset itself if it wants the type fetched again.
        QCOMPARE(wait(db().getSetting("movies_complete")), std::optional<QString>("true"));
    }

    // Entries under a prefix go only for a list that really replaces them.
    void removeByPrefixNeedsACoveringList_data()
    {
        // Holds the limit in place: with 100 stored entries under the prefix, a new list of 94
        // removes nothing and one of 95 removes them. This protects the catalogue from a short or
        // broken answer that would otherwise empty it.
        QTest::addColumn<qint64>("replacing");
        QTest::addColumn<qint64>("left"); // of the 100 prefixed movies (2 of them kept anyway)
        QTest::newRow("one element") << qint64(1) << qint64(100);
        QTest::newRow("94 of 100") << qint64(94) << qint64(100);
        QTest::newRow("95 of 100") << qint64(95) << qint64(2);
        QTest::newRow("a longer list") << qint64(5000) << qint64(2);
    }

    void removeByPrefixNeedsACoveringList()
    {
        QFETCH(qint64, replacing);
        QFETCH(qint64, left);
        StreamList list;
        for (int i = 0; i < 100; ++i)
            list << entry("m3u_" + QString::number(i), "movie");
        // Two entries that must survive in each case: one has the prefix but another type, the
        // other has the type but no prefix.
        list << entry("m3u_live", "live") << entry("7", "movie");
        wait(db().saveStreams(list));
        // A favourite and a watched entry are kept even when the list covers the rest, which is
        // why 2 and not 0 entries are left. With 95 as the new size, 98 rows are removed.
        wait(db().addFavorite("m3u_3"));
        wait(db().updateWatchProgress("m3u_4", 10, 100));
        const qint64 removed = wait(db().removeStreamsByIdPrefix("movie", "m3u_", replacing));
        QCOMPARE(removed, 100 - left);
        // The extra one is entry "7", the movie without the prefix.
        QCOMPARE(wait(db().countStreamsByType("movie")), left + 1);
        QCOMPARE(wait(db().countStreamsByType("live")), qint64(1));
    }

    // A file from before series and episodes had their own ids: series 5 took channel 5's
    // row, episode 123 was stored and watched under its bare number, and some series were
    // written in both forms. The first open moves them and what points to them.
    void openQualifiesBareSeriesAndEpisodeIds()
    {
        // The first open creates the current schema; closing it then lets the block below turn the
        // file into an older one by hand.
        wait(db().database());
        m_db.reset();
        {
            RawDb r = raw();
            r.exec("DELETE FROM settings WHERE key = 'catalogue_ids_qualified'"); // as an earlier version left it
            // The rule these rows check: a bare number with isSeries set becomes series_N, and a
            // bare number of type series without it becomes episode_N. Channel 7 is live and keeps
            // its id, and ids that already carry a prefix, such as m3u_s1 and tmdb_8, are left as
            // they are.
            r.exec("INSERT INTO streams (id, name, url, streamType, categoryName, isSeries, isFavorite,"
                   " lastPosition, totalDuration) VALUES"
                   " ('7', 'Channel 7', 'http://h/live/u/p/7.ts', 'live', 'News', 0, 0, 0, 0),"
                   " ('5', 'Show 5', '', 'series', 'Drama', 1, 1, 0, 0),"
                   " ('123', 'Show 5 - Pilot', 'http://h/series/u/p/123.mp4', 'series', 'Drama', 0, 0, 300, 2700),"
                   " ('m3u_s1', 'Listed show', 'http://h/s1.mp4', 'series', 'Drama', 1, 0, 0, 0),"
                   " ('tmdb_8', 'Found show', '', 'series', 'Drama', 1, 0, 0, 0),"
                   // written in both forms: the bare row is the newer one here ...
                   " ('series_9', 'Nine old', '', 'series', 'Drama', 1, 1, 0, 0),"
                   " ('9', 'Nine new', '', 'series', 'Drama', 1, 0, 0, 0),"
                   // ... and the older one here
                   " ('11', 'Eleven old', '', 'series', 'Drama', 1, 1, 0, 0),"
                   " ('series_11', 'Eleven new', '', 'series', 'Drama', 1, 0, 0, 0)");
            // For show 9 both forms were watched, so the later line must win: 60 from 3 May
            // against 30 from 2 May. Show 11 has a line under the bare id alone, which has to move
            // to the qualified one.
            r.exec("INSERT INTO history VALUES"
                   " ('123', '123', 300, 2700, '2024-05-01T10:00:00.000'),"
                   " ('7', '7', 0, 0, '2024-05-01T09:00:00.000'),"
                   " ('9', '9', 60, 2400, '2024-05-03T10:00:00.000'),"
                   " ('series_9', 'series_9', 30, 2400, '2024-05-02T10:00:00.000'),"
                   " ('11', '11', 90, 2400, '2024-05-01T08:00:00.000')");
            r.exec("INSERT INTO favorites VALUES"
                   " ('5', '5', '2024-04-01T10:00:00.000'),"
                   " ('11', '11', '2024-04-02T10:00:00.000'),"
                   " ('series_9', 'series_9', '2024-04-03T10:00:00.000')");
        }
        // Joins the rows of three tables into one list. Each part is ordered by id, so two dumps
        // can be compared directly, before and after a reopen.
        const auto dump = [this] {
            RawDb r = raw();
            return r.rows("SELECT id, name, isFavorite, lastPosition, totalDuration FROM streams ORDER BY id")
                   + r.rows("SELECT id, streamId, position, lastWatched FROM history ORDER BY id")
                   + r.rows("SELECT id, streamId, addedAt FROM favorites ORDER BY id");
        };

        wait(db().database());
        // Where both forms existed, one row remains. It has the name of the row stored later, is a
        // favourite if either form was, and takes its place from the later history line: series_9
        // ends as "Nine new", favourite, at 60 of 2400, though both of its rows said 0 before.
        const QList<QVariantList> expected{
            {"7", "Channel 7", 0, 0, 0},
            {"episode_123", "Show 5 - Pilot", 0, 300, 2700},
            {"m3u_s1", "Listed show", 0, 0, 0},
            {"series_11", "Eleven new", 1, 90, 2400},
            {"series_5", "Show 5", 1, 0, 0},
            {"series_9", "Nine new", 1, 60, 2400},
            {"tmdb_8", "Found show", 0, 0, 0},
            {"7", "7", 0, "2024-05-01T09:00:00.000"},
            {"episode_123", "episode_123", 300, "2024-05-01T10:00:00.000"},
            {"series_11", "series_11", 90, "2024-05-01T08:00:00.000"},
            {"series_9", "series_9", 60, "2024-05-03T10:00:00.000"},
            {"series_11", "series_11", "2024-04-02T10:00:00.000"},
            {"series_5", "series_5", "2024-04-01T10:00:00.000"},
            {"series_9", "series_9", "2024-04-03T10:00:00.000"},
        };
        QList<QVariantList> normalised;
        // Brings the qint64 values that rows() delivers to int, the type of the literals in the
        // expected table.
        for (QVariantList row : dump()) {
            for (QVariant &v : row) {
                if (v.typeId() == QMetaType::LongLong)
                    v = v.toInt();
            }
            normalised << row;
        }
        QCOMPARE(normalised, expected);
        // Sorted by the time last watched, latest first. Moving a line to a new id must keep its
        // time, or this order would change.
        QCOMPARE(idsOf(wait(db().getHistory())),
                 (QStringList{"series_9", "episode_123", "7", "series_11"}));
        QCOMPARE(wait(db().getWatchProgress("episode_123")).value("position").toInt(), 300);

        // Channel 5 now has a row of its own beside the series.
        wait(db().saveStreams({entry("5")}));
        // Channel 7 and the new channel 5 make two. The series count of 6 also includes the
        // episode, since it is stored with the type series: episode_123, m3u_s1, series_11,
        // series_5, series_9 and tmdb_8.
        QCOMPARE(wait(db().countStreamsByType("live")), qint64(2));
        QCOMPARE(wait(db().countStreamsByType("series")), qint64(6));

        // A second open finds nothing to do.
        const auto before = dump();
        m_db.reset();
        wait(db().database());
        QCOMPARE(dump(), before);
    }

    // A file the earlier upgrade had marked, in which the series page went on storing the
    // episodes it played under their bare number (206 and 207 below), next to one the next-episode
    // step stored in the qualified form (208), one watched both ways (209), and channel 7 with a
    // history line of its own. The open moves the page's rows, their places, history and
    // favourites to the episodes' own ids; a bare id whose row is a channel or a movie stays.
    void openMovesEpisodesThePageStoredUnderBareNumbers()
    {
        wait(db().database());
        m_db.reset();
        {
            RawDb r = raw();
            // The first open has written this key, so an update is enough. The value 'true' stands
            // for a file that went through the earlier upgrade; it must not keep this open from
            // moving the rows planted below.
            r.exec("UPDATE settings SET value = 'true' WHERE key = 'catalogue_ids_qualified'");
            // Entry 207 is a movie and 7 a channel, and both share their number range with the
            // episodes. Type decides here, not the look of the id. Entry 209 is present in both
            // forms with different places, 900 and 300.
            r.exec("INSERT INTO streams (id, name, url, streamType, categoryName, isSeries, isFavorite,"
                   " lastPosition, totalDuration) VALUES"
                   " ('7', 'Live 7', 'http://h/live/u/p/7.ts', 'live', 'News', 0, 0, 0, 0),"
                   " ('207', 'Movie 207', 'http://h/movie/u/p/207.mp4', 'movie', 'Films', 0, 0, 0, 0),"
                   " ('series_7', 'Show', '', 'series', 'Drama', 1, 0, 0, 0),"
                   " ('206', 'Show - Ep 206', 'http://h/series/u/p/206.mkv', 'series', 'Drama', 0, 1, 600, 2700),"
                   " ('episode_208', 'Show - Ep 208', 'http://h/series/u/p/208.mp4', 'series', 'Drama', 0, 0, 100, 2700),"
                   " ('209', 'Show - Ep 209', 'http://h/series/u/p/209.mp4', 'series', 'Drama', 0, 0, 900, 2700),"
                   " ('episode_209', 'Show - Ep 209', 'http://h/series/u/p/209.mp4', 'series', 'Drama', 0, 0, 300, 2700)");
            // The times decide which place episode 209 keeps: the bare line is from 13:00, the
            // qualified one from 12:00, so 900 wins over 300.
            r.exec("INSERT INTO history VALUES"
                   " ('7', '7', 0, 0, '2026-12-01T09:00:00.000'),"
                   " ('206', '206', 600, 2700, '2026-12-01T10:00:00.000'),"
                   " ('episode_208', 'episode_208', 100, 2700, '2026-12-01T11:00:00.000'),"
                   " ('209', '209', 900, 2700, '2026-12-01T13:00:00.000'),"
                   " ('episode_209', 'episode_209', 300, 2700, '2026-12-01T12:00:00.000')");
            r.exec("INSERT INTO favorites VALUES ('206', '206', '2026-12-01T10:05:00.000')");
        }
        wait(db().database());
        RawDb r = raw();
        // Takes the rows by value, so it can change them in place and hand them back for the
        // comparison with int literals.
        const auto ints = [](QList<QVariantList> rows) {
            for (QVariantList &row : rows) {
                for (QVariant &v : row) {
                    if (v.typeId() == QMetaType::LongLong)
                        v = v.toInt();
                }
            }
            return rows;
        };
        QCOMPARE(ints(r.rows("SELECT id, name, streamType, isFavorite, lastPosition FROM streams ORDER BY id")),
                 (QList<QVariantList>{{"207", "Movie 207", "movie", 0, 0},
                                      {"7", "Live 7", "live", 0, 0},
                                      {"episode_206", "Show - Ep 206", "series", 1, 600},
                                      {"episode_208", "Show - Ep 208", "series", 0, 100},
                                      {"episode_209", "Show - Ep 209", "series", 0, 900},
                                      {"series_7", "Show", "series", 0, 0}}));
        QCOMPARE(ints(r.rows("SELECT id, streamId, position FROM history ORDER BY id")),
                 (QList<QVariantList>{{"7", "7", 0},
                                      {"episode_206", "episode_206", 600},
                                      {"episode_208", "episode_208", 100},
                                      {"episode_209", "episode_209", 900}}));
        // The favourite has to follow its entry in both columns; a streamId left at '206' would no
        // longer find the moved row.
        QCOMPARE(r.rows("SELECT id, streamId FROM favorites"), (QList<QVariantList>{{"episode_206", "episode_206"}}));
        QCOMPARE(wait(db().getWatchProgress("episode_206")).value("position").toInt(), 600);
        // By time last watched: 13:00, 11:00, 10:00 and 09:00. Episode 209 appears once, although
        // it had two lines before.
        QCOMPARE(idsOf(wait(db().getHistory())), (QStringList{"episode_209", "episode_208", "episode_206", "7"}));
    }

    // Writes a record with values in its less common fields and reads it back as a whole. The
    // comparison covers each field that the record's own equality looks at.
    void storesRecordsFaithfully()
    {
        StreamModel s = entry("42", "series", "Kids", "مسلسل Ω", "7.5");
        s.isFavorite = true;
        s.lastPosition = 90;
        s.totalDuration = 3600;
        s.iconUrl = QString(); // null text goes in as '' and never as NULL
        wait(db().saveStreams({s}));
        QCOMPARE(wait(db().getStreamsByTypeAndCategory("series", "Kids", 0)), StreamList{s});
        // A null and an empty QString compare equal in Qt, so the record comparison above cannot
        // tell them apart. SQLite's typeof can: it says 'text' for '' and 'null' for NULL.
        QCOMPARE(raw().value("SELECT typeof(iconUrl) FROM streams").toString(), "text");
    }

    // In contrast to saveStreams, the single save leaves an existing id untouched. Name, category
    // and rowid of entry 1 stay as first written, so entry 2 counts as the newest.
    void saveStreamIgnoresExisting()
    {
        wait(db().saveStreams({entry("1", "live", "News", "First")}));
        wait(db().saveStream(entry("1", "live", "Sports", "Second")));
        wait(db().saveStream(entry("2", "live", "Sports", "Other")));
        const auto rows = wait(db().getStreamsByTypeAndCategory("live", all, 10));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, "First");
        QCOMPARE(rows[0].categoryName, "News");
        QCOMPARE(idsOf(wait(db().getNewestStreams("live"))), (QStringList{"2", "1"}));
    }

    void clearsAndCounts()
    {
        wait(db().saveStreams({entry("1"), entry("2"), entry("3", "movie")}));
        QCOMPARE((int)wait(db().countStreamsByType("live")), 2);
        QCOMPARE((int)wait(db().countStreamsByType("series")), 0);
        wait(db().clearAllStreams());
        QCOMPARE((int)wait(db().countStreamsByType("live")), 0);
    }

    // A named category brings back its full list in storage order even with a limit of 1. For the
    // name that covers any category, the same argument cuts the answer.
    void streamsByCategory()
    {
        wait(db().saveStreams({entry("1", "live", "News"), entry("2", "live", "Kids"),
                               entry("3", "movie", "News"), entry("4", "live", "News")}));
        QCOMPARE(idsOf(wait(db().getStreamsByTypeAndCategory("live", "News", 1))),
                 (QStringList{"1", "4"})); // the limit is for "all" only
        QCOMPARE(idsOf(wait(db().getStreamsByTypeAndCategory("live", all, 2))),
                 (QStringList{"1", "2"}));
    }

    // Each row gives the categories of the stored entries, the text of the order setting, and the
    // list expected back. The names in the setting come first in its order; the remaining
    // categories follow sorted by name.
    void categoryCounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("categories"); // one entry each; "<null>" stores NULL
        QTest::addColumn<QVariant>("storedOrder");   // invalid: no setting
        QTest::addColumn<QStringList>("expected");

        const QStringList three{"News", "Kids", "Sports", "Sports", "News", "News"};
        QTest::newRow("stored order first, rest in name order")
            << "live" << three << QVariant(R"(["Sports", "News"])")
            << QStringList{"Sports=2", "News=3", "Kids=1"};
        // The order is by code unit, not by the rules of a language: "B" comes before "a", and
        // Arabic letters come after the Latin ones.
        QTest::newRow("no stored order: code unit order")
            << "live" << QStringList{"b", "عربي", "B", "a"} << QVariant()
            << QStringList{"B=1", "a=1", "b=1", "عربي=1"};
        // A setting that cannot be used must not hide categories or fail the read. Broken JSON, a
        // JSON value that is not an array and an empty text each lead to the plain sorted list.
        QTest::newRow("invalid JSON falls back to sorted")
            << "live" << three << QVariant("[\"Sports\", ") << QStringList{"Kids=1", "News=3", "Sports=2"};
        QTest::newRow("JSON that is not an array falls back to sorted")
            << "live" << three << QVariant(R"({"Sports": 1})")
            << QStringList{"Kids=1", "News=3", "Sports=2"};
        QTest::newRow("empty stored order falls back to sorted")
            << "live" << three << QVariant("") << QStringList{"Kids=1", "News=3", "Sports=2"};
        QTest::newRow("named category without entries is ignored")
            << "movie" << QStringList{"Drama", "Action"} << QVariant(R"(["Horror", "Drama"])")
            << QStringList{"Drama=1", "Action=1"};
        // Array elements that are not strings are compared by their text, so true matches the
        // category "true" and 2024 the category "2024".
        QTest::newRow("elements converted to text")
            << "live" << QStringList{"x", "2024", "true"} << QVariant(R"([true, 2024])")
            << QStringList{"true=1", "2024=1", "x=1"};
        QTest::newRow("NULL category counts as general")
            << "live" << QStringList{"<null>", "<null>", "News"} << QVariant()
            << QStringList{"News=1", "عام=2"};
        QTest::newRow("other types are not counted")
            << "series" << QStringList{} << QVariant(R"(["News"])") << QStringList{};
    }

    void categoryCounts()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, categories);
        QFETCH(QVariant, storedOrder);
        QFETCH(QStringList, expected);

        StreamList list;
        for (int i = 0; i < categories.size(); ++i)
            list << entry(QString::number(i), type, categories[i]);
        // One entry of a different type in a category of its own. If the count ignored the type,
        // "Elsewhere" would appear in the answer.
        list << entry("other", type == "live" ? "movie" : "live", "Elsewhere");
        wait(db().saveStreams(list));
        // A save writes text and not NULL, so the NULL has to be planted through the raw
        // connection in place of the marker name.
        raw().exec("UPDATE streams SET categoryName = NULL WHERE categoryName = '<null>'");
        if (storedOrder.isValid())
            wait(db().saveSetting("category_order_" + type, storedOrder.toString()));

        QCOMPARE(namesOf(wait(db().getCategoryCounts(type))), expected);
    }

    // Each write is a function that returns the task of the service call, so the test can start it
    // at the right moment and wait for it. The expected counts begin from News=2 and Sports=1.
    void categoryCountsFollowWrites_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("saveStreams adds") << Write([](DatabaseService &d) {
            return d.saveStreams({entry("n1", "live", "Kids"), entry("n2", "live", "News")});
        }) << QStringList{"Kids=1", "News=3", "Sports=1"};
        // Saving a known id with another category must lower one count and raise the other. Sports
        // had a single entry and disappears from the list instead of showing 0.
        QTest::newRow("saveStreams moves an entry") << Write([](DatabaseService &d) {
            return d.saveStreams({entry("s", "live", "News")});
        }) << QStringList{"News=3"};
        QTest::newRow("saveStream adds") << Write([](DatabaseService &d) {
            return d.saveStream(entry("n1", "live", "Kids"));
        }) << QStringList{"Kids=1", "News=2", "Sports=1"};
        QTest::newRow("clearAllStreams") << Write([](DatabaseService &d) {
            return d.clearAllStreams();
        }) << QStringList{};
        // This change does not pass through the service, so counts it has kept from an earlier
        // answer must be found stale by other means. The returned open task does no further work;
        // it merely gives the function the task it has to return.
        QTest::newRow("another connection writes") << Write([](DatabaseService &d) {
            RawDb(d.filePath()).exec("UPDATE streams SET categoryName = 'Kids' WHERE id = 'a'");
            return d.database();
        }) << QStringList{"Kids=1", "News=1", "Sports=1"};
        QTest::newRow("other tables leave counts alone") << Write([](DatabaseService &d) {
            return d.saveSetting("k", "v");
        }) << QStringList{"News=2", "Sports=1"};
    }

    void categoryCountsFollowWrites()
    {
        QFETCH(Write, write);
        QFETCH(QStringList, expected);
        wait(db().saveStreams({entry("a", "live", "News"), entry("b", "live", "News"),
                               entry("s", "live", "Sports"), entry("m", "movie", "Drama")}));
        // Asks once before the write. Without this first answer there would be nothing that could
        // have gone stale, and the test would prove little.
        QCOMPARE(namesOf(wait(db().getCategoryCounts("live"))), (QStringList{"News=2", "Sports=1"}));
        wait(write(db()));
        QCOMPARE(namesOf(wait(db().getCategoryCounts("live"))), expected);
        // The stored order still applies to counts that were answered before.
        wait(db().saveSetting("category_order_live", R"(["Sports"])"));
        const QStringList names = namesOf(wait(db().getCategoryCounts("live")));
        // Where Sports still has an entry it must now come first. Where it has none, the stored
        // order must not bring it back, which the size check below covers.
        if (expected.contains("Sports=1"))
            QCOMPARE(names.value(0), "Sports=1");
        QCOMPARE(names.size(), expected.size());
    }

    // Catalogue reads convert columns by position; a map of the same row through fromMap
    // must give the same record, or fail the same way.
    void rowConversionMatchesFromMap_data()
    {
        // The changes are laid over a valid row, so each line of the table shows the effect of one
        // odd value. Ids are lenient: numbers and blobs become text and NULL becomes "null". Other
        // text columns accept text or NULL and refuse the rest, and positions accept integers or
        // NULL.
        QTest::addColumn<QVariantMap>("changes"); // over a plain row; QVariant() is SQL NULL
        QTest::addColumn<QVariant>("id");         // the id read back; invalid: the row fails

        const auto row = [](std::initializer_list<std::pair<const QString, QVariant>> c) {
            return QVariantMap(c);
        };
        QTest::newRow("plain") << row({}) << QVariant("x1");
        QTest::newRow("NULL texts read empty")
            << row({{"name", QVariant()}, {"url", QVariant()}, {"streamType", QVariant()}, {"categoryName", QVariant()}, {"iconUrl", QVariant()}, {"rating", QVariant()}})
            << QVariant("x1");
        QTest::newRow("empty texts") << row({{"name", ""}, {"rating", ""}}) << QVariant("x1");
        QTest::newRow("Arabic text") << row({{"name", "قناة الأخبار"}, {"categoryName", "عام"}})
                                     << QVariant("x1");
        QTest::newRow("integer id") << row({{"id", qint64(42)}}) << QVariant("42");
        QTest::newRow("NULL id") << row({{"id", QVariant()}}) << QVariant("null");
        QTest::newRow("real id") << row({{"id", 7.25}}) << QVariant("7.25");
        QTest::newRow("whole real id") << row({{"id", 42.0}}) << QVariant("42");
        QTest::newRow("blob id") << row({{"id", QByteArray("b7")}}) << QVariant("b7");
        QTest::newRow("integer in a text column") << row({{"name", qint64(5)}}) << QVariant();
        QTest::newRow("real in a text column") << row({{"rating", 7.5}}) << QVariant();
        QTest::newRow("blob in a text column") << row({{"iconUrl", QByteArray("\x00\xff", 2)}})
                                               << QVariant();
        QTest::newRow("flags 1") << row({{"isSeries", qint64(1)}, {"isFavorite", qint64(1)}})
                                 << QVariant("x1");
        QTest::newRow("flag real 1.0") << row({{"isSeries", 1.0}}) << QVariant("x1");
        QTest::newRow("flag text 1 and 2")
            << row({{"isSeries", "1"}, {"isFavorite", qint64(2)}}) << QVariant("x1");
        QTest::newRow("flag NULL and blob")
            << row({{"isSeries", QVariant()}, {"isFavorite", QByteArray("1")}}) << QVariant("x1");
        QTest::newRow("NULL positions read 0")
            << row({{"lastPosition", QVariant()}, {"totalDuration", QVariant()}}) << QVariant("x1");
        QTest::newRow("negative position") << row({{"lastPosition", qint64(-3)}}) << QVariant("x1");
        QTest::newRow("text position") << row({{"lastPosition", "10"}}) << QVariant();
        QTest::newRow("real position") << row({{"totalDuration", 1.5}}) << QVariant();
    }

    void rowConversionMatchesFromMap()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QVariant, id);
        // Lines up by index with StreamModel::keys(). A key added there needs a value here at the
        // same place, or the binding loop reads past the end of this list.
        const QVariantList plain{"x1", "Name", "http://127.0.0.1/x1", "movie", "Drama",
                                 "http://127.0.0.1/x1.png", "7.5", qint64(0), qint64(1),
                                 qint64(30), qint64(60)};
        const QStringList &keys = StreamModel::keys();
        QStringList columns;
        // Selects bound parameters instead of reading from a table. A table column would convert
        // values by its affinity, turning the number 5 in a TEXT column into '5', and the odd
        // storage classes under test would be lost.
        for (const QString &key : keys)
            columns << "? AS " + key;
        sqlite::Database memory(":memory:");
        sqlite::Statement s = memory.prepare("SELECT " + columns.join(", "));
        // SQLite numbers its parameters from 1. The lookup asks whether the key is present and not
        // whether its value is valid, because an invalid QVariant is the way to ask for NULL.
        for (int i = 0; i < keys.size(); ++i)
            s.bind(i + 1, changes.contains(keys[i]) ? changes.value(keys[i]) : plain[i]);
        QVERIFY(s.step());

        std::optional<StreamModel> viaMap, viaRow;
        bool mapFailed = false, rowFailed = false;
        // Both conversions read the row the statement currently stands on, so no further step may
        // come between them. Each has its own try block, so a failure of the first does not keep
        // the second from being tested.
        try {
            viaMap = StreamModel::fromMap(s.row());
        } catch (const RecordError &) {
            mapFailed = true;
        }
        try {
            viaRow = DatabaseService::streamFromRow(s);
        } catch (const RecordError &) {
            rowFailed = true;
        }
        // The two paths must agree on failure before their records are compared; after a failure
        // there is no record to look at.
        QCOMPARE(rowFailed, mapFailed);
        QCOMPARE(rowFailed, !id.isValid());
        if (!rowFailed) {
            QCOMPARE(*viaRow, *viaMap);
            QCOMPARE(viaRow->id, id.toString());
        }
    }

    // Ratings are stored as text but must be judged as numbers. As text, "10" would sort below
    // "6"; here it comes first. The expected ids stand for 10, 9.5, 7, 6.5 and 6, so 6 itself is
    // included while 5.9, the empty text and "abc" are left out.
    void topRated()
    {
        const QStringList ratings{"0", "", "5.9", "6", "10", "9.5", "abc", "6.5", "7"};
        StreamList list;
        for (int i = 0; i < ratings.size(); ++i)
            list << entry("m" + QString::number(i), "movie", "Drama", {}, ratings[i]);
        list << entry("live10", "live", "News", {}, "10");
        for (int i = 0; i < 40; ++i)
            list << entry("s" + QString::number(i), "series", "Drama", {}, "8");
        wait(db().saveStreams(list));
        // Planted directly, since a save would store an empty text instead of NULL. A missing
        // rating must not appear in the list.
        raw().exec("INSERT INTO streams (id, streamType, rating) VALUES ('nul', 'movie', NULL)");

        QCOMPARE(idsOf(wait(db().getTopRatedStreams("movie"))),
                 (QStringList{"m4", "m5", "m8", "m7", "m3"}));
        // All forty series are rated 8 and would qualify, so the 30 shows the cap on the list.
        QCOMPARE(wait(db().getTopRatedStreams("series")).size(), 30);
    }

    // The cases follow SQLite's LIKE: case is ignored for ASCII letters alone, so "Ä" does not
    // find "ä", and % and _ are wildcards. "n%24" thus finds "News 24", through the n at its start
    // and the 24 at its end.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ASCII ignores case") << "NEWS" << QStringList{"1", "2"};
        QTest::newRow("non-ASCII keeps case") << "Ä" << QStringList{};
        QTest::newRow("non-ASCII exact") << "ä" << QStringList{"5"};
        QTest::newRow("Arabic") << "الجزيرة" << QStringList{"3"};
        QTest::newRow("percent is a wildcard") << "n%24" << QStringList{"2"};
        QTest::newRow("underscore is a wildcard") << "Sp_rt" << QStringList{"4"};
        QTest::newRow("other types left out") << "Movie" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("quote is plain text") << "O'Hara" << QStringList{"6"};
        QTest::newRow("empty query lists the type") << "" << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("across words") << "ws 2" << QStringList{"2"};
        // This character lies outside the basic plane: two code units in a QString and four bytes
        // in UTF-8. A search that works on either form must still find it as a whole.
        QTest::newRow("emoji") << "📺" << QStringList{"6"};
        QTest::newRow("replacement character") << "\uFFFD" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        wait(db().saveStreams({entry("1", "live", "News", "World news"),
                               entry("2", "live", "News", "News 24"),
                               entry("3", "live", "News", "قناة الجزيرة"),
                               entry("4", "live", "Sports", "Sport 1"),
                               entry("5", "live", "Kids", "Kanal ä"),
                               entry("6", "live", "Kids", "O'Hara TV 📺"),
                               entry("7", "movie", "Drama", "Movie news")}));
        QCOMPARE(idsOf(wait(db().searchStreams("live", query))), expected);
        // Compares the same expectation with SQLite's own answer, so a wrong entry in the data
        // table cannot pass as a rule of the service.
        QCOMPARE(likeIds("live", query), expected);
    }

    void searchFollowsWrites_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("saveStreams") << Write([](DatabaseService &d) {
            return d.saveStreams({entry("c", "live", "News", "Sport news")});
        }) << "news" << QStringList{"a", "c"};
        QTest::newRow("saveStreams renames") << Write([](DatabaseService &d) {
            return d.saveStreams({entry("a", "live", "News", "Weather")});
        }) << "news" << QStringList{};
        QTest::newRow("saveStream") << Write([](DatabaseService &d) {
            return d.saveStream(entry("c", "live", "News", "NEWS 24"));
        }) << "news" << QStringList{"a", "c"};
        QTest::newRow("clearAllStreams") << Write([](DatabaseService &d) {
            return d.clearAllStreams();
        }) << "news" << QStringList{};
        QTest::newRow("another connection writes") << Write([](DatabaseService &d) {
            RawDb(d.filePath()).exec("UPDATE streams SET name = 'news too' WHERE id = 'b'");
            return d.database();
        }) << "news" << QStringList{"a", "b"};
        // NULL LIKE '%%' is NULL and not true, so an entry without a name is left out even by the
        // empty query, which matches any other name.
        QTest::newRow("NULL name never matches") << Write([](DatabaseService &d) {
            RawDb(d.filePath()).exec("UPDATE streams SET name = NULL WHERE id = 'a'");
            return d.database();
        }) << "" << QStringList{"b"};
        QTest::newRow("empty name matches the empty query") << Write([](DatabaseService &d) {
            RawDb(d.filePath()).exec("UPDATE streams SET name = '' WHERE id = 'a'");
            return d.database();
        }) << "" << QStringList{"a", "b"};
        // The byte C3 announces a second byte that the following N is not, so the name is invalid
        // UTF-8. The readable part after it must still be found, as LIKE finds it.
        QTest::newRow("name that is not UTF-8") << Write([](DatabaseService &d) {
            RawDb(d.filePath()).exec("UPDATE streams SET name = CAST(X'C3' || 'News' AS TEXT) WHERE id = 'b'");
            return d.database();
        }) << "news" << QStringList{"a", "b"};
    }

    void searchFollowsWrites()
    {
        QFETCH(Write, write);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        wait(db().saveStreams({entry("a", "live", "News", "World News"),
                               entry("b", "live", "Kids", "Cartoons"),
                               entry("m", "movie", "Drama", "News film")}));
        // The first search gives the service a chance to keep names in memory; the search after
        // the write then shows whether it noticed the change.
        QCOMPARE(idsOf(wait(db().searchStreams("live", "news"))), QStringList{"a"});
        wait(write(db()));
        QCOMPARE(idsOf(wait(db().searchStreams("live", query))), expected);
        QCOMPARE(likeIds("live", query), expected);
    }

    // While a large save into an empty catalogue has dropped the indexes, searches still answer.
    void searchWhileIndexesAreMissing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("plain text") << "alp";
        QTest::newRow("wildcards") << "a_p";
    }

    void searchWhileIndexesAreMissing()
    {
        QFETCH(QString, query);
        // Both queries must find Alpha and alpine: "alp" directly and "a_p" with the wildcard
        // standing for the l. Alps would match as well but is a movie.
        wait(db().saveStreams({entry("1", "live", "News", "Alpha"), entry("2", "live", "News", "Beta"),
                               entry("3", "live", "News", "alpine"), entry("4", "movie", "Films", "Alps")}));
        QCOMPARE(idsOf(wait(db().searchStreams("live", query))), (QStringList{"1", "3"}));
        // The state a bulk save is in between its first chunk and the rebuild.
        raw().exec("INSERT INTO settings (key, value) VALUES ('deferred_stream_indexes', '1'); "
                   "DROP INDEX idx_streams_type_name; DROP INDEX idx_streams_type");
        // A small save in this state must be found too, and in storage order, so the search may
        // depend neither on the missing indexes nor on an answer it gave before they went.
        wait(db().saveStreams({entry("5", "live", "News", "Alpaca")}));
        QCOMPARE(idsOf(wait(db().searchStreams("live", query))), (QStringList{"1", "3", "5"}));
    }

    // The names count down from "Film 620" while the ids count up, so storage order and name order
    // differ. Ids 0 to 499 are expected; a search that sorted by name before cutting would return
    // others.
    void searchStopsAt500InStorageOrder()
    {
        StreamList list;
        for (int i = 0; i < 620; ++i)
            list << entry(QString::number(i), "movie", "Drama", QStringLiteral("Film %1").arg(620 - i));
        wait(db().saveStreams(list));
        QCOMPARE(idsOf(wait(db().searchStreams("movie", "film"))), idsOf(list.mid(0, 500)));
    }

    // Follows the progress of an entry through both places that hold it, the history table and the
    // entry's own columns. Progress may also be stored for an id without a catalogue entry: it can
    // be read back by id, but the history list leaves it out.
    void history()
    {
        wait(db().saveStreams({entry("a"), entry("b"), entry("c")}));
        wait(db().updateWatchProgress("a", 10, 100));
        // The list is sorted by a time stored in milliseconds. The short pause makes sure that two
        // updates do not get the same one, which would leave their order open.
        QTest::qWait(3);
        wait(db().updateWatchProgress("orphan", 5, 50));
        QTest::qWait(3);
        wait(db().updateWatchProgress("b", 20, 200));

        QCOMPARE(idsOf(wait(db().getHistory())), (QStringList{"b", "a"}));
        const auto rows = wait(db().getStreamsByTypeAndCategory("live", all, 10));
        QCOMPARE(rows[0].lastPosition, 10);
        QCOMPARE(rows[0].totalDuration, 100);
        const QVariantMap orphan = wait(db().getWatchProgress("orphan"));
        QCOMPARE(orphan.value("position").toLongLong(), 5);
        QCOMPARE(orphan.value("duration").toLongLong(), 50);
        const QString watched = raw().value("SELECT lastWatched FROM history WHERE id = 'a'").toString();
        // Accepts an ISO date and time with three or six digits of fraction and no time zone. The
        // history is sorted on this text, so the fields have to be of fixed width.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)")
                     .match(watched)
                     .hasMatch(),
                 qPrintable(watched));

        wait(db().removeFromHistory("a"));
        QCOMPARE(idsOf(wait(db().getHistory())), QStringList{"b"});
        // Removing the history line also resets the entry's own position, otherwise its progress
        // would still show.
        QCOMPARE(wait(db().getStreamsByTypeAndCategory("live", all, 10))[0].lastPosition, 0);
        // An id without a history line reads as position 0, not as an error.
        QCOMPARE(wait(db().getWatchProgress("a")).value("position").toLongLong(), 0);

        wait(db().clearHistory());
        QVERIFY(wait(db().getHistory()).isEmpty());
    }

    // One type's history goes by the catalogue's types; rows of entries the catalogue lacks and of
    // other types stay. Clearing all of it also takes every progress bar back to 0.
    void historyClearedByType()
    {
        wait(db().saveStreams({entry("l", "live"), entry("m", "movie"), entry("m2", "movie"), entry("s", "series")}));
        for (const char *id : {"l", "m", "m2", "s", "orphan"})
            wait(db().updateWatchProgress(QString::fromLatin1(id), 10, 100));
        // Sorts the values as text, so the checks below do not depend on the order in which SQLite
        // happens to return the rows.
        const auto column = [this](const char *sql) {
            QStringList out;
            RawDb r = raw();
            for (const QVariantList &row : r.rows(QString::fromLatin1(sql)))
                out << row.value(0).toString();
            out.sort();
            return out;
        };
        // Takes away the lines of m and m2 and resets their progress. The orphan stays, since
        // without a catalogue entry its type is unknown; clearing the whole history further down
        // removes it as well.
        wait(db().clearHistoryOfType("movie"));
        QCOMPARE(column("SELECT streamId FROM history"), QStringList({"l", "orphan", "s"}));
        QCOMPARE(column("SELECT id FROM streams WHERE lastPosition > 0"), QStringList({"l", "s"}));
        wait(db().clearHistoryOfType("series"));
        QCOMPARE(column("SELECT streamId FROM history"), QStringList({"l", "orphan"}));
        wait(db().clearHistory());
        QVERIFY(column("SELECT streamId FROM history").isEmpty());
        QVERIFY(column("SELECT id FROM streams WHERE lastPosition > 0 OR totalDuration > 0").isEmpty());
    }

    void historyLimitAndNulls()
    {
        StreamList list;
        for (int i = 0; i < 60; ++i)
            list << entry(QString::number(i));
        wait(db().saveStreams(list));
        RawDb r = raw();
        // The second of each time equals the id, so id 3 was watched at 21:15:03.250 and id 59
        // last. %1 fills both id columns, and %2 is padded to two digits so that the times sort
        // correctly as text.
        for (int i = 0; i < 60; ++i)
            r.exec(QStringLiteral("INSERT INTO history VALUES ('%1', '%1', NULL, NULL, "
                                  "'2024-05-01T21:15:%2.250')")
                       .arg(i)
                       .arg(i, 2, 10, QChar('0')));
        const QStringList ids = idsOf(wait(db().getHistory()));
        // Of 60 lines the latest 50 are returned, which leaves ids 59 down to 10.
        QCOMPARE(ids.size(), 50);
        QCOMPARE(ids.first(), "59");
        QCOMPARE(ids.last(), "10");
        const QVariantMap progress = wait(db().getWatchProgress("3"));
        // A NULL place reads as the number 0 and not as an invalid value, so callers can use the
        // result without a check.
        QCOMPARE(progress.value("position"), QVariant(qint64(0)));
        QCOMPARE(progress.value("duration"), QVariant(qint64(0)));
    }

    // A favourite lives in two places: a line with its time in the favorites table and a flag on
    // the entry. An id without an entry, "gone" here, is kept in the table but not listed, so two
    // lines remain at the end although the list shows one.
    void favorites()
    {
        wait(db().saveStreams({entry("a"), entry("b"), entry("c")}));
        wait(db().addFavorite("a"));
        QTest::qWait(3);
        wait(db().addFavorite("gone"));
        QTest::qWait(3);
        wait(db().addFavorite("b"));
        const StreamList favs = wait(db().getFavorites());
        QCOMPARE(idsOf(favs), (QStringList{"b", "a"}));
        QVERIFY(favs[0].isFavorite);

        wait(db().removeFavorite("b"));
        QCOMPARE(idsOf(wait(db().getFavorites())), QStringList{"a"});
        QVERIFY(!wait(db().getStreamsByTypeAndCategory("live", all, 10))[1].isFavorite);
        QCOMPARE(raw().value("SELECT COUNT(*) FROM favorites").toLongLong(), 2);
    }

    // Takes profiles through saving, activating and deleting. The password contains characters
    // with a meaning in links, which must come back unchanged because the column holds the plain
    // text.
    void servers()
    {
        ServerProfile one;
        one.id = "1700000000000";
        one.name = "Home";
        one.host = "http://127.0.0.1:8080";
        one.username = "user";
        one.password = "p&ss#/";
        ServerProfile two = one;
        two.id = "server_9";
        two.type = "m3u";
        two.maxConnections = 3;
        two.expirationDate = "1735689600";
        wait(db().saveServer(one));
        wait(db().saveServer(two));

        auto stored = wait(db().getServers());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].maxConnections.value_or(-1), 1); // an absent value is written as 1
        // An absent expiration date is stored as an empty text and therefore comes back present
        // but empty, not absent.
        QCOMPARE(stored[0].expirationDate.value_or("absent"), QString(""));
        QCOMPARE(stored[0].password, one.password);
        QCOMPARE(stored[1], two);

        // Activating a profile clears the flag on the others, so at most one is active. An id that
        // does not exist clears them all, as the next check shows.
        wait(db().setActiveServer("server_9"));
        stored = wait(db().getServers());
        QVERIFY(!stored[0].isActive);
        QVERIFY(stored[1].isActive);

        wait(db().setActiveServer("missing"));
        for (const auto &p : wait(db().getServers()))
            QVERIFY(!p.isActive);

        wait(db().deleteServer("1700000000000"));
        QCOMPARE(wait(db().getServers()).size(), 1);

        // The user's user agent and encoding for a playlist live in columns of their own, NULL
        // when unset, and come back with the profile.
        two.userAgent = "Agent/1 (Box)";
        two.encoding = "windows-1256";
        // Saving a known id replaces the profile instead of adding a second one; the list still
        // has one element afterwards.
        wait(db().saveServer(two));
        QCOMPARE(wait(db().getServers()), QList<ServerProfile>{two});
        two.encoding.clear();
        wait(db().saveServer(two));
        QCOMPARE(wait(db().getServers()), QList<ServerProfile>{two});
        QCOMPARE(raw().rows("SELECT userAgent, encoding FROM servers"),
                 (QList<QVariantList>{{"Agent/1 (Box)", QVariant()}}));
    }

    // An entry's header fields are stored with it and come back with every read of entries;
    // an entry without any keeps NULL there.
    void headerFieldsStayWithTheirEntry()
    {
        StreamModel locked = entry("1", "live", "News");
        locked.httpHeaders = "User-Agent: UA\nReferer: http://r.test/\nCookie: sid=1; k=v";
        const StreamModel plain = entry("2", "live", "News");
        StreamModel single = entry("3", "movie", "Drama");
        single.httpHeaders = "Origin: http://o.test";
        // One save goes through the list operation and the next through the single one, because
        // each has its own INSERT statement that must name the column.
        wait(db().saveStreams({locked, plain}));
        wait(db().saveStream(single));
        // A progress of 0 of 0 puts the entry into the history without changing its own position,
        // so it still equals the record held here.
        wait(db().updateWatchProgress("1", 0, 0));
        wait(db().addFavorite("1"));
        locked.isFavorite = true;

        QCOMPARE(wait(db().getStreamsByTypeAndCategory("live", all, 10)), (StreamList{locked, plain}));
        QCOMPARE(wait(db().getStreamsByTypeAndCategory("movie", "Drama", 0)), StreamList{single});
        QCOMPARE(wait(db().getStreamById("1")), std::optional<StreamModel>(locked));
        QCOMPARE(wait(db().searchStreams("live", "Name 1")), StreamList{locked});
        QCOMPARE(wait(db().getHistory()), StreamList{locked});
        QCOMPARE(wait(db().getFavorites()), StreamList{locked});
        QCOMPARE(raw().rows("SELECT id, httpHeaders FROM streams ORDER BY id"),
                 (QList<QVariantList>{{"1", locked.httpHeaders}, {"2", QVariant()}, {"3", single.httpHeaders}}));

        // A later list without the fields replaces them with the entry.
        wait(db().saveStreams({entry("1", "live", "News")}));
        // The save replaces the entire row, header fields included. A playlist that drops them
        // therefore leaves nothing behind from its earlier version.
        QCOMPARE(wait(db().getStreamById("1"))->httpHeaders, QString());

        // Another connection on the file reads them as well.
        m_db.reset();
        QCOMPARE(wait(db().getStreamById("3")), std::optional<StreamModel>(single));
    }

    // A file of the format without our columns (an older version's, or a peer's) opens with every
    // row as it was: the columns are added at the end of their tables, the version stays, and the
    // file's own reader, naming only the format's columns, still reads it; a row such a writer
    // adds later has no header fields.
    void olderFileOpensUnchanged()
    {
        const QStringList formatTables{
            "CREATE TABLE servers (id TEXT PRIMARY KEY, name TEXT, type TEXT, host TEXT, username TEXT, "
            "password TEXT, url TEXT, isActive INTEGER, expirationDate TEXT, maxConnections INTEGER)",
            "CREATE TABLE streams (id TEXT PRIMARY KEY, name TEXT, url TEXT, streamType TEXT, "
            "categoryName TEXT, iconUrl TEXT, rating TEXT, isSeries INTEGER, isFavorite INTEGER DEFAULT 0, "
            "lastPosition INTEGER DEFAULT 0, totalDuration INTEGER DEFAULT 0)",
            "CREATE TABLE history (id TEXT PRIMARY KEY, streamId TEXT, position INTEGER, duration INTEGER, "
            "lastWatched TEXT)",
            "CREATE TABLE favorites (id TEXT PRIMARY KEY, streamId TEXT, addedAt TEXT)",
            "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"};
        // Names the ten or eleven format columns instead of using *, so the same query gives
        // comparable rows before and after the extra columns are added.
        const QString formatStreams = "SELECT id, name, url, streamType, categoryName, iconUrl, rating, isSeries, "
                                      "isFavorite, lastPosition, totalDuration FROM streams ORDER BY rowid";
        const QString formatServers = "SELECT id, name, type, host, username, password, url, isActive, "
                                      "expirationDate, maxConnections FROM servers";
        QList<QVariantList> streamsBefore;
        QList<QVariantList> serversBefore;
        {
            RawDb old(path());
            for (const QString &sql : formatTables)
                old.exec(sql);
            old.exec("INSERT INTO servers VALUES ('s1', 'Home', 'm3u', '', '', '', 'http://127.0.0.1/a.m3u', 1, '', 2)");
            old.exec("INSERT INTO streams VALUES ('m3u_1', 'قناة', 'http://127.0.0.1/1.ts', 'live', 'News', '', '', 0, 1, 0, 0)");
            old.exec("INSERT INTO streams VALUES ('m3u_2', 'Film', 'http://127.0.0.1/2.mp4', 'movie', 'VOD', 'i', '7', 0, 0, 30, 90)");
            old.exec("INSERT INTO history VALUES ('m3u_2', 'm3u_2', 30, 90, '2024-01-01T10:00:00.000')");
            old.exec("INSERT INTO favorites VALUES ('m3u_1', 'm3u_1', '2024-01-01T10:00:00.000')");
            old.exec("INSERT INTO settings VALUES ('language', 'en')");
            // The same version as a new file has. The version number therefore cannot tell the
            // service that columns are missing; it has to look at the tables themselves.
            old.exec("PRAGMA user_version = 4");
            streamsBefore = old.rows(formatStreams);
            serversBefore = old.rows(formatServers);
        }

        // The first call on the service, so this read also performs the open that adds the
        // columns.
        const StreamList live = wait(db().getStreamsByTypeAndCategory("live", all, 10));
        QCOMPARE(live.size(), 1);
        QCOMPARE(live[0].name, QString("قناة"));
        QVERIFY(live[0].isFavorite);
        QCOMPARE(live[0].httpHeaders, QString());
        QCOMPARE(idsOf(wait(db().getHistory())), QStringList{"m3u_2"});
        QCOMPARE(wait(db().getServers()).size(), 1);
        QCOMPARE(wait(db().getSetting("language")).value_or(""), QString("en"));

        RawDb r = raw();
        QCOMPARE(r.value("PRAGMA user_version").toLongLong(), 4);
        QCOMPARE(r.rows(formatStreams), streamsBefore);
        QCOMPARE(r.rows(formatServers), serversBefore);
        QCOMPARE(r.column("SELECT name FROM pragma_table_info('streams')").last(), QString("httpHeaders"));
        // The servers table had ten columns, so what follows index 9 is what the open added, in
        // this order.
        QCOMPARE(r.column("SELECT name FROM pragma_table_info('servers')").mid(10), QStringList({"userAgent", "encoding"}));

        // A writer that knows only the format's columns.
        r.exec("INSERT OR REPLACE INTO streams (id, name, url, streamType, categoryName, iconUrl, rating, isSeries, "
               "isFavorite, lastPosition, totalDuration) VALUES ('m3u_3', 'New', 'u', 'live', 'News', '', '', 0, 0, 0, 0)");
        QCOMPARE(wait(db().getStreamById("m3u_3"))->httpHeaders, QString());

        // Opening again changes nothing more.
        m_db.reset();
        QCOMPARE(wait(db().getStreamsByTypeAndCategory("live", all, 10)).size(), 2);
        // Still 12 columns: a second open must see that the column is there, since adding it again
        // would be an SQL error.
        QCOMPARE(raw().column("SELECT name FROM pragma_table_info('streams')").size(), 12);
    }

    void settings()
    {
        // An empty settings table loads as the defaults, the same record that an empty map gives.
        QCOMPARE(wait(db().loadSettings()), AppSettings::fromMap({}));
        // A missing key is reported as no value at all, which callers can tell from a stored empty
        // text.
        QVERIFY(!wait(db().getSetting("device_id")).has_value());

        AppSettings s;
        s.language = "en";
        s.autoPlay = true;
        s.subtitleSize = 18.5;
        s.defaultVolume = 0.25;
        s.hiddenLiveCategories = {"Adult", "Radio"};
        s.parentalPin = "1234";
        wait(db().saveSettings(s));
        wait(db().saveSetting("device_id", "02:AB:CD:EF:01:23"));
        wait(db().saveSetting("movies_complete", "true"));

        // The settings table also holds keys that are not part of this record. Loading has to pass
        // over them, and saving must not depend on being alone in the table.
        QCOMPARE(wait(db().loadSettings()), s);
        QCOMPARE(wait(db().getSetting("device_id")).value_or(""), QString("02:AB:CD:EF:01:23"));
        QCOMPARE(raw().value("SELECT value FROM settings WHERE key = 'autoPlay'").toString(), "true");
        // The 22 settings, the two keys above and the marker of the id upgrade made at open.
        QCOMPARE(raw().value("SELECT COUNT(*) FROM settings").toLongLong(), 25);
    }

    // Each row names a write and a piece of the SQL it runs. The piece must appear in the error,
    // so that a log shows which statement failed and not just why.
    void writeFailureReachesCaller_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("sqlPart");
        QTest::newRow("saveStreams") << Write([](DatabaseService &d) {
            return d.saveStreams({entry("1")});
        }) << "INSERT OR REPLACE INTO streams";
        QTest::newRow("saveStream") << Write([](DatabaseService &d) {
            return d.saveStream(entry("1"));
        }) << "INSERT OR IGNORE INTO streams";
        QTest::newRow("saveServer") << Write([](DatabaseService &d) {
            ServerProfile p;
            p.id = "1";
            return d.saveServer(p);
        }) << "INTO servers";
        QTest::newRow("saveSetting") << Write([](DatabaseService &d) {
            return d.saveSetting("k", "v");
        }) << "INTO settings";
        QTest::newRow("saveSettings") << Write([](DatabaseService &d) {
            return d.saveSettings(AppSettings{});
        }) << "INTO settings";
        QTest::newRow("addFavorite") << Write([](DatabaseService &d) {
            return d.addFavorite("1");
        }) << "INTO favorites";
        QTest::newRow("clearHistory") << Write([](DatabaseService &d) {
            return d.clearHistory();
        }) << "DELETE FROM history";
    }

    void writeFailureReachesCaller()
    {
        QFETCH(Write, write);
        QFETCH(QString, sqlPart);
        // The open itself writes to the settings table, so it has to be finished before the
        // triggers below begin to refuse inserts.
        wait(db().database());
        RawDb r = raw();
        for (const char *table : {"streams", "servers", "settings", "favorites"})
            r.exec(QStringLiteral("CREATE TRIGGER no_%1 BEFORE INSERT ON %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(table));
        r.exec("CREATE TRIGGER no_delete BEFORE DELETE ON history BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // The delete trigger fires once for each row. With an empty table clearHistory would
        // succeed and there would be no failure to report.
        r.exec("INSERT INTO history VALUES ('x', 'x', 1, 1, '')");

        QString message;
        // If nothing is thrown the message stays empty and both checks below fail, so a swallowed
        // error is caught too.
        try {
            wait(write(db()));
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains("refused"), qPrintable(message));
        QVERIFY2(message.contains(sqlPart), qPrintable(message));
    }

    void failedChunkRollsBackAndStops()
    {
        wait(db().database());
        raw().exec("CREATE TRIGGER no_bad BEFORE INSERT ON streams WHEN NEW.id = 'bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        StreamList list;
        // The refused entry, number 700, lies in the second chunk of 500. The first chunk stays
        // committed and the second is rolled back as a whole. The third must not be tried: its 300
        // rows would bring the count to 800.
        for (int i = 0; i < 1300; ++i)
            list << entry(i == 700 ? QStringLiteral("bad") : QString::number(i));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, wait(db().saveStreams(list)));
        QCOMPARE((int)wait(db().countStreamsByType("live")), 500);
    }

    // Saving the place is the one write here that reports nothing to its caller when it fails. The
    // place is then simply missing and reads as 0.
    void watchProgressSwallowsFailure()
    {
        wait(db().database());
        raw().exec("CREATE TRIGGER no_h BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'x'); END");
        wait(db().updateWatchProgress("a", 1, 2)); // must not throw
        QCOMPARE(wait(db().getWatchProgress("a")).value("position").toLongLong(), 0);
    }

    // Each function runs one kind of list read and says whether the answer was empty. It waits
    // inside, so an exception from the read would escape into the test and fail it.
    void corruptRowEmptiesNeverFailReads_data()
    {
        QTest::addColumn<Read>("read");
        QTest::newRow("all") << Read([](DatabaseService &d) {
            return wait(d.getStreamsByTypeAndCategory("live", all, 10)).isEmpty();
        });
        QTest::newRow("category") << Read([](DatabaseService &d) {
            return wait(d.getStreamsByTypeAndCategory("live", "News", 0)).isEmpty();
        });
        QTest::newRow("search") << Read([](DatabaseService &d) {
            return wait(d.searchStreams("live", "Name")).isEmpty();
        });
        QTest::newRow("top rated") << Read([](DatabaseService &d) {
            return wait(d.getTopRatedStreams("live")).isEmpty();
        });
        QTest::newRow("newest") << Read([](DatabaseService &d) {
            return wait(d.getNewestStreams("live")).isEmpty();
        });
        QTest::newRow("history") << Read([](DatabaseService &d) {
            return wait(d.getHistory()).isEmpty();
        });
        QTest::newRow("favorites") << Read([](DatabaseService &d) {
            return wait(d.getFavorites()).isEmpty();
        });
    }

    void corruptRowEmptiesNeverFailReads()
    {
        QFETCH(Read, read);
        // Both ratings lie above the limit for the top-rated list, and both entries are watched
        // and marked as favourites. Each read therefore covers the good row and the bad one.
        wait(db().saveStreams({entry("good", "live", "News", {}, "8"),
                               entry("bad", "live", "News", {}, "9")}));
        wait(db().updateWatchProgress("good", 1, 2));
        wait(db().updateWatchProgress("bad", 1, 2));
        wait(db().addFavorite("good"));
        wait(db().addFavorite("bad"));
        // Shows that the read has something to return at first; otherwise the empty answer below
        // could have another cause.
        QVERIFY(!read(db()));
        // A blob where text belongs: the record's conversion refuses it.
        raw().exec("UPDATE streams SET iconUrl = X'00FF' WHERE id = 'bad'");
        // One unreadable row empties the whole list: the good entry is not returned on its own,
        // and the caller sees no exception.
        QVERIFY(read(db()));
    }

    // Profiles follow the opposite rule from the catalogue reads above: a row that cannot be
    // converted is reported, so a caller does not take a damaged table for one without playlists.
    void corruptServerRowThrows()
    {
        wait(db().database());
        raw().exec("INSERT INTO servers (id, name) VALUES ('1', X'00')");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, wait(db().getServers()));
    }

    void sharedLivesInDataFolder()
    {
        // Neither of the two folders exists yet, so the service has to create the whole path
        // before it can open its file.
        const QString dir = m_dir->filePath("data/nested");
        qputenv("ZAVORA_DATA_DIR", dir.toUtf8());
        // Makes the settings taken from the environment current. It has to come before the first
        // call of shared(), whose file path depends on them.
        ApiSecurity::reload();
        DatabaseService *shared = DatabaseService::shared();
        QCOMPARE(shared, DatabaseService::shared());
        QCOMPARE(shared->filePath(), dir + "/zavora_v4.db");
        wait(shared->database());
        QCOMPARE(modeOf(shared->filePath()), 0600);
        delete shared; // closes the file before the folder goes away
    }
};

// Runs the private slots in the order they are declared, with a QCoreApplication: the service
// needs an event loop but no display.
QTEST_GUILESS_MAIN(TestDatabaseService)
#include "test_database_service.moc"
