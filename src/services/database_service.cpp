// One file for the database: every statement sits beside the schema it relies on and the single
// thread that runs it, and the save, index and completeness rules share their transactions.

#include "database_service.h"
#include "stream_feed.h"

#include "logging.h"
#include "api_security.h"
#include "catalogue_id_upgrade.h"
#include "record_error.h"
#include "sqlite_db.h"
#include "parental_rules.h"
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>
#include <unordered_map>

namespace {

// ---- Schema -------------------------------------------------------------------------------

const char *const createServers = R"(CREATE TABLE servers (
  id TEXT PRIMARY KEY,
  name TEXT,
  type TEXT,
  host TEXT,
  username TEXT,
  password TEXT,
  url TEXT,
  isActive INTEGER,
  expirationDate TEXT,
  maxConnections INTEGER
))";

const char *const createStreams = R"(CREATE TABLE streams (
  id TEXT PRIMARY KEY,
  name TEXT,
  url TEXT,
  streamType TEXT,
  categoryName TEXT,
  iconUrl TEXT,
  rating TEXT,
  isSeries INTEGER,
  isFavorite INTEGER DEFAULT 0,
  lastPosition INTEGER DEFAULT 0,
  totalDuration INTEGER DEFAULT 0
))";

const char *const createHistory = R"(CREATE TABLE history (
  id TEXT PRIMARY KEY,
  streamId TEXT,
  position INTEGER,
  duration INTEGER,
  lastWatched TEXT
))";

const char *const createFavorites = R"(CREATE TABLE favorites (
  id TEXT PRIMARY KEY,
  streamId TEXT,
  addedAt TEXT
))";

const char *const createFavoritesIfMissing = R"(CREATE TABLE IF NOT EXISTS favorites (
  id TEXT PRIMARY KEY,
  streamId TEXT,
  addedAt TEXT
))";

const char *const createSettings = R"(CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT
))";

const char *const createIndexes = R"(
CREATE INDEX idx_streams_type ON streams(streamType);
CREATE INDEX idx_streams_category ON streams(categoryName);
CREATE INDEX idx_streams_type_cat ON streams(streamType, categoryName);
CREATE INDEX idx_history_watched ON history(lastWatched);
CREATE INDEX idx_history_streamid ON history(streamId);
CREATE INDEX idx_favorites_streamid ON favorites(streamId);
)";

const char *const upgradeIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_streams_type ON streams(streamType);
CREATE INDEX IF NOT EXISTS idx_streams_category ON streams(categoryName);
CREATE INDEX IF NOT EXISTS idx_history_watched ON history(lastWatched);
)";

// Our own additions for speed; every file gets them, whatever its history.
// Top-rated walks this index backwards instead of sorting a whole type.
// Search reads names from this index alone and touches the table only for the matches.
const char *const extraIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_streams_type_rating ON streams(streamType, CAST(rating AS REAL));
CREATE INDEX IF NOT EXISTS idx_streams_type_name ON streams(streamType, name);
CREATE TABLE IF NOT EXISTS channel_marks (id TEXT PRIMARY KEY, num INTEGER NOT NULL DEFAULT 0,
  adult INTEGER NOT NULL DEFAULT 0);
)";

// ---- Statements ---------------------------------------------------------------------------

// Columns of our own beyond the ones every version knows, added to older files as they open.
// Each is appended at the end of its table, so a reader that names its columns (or reads them
// by name) sees the table it always did; a writer that does not know a column leaves it NULL.
struct AddedColumn {
    const char *table;
    const char *column;
    const char *type;
};
constexpr AddedColumn addedColumns[] = {
    {"streams", "httpHeaders", "TEXT"}, // header fields the playlist gives an entry
    {"servers", "userAgent", "TEXT"},   // the user's user agent for a playlist
    {"servers", "encoding", "TEXT"},    // the text encoding the user forces on a playlist
};

void addMissingColumns(sqlite::Database &db)
{
    for (const AddedColumn &added : addedColumns) {
        bool present = false;
        {
            sqlite::Statement q = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            q.bind(1, QString::fromLatin1(added.table));
            while (!present && q.step())
                present = q.column(0).toString() == QLatin1String(added.column);
        }
        if (!present)
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(QLatin1String(added.table), QLatin1String(added.column), QLatin1String(added.type)));
    }
}

const QString insertStream = QStringLiteral(
    "INSERT OR REPLACE INTO streams (id, name, url, streamType, categoryName, iconUrl, rating, "
    "isSeries, isFavorite, lastPosition, totalDuration, httpHeaders) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString insertStreamIgnore = QStringLiteral(
    "INSERT OR IGNORE INTO streams (id, name, url, streamType, categoryName, iconUrl, rating, "
    "isSeries, isFavorite, lastPosition, totalDuration, httpHeaders) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The streams columns in the order of the record's keys, then the header fields; readStreams
// reads them by position.
#define STREAM_COLUMNS "id, name, url, streamType, categoryName, iconUrl, rating, isSeries, " \
                       "isFavorite, lastPosition, totalDuration, httpHeaders"
#define JOINED_STREAM_COLUMNS                                                           \
    "streams.id, streams.name, streams.url, streams.streamType, streams.categoryName, " \
    "streams.iconUrl, streams.rating, streams.isSeries, streams.isFavorite, "           \
    "streams.lastPosition, streams.totalDuration, streams.httpHeaders"

constexpr qsizetype searchLimit = 500;

const QString allCategory = QStringLiteral("الكل");
const QString generalCategory = QStringLiteral("عام");

QString now()
{
    // Local time without zone; Qt keeps milliseconds only, so microseconds never appear.
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

void bindStream(sqlite::Statement &s, const StreamModel &m)
{
    s.bind(1, m.id)
        .bind(2, m.name)
        .bind(3, m.url)
        .bind(4, m.streamType)
        .bind(5, m.categoryName)
        .bind(6, m.iconUrl)
        .bind(7, m.rating)
        .bind(8, qint64(m.isSeries ? 1 : 0))
        .bind(9, qint64(m.isFavorite ? 1 : 0))
        .bind(10, m.lastPosition)
        .bind(11, m.totalDuration);
    // NULL when there are none: the column costs nothing for lists without header fields.
    if (m.httpHeaders.isEmpty())
        s.bindNull(12);
    else
        s.bind(12, m.httpHeaders);
}

// Rows that are not catalogue entries come back as maps for the records' own conversion.
QList<QVariantMap> readRows(sqlite::Statement &s)
{
    QStringList names;
    for (int i = 0; i < s.columnCount(); ++i)
        names << s.columnName(i);
    QList<QVariantMap> rows;
    while (s.step()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i], s.column(i));
        rows << row;
    }
    return rows;
}

// Catalogue reads name the columns in record order (streamColumns) and hand each value
// straight to the record's conversion: no map per row, the same rules, so a value of the
// wrong kind in the file still fails the read instead of being guessed at.
StreamList readStreams(sqlite::Statement &s)
{
    StreamList out;
    while (s.step())
        out << DatabaseService::streamFromRow(s);
    return out;
}

qint64 wholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return qint64(v.toDouble()); // truncates
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}

QString jsonElementText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

CategoryCounts orderCategories(CategoryCounts counts, const std::optional<QString> &stored)
{
    if (stored && !stored->isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isArray()) {
            CategoryCounts ordered;
            for (const QJsonValue &element : doc.array()) {
                const QString name = jsonElementText(element);
                const auto it = std::find_if(counts.begin(), counts.end(),
                                             [&](const auto &p) { return p.first == name; });
                if (it != counts.end()) {
                    ordered << *it;
                    counts.erase(it);
                }
            }
            ordered << counts;
            return ordered;
        }
    }
    // Plain UTF-16 code unit order, not the locale's.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return counts;
}

// Creates the file for its owner only before SQLite opens it; the WAL companions take the
// same mode from it, and are tightened again below in case they already existed.
void restrictToOwner(const QString &path)
{
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
    // umask may have narrowed or (on some systems) not applied the mode: set it explicitly.
    if (file.exists())
        file.setPermissions(ownerOnly);
}

// GCC 12 destroys non-trivial temporaries of a co_await expression twice, so every awaited
// future or task in this file is a named local first.
template <typename T>
QCoro::Task<T> orEmpty(QFuture<T> future)
{
    try {
        co_return co_await future;
    } catch (...) {
        qCWarning(lcDb) << "read failed:" << logging::currentError();
        co_return T{};
    }
}

} // namespace

// ---- Connection ---------------------------------------------------------------------------

namespace {

// A cached statement, reset when the operation is done with it so that it holds no read
// transaction open between operations.
class Query {
public:
    explicit Query(sqlite::Statement &s)
        : m_s(s) {}
    ~Query() { m_s.reset(); }
    sqlite::Statement *operator->() { return &m_s; }
    sqlite::Statement &operator*() { return m_s; }

private:
    sqlite::Statement &m_s;
};

// UTF-8 with ASCII letters lowered; bytes of other characters are all >= 0x80 and stay.
std::string asciiLower(QByteArrayView utf8)
{
    std::string out(utf8.data(), size_t(utf8.size()));
    for (char &ch : out) {
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    return out;
}

// The names of one type in storage (rowid) order, ASCII letters lowered, each followed by a
// NUL byte, so that a search is one pass that stops at the 500th matching entry.
struct NameIndex {
    bool usable = false; // false when some name is not valid UTF-8
    std::string text;
    std::vector<size_t> ends; // offset of each name's NUL
    std::vector<qint64> rowids;
    std::vector<quint32> categoryOf; // index into categories, per name
    QStringList categories;

    // Rowids of the first `limit` names that contain `needle` (already lowered) and whose
    // category the lock leaves shown.
    QList<qint64> find(const std::string &needle, qsizetype limit, const parental::Filter &lock) const
    {
        std::vector<char> hidden;
        if (lock.active) {
            hidden.reserve(size_t(categories.size()));
            for (const QString &c : categories)
                hidden.push_back(lock.locks(c) ? 1 : 0);
        }
        QList<qint64> out;
        const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
        size_t from = 0;
        while (out.size() < limit && from < text.size()) {
            const auto begin = text.begin() + std::ptrdiff_t(from);
            const auto hit = needle.empty() ? begin : std::search(begin, text.end(), searcher);
            if (hit == text.end())
                break;
            const size_t at = size_t(hit - text.begin());
            // The needle holds no NUL, so the hit lies inside one name (an empty needle hits
            // at a name's start, which is its NUL when the name is empty).
            const size_t i = size_t(std::lower_bound(ends.begin(), ends.end(), at) - ends.begin());
            if (hidden.empty() || !hidden[categoryOf[i]])
                out << rowids[i];
            from = ends[i] + 1;
        }
        return out;
    }
};

// A name search the index answers exactly as "name LIKE '%query%'" would: no wildcard, no
// NUL (LIKE stops there), none of U+FFFD..U+FFFF (LIKE reads odd bytes as U+FFFD) and, to
// keep the rule short, nothing outside the BMP.
std::optional<std::string> plainNeedle(const QString &query)
{
    for (const QChar ch : query) {
        const char16_t u = ch.unicode();
        if (u == '%' || u == '_' || u == 0 || u >= 0xFFFD || ch.isSurrogate())
            return std::nullopt;
    }
    return asciiLower(query.toUtf8());
}

} // namespace

struct DatabaseService::Connection {
    explicit Connection(const QString &path)
        : db(path) {}

    // Prepared once and kept: the screens repeat the same few reads all the time.
    sqlite::Statement &statement(const QString &sql)
    {
        auto it = cache.find(sql);
        if (it == cache.end())
            it = cache.emplace(sql, db.prepare(sql, true)).first;
        return it->second;
    }

    // Every job that writes the streams table calls this before it starts.
    void streamsChanged()
    {
        categoryCounts.clear();
        names.clear();
    }

    // What is derived from the streams table stays valid while this connection has not
    // written it and no other connection has committed to the file (data_version).
    void dropIfOthersWrote()
    {
        Query q(statement(QStringLiteral("PRAGMA data_version")));
        const qint64 version = q->step() ? q->column(0).toLongLong() : -1;
        if (version != dataVersion) {
            streamsChanged();
            dataVersion = version;
        }
    }

    // The GROUP BY answer per type: it walks a whole type (tens of thousands of index
    // entries) and the category screens ask for it again and again between catalogue writes.
    const CategoryCounts *cachedCounts(const QString &type)
    {
        dropIfOthersWrote();
        const auto it = categoryCounts.find(type);
        return it == categoryCounts.end() ? nullptr : &it->second;
    }

    // Names the (streamType, name) index when it is there: a large save drops it for a while,
    // and a statement that names a missing index fails instead of answering.
    QString nameIndexHint()
    {
        Query q(statement(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_streams_type_name'")));
        return q->step() ? QStringLiteral("INDEXED BY idx_streams_type_name ") : QString();
    }

    // The names of one type, built on the first search after a write.
    const NameIndex &nameIndex(const QString &type)
    {
        dropIfOthersWrote();
        auto it = names.find(type);
        if (it == names.end())
            it = names.emplace(type, buildNameIndex(type)).first;
        return it->second;
    }

    NameIndex buildNameIndex(const QString &type)
    {
        struct Row {
            qint64 rowid;
            QByteArray name;
            quint32 category;
        };
        std::vector<Row> rows;
        NameIndex index;
        QHash<QString, quint32> categoryIds;
        {
            // The lock needs each name's category, which only the table holds: read in rowid order.
            Query q(statement(QStringLiteral("SELECT rowid, name, categoryName FROM streams WHERE streamType = ?")));
            q->bind(1, type);
            while (q->step()) {
                const QByteArrayView name = q->text(1);
                if (name.isNull())
                    continue; // NULL LIKE anything is never true
                if (!name.isValidUtf8())
                    return NameIndex{}; // LIKE decodes such bytes its own way: leave it to LIKE
                const QVariant category = q->column(2);
                const QString categoryName = category.isValid() ? category.toString() : generalCategory;
                auto id = categoryIds.constFind(categoryName);
                if (id == categoryIds.cend()) {
                    id = categoryIds.insert(categoryName, quint32(index.categories.size()));
                    index.categories << categoryName;
                }
                rows.push_back({q->column(0).toLongLong(), name.toByteArray(), *id});
            }
        }
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.rowid < b.rowid; });
        index.usable = true;
        index.rowids.reserve(rows.size());
        index.ends.reserve(rows.size());
        index.categoryOf.reserve(rows.size());
        for (auto &[rowid, name, category] : rows) {
            index.categoryOf.push_back(category);
            index.rowids.push_back(rowid);
            index.text.append(asciiLower(name));
            index.ends.push_back(index.text.size());
            index.text.push_back('\0');
        }
        return index;
    }

    // What the parental lock adds to a read of entries: nothing while it hides nothing, else
    // the locked categories and, with adult content, the entries the panel marked adult.
    QString lockClause(bool joined = false) const
    {
        if (!filter.active)
            return {};
        const QLatin1StringView table = joined ? QLatin1StringView("streams.") : QLatin1StringView();
        QString clause = QStringLiteral(" AND NOT zv_locked(%1categoryName)").arg(table);
        if (filter.adult)
            clause += QStringLiteral(" AND %1id NOT IN (SELECT id FROM channel_marks WHERE adult = 1)").arg(table);
        return clause;
    }

    // Whether any entry is marked adult (the name index cannot tell them).
    bool hasAdultMarks()
    {
        Query q(statement(QStringLiteral("SELECT EXISTS(SELECT 1 FROM channel_marks WHERE adult = 1)")));
        return q->step() && q->column(0).toLongLong() != 0;
    }

    sqlite::Database db;
    parental::Filter filter;
    std::unordered_map<QString, sqlite::Statement> cache;
    std::unordered_map<QString, CategoryCounts> categoryCounts;
    std::unordered_map<QString, NameIndex> names;
    qint64 dataVersion = -1;
};

namespace {

// zv_locked(category): whether the connection's lock filter hides entries of that category.
void lockedFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *filter = static_cast<const parental::Filter *>(sqlite3_user_data(context));
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QString category = text ? QString::fromUtf8(text, sqlite3_value_bytes(argv[0])) : generalCategory;
    sqlite3_result_int(context, filter->locks(category) ? 1 : 0);
}

void createSchema(sqlite::Database &db)
{
    for (const char *sql : {createServers, createStreams, createHistory, createFavorites,
                            createSettings, createIndexes})
        db.exec(QString::fromUtf8(sql));
}

void upgradeSchema(sqlite::Database &db)
{
    db.exec(QStringLiteral("DROP TABLE IF EXISTS streams"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS history"));
    for (const char *sql : {createStreams, createHistory, createFavoritesIfMissing, upgradeIndexes})
        db.exec(QString::fromUtf8(sql));
}

// A large save into an empty catalogue builds the streams' secondary indexes once at the end
// instead of updating them row by row (several times faster). A flag in the settings table,
// set in the same transaction as the drop, says that they are missing, so a crash in between
// is mended at next open. The definitions themselves only ever come from this code.
const QString deferredIndexesKey = QStringLiteral("deferred_stream_indexes");

struct StreamIndex {
    const char *name;
    const char *create;
};
constexpr StreamIndex streamIndexes[] = {
    {"idx_streams_type", "CREATE INDEX IF NOT EXISTS idx_streams_type ON streams(streamType)"},
    {"idx_streams_category", "CREATE INDEX IF NOT EXISTS idx_streams_category ON streams(categoryName)"},
    {"idx_streams_type_cat",
     "CREATE INDEX IF NOT EXISTS idx_streams_type_cat ON streams(streamType, categoryName)"},
    {"idx_streams_type_rating",
     "CREATE INDEX IF NOT EXISTS idx_streams_type_rating ON streams(streamType, CAST(rating AS REAL))"},
    {"idx_streams_type_name", "CREATE INDEX IF NOT EXISTS idx_streams_type_name ON streams(streamType, name)"},
};

bool deferStreamIndexes(sqlite::Database &db)
{
    sqlite::Transaction tx(db);
    if (db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM streams)")).toLongLong() != 0)
        return false;
    sqlite::Statement keep = db.prepare(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, '1')"));
    keep.bind(1, deferredIndexesKey);
    keep.run();
    for (const StreamIndex &index : streamIndexes)
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name)));
    tx.commit();
    return true;
}

void restoreStreamIndexes(sqlite::Database &db)
{
    {
        // Whatever the row holds, only its presence counts.
        sqlite::Statement q = db.prepare(QStringLiteral("SELECT 1 FROM settings WHERE key = ?"));
        q.bind(1, deferredIndexesKey);
        if (!q.step())
            return;
    }
    sqlite::Transaction tx(db);
    for (const StreamIndex &index : streamIndexes)
        db.exec(QString::fromLatin1(index.create));
    sqlite::Statement done = db.prepare(QStringLiteral("DELETE FROM settings WHERE key = ?"));
    done.bind(1, deferredIndexesKey);
    done.run();
    tx.commit();
}

} // namespace

DatabaseService::Connection &DatabaseService::connection()
{
    if (m_connection)
        return *m_connection;

    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    restrictToOwner(m_filePath);

    auto c = std::make_unique<Connection>(m_filePath);
    sqlite::Database &db = c->db;
    // WAL with synchronous=NORMAL: a commit is one append without fsync, and a crash of the
    // program never loses a committed transaction (only a power cut can lose the last ones).
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    db.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    // Reads scan index pages in place instead of copying them into the page cache.
    db.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    // Fewer, larger checkpoints while a catalogue is being written (each one syncs).
    db.exec(QStringLiteral("PRAGMA wal_autocheckpoint=8192"));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(m_filePath + suffix))
            QFile::setPermissions(m_filePath + suffix, QFile::ReadOwner | QFile::WriteOwner);
    }

    const qint64 version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version < schemaVersion) {
        sqlite::Transaction tx(db);
        // A brand-new file reads as version 0 and is created, never upgraded.
        if (version == 0)
            createSchema(db);
        else
            upgradeSchema(db);
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        db.exec(QString::fromUtf8(extraIndexes));
        tx.commit();
    } else {
        db.exec(QString::fromUtf8(extraIndexes));
    }
    addMissingColumns(db);
    // A large save cut short by a crash left its indexes to be built.
    restoreStreamIndexes(db);
    qualifyXtreamSeriesIds(db);
    if (sqlite3_create_function_v2(db.handle(), "zv_locked", 1, SQLITE_UTF8, &c->filter, lockedFunction,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw DatabaseError(QStringLiteral("zv_locked: ") + QString::fromUtf8(sqlite3_errmsg(db.handle())));

    m_connection = std::move(c);
    return *m_connection;
}

template <typename Job>
auto DatabaseService::queue(Job job)
{
    return QtConcurrent::run(&m_thread, [this, job = std::move(job)]() { return job(connection()); });
}

StreamModel DatabaseService::streamFromRow(const sqlite::Statement &row)
{
    StreamModel s = StreamModel::fromCells([&row](int i) { return row.cell(i); });
    if (row.columnCount() > 11)
        s.httpHeaders = QString::fromUtf8(row.text(11));
    return s;
}

// ---- Life cycle ---------------------------------------------------------------------------

DatabaseService *DatabaseService::shared()
{
    // Parented to the application so the connection closes cleanly at exit.
    static QPointer<DatabaseService> instance;
    if (!instance) {
        const QString dir = ApiSecurity::current().dataDirectory;
        QDir().mkpath(dir);
        instance = new DatabaseService(QDir(dir).filePath(fileName()), QCoreApplication::instance());
    }
    return instance;
}

DatabaseService::DatabaseService(QString filePath, QObject *parent)
    : QObject(parent),
      m_filePath(std::move(filePath))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1); // one thread for the connection's whole life
}

DatabaseService::~DatabaseService()
{
    m_thread.waitForDone();
    m_connection.reset();
}

QCoro::Task<> DatabaseService::database()
{
    auto future = queue([](Connection &) {});
    co_await future;
}

// ---- Catalogue ----------------------------------------------------------------------------

namespace {

const QString incompletePrefix = QStringLiteral("catalogue_incomplete_");

void setIncomplete(sqlite::Database &db, const QStringList &types, bool incomplete)
{
    for (const QString &type : types) {
        sqlite::Statement q = db.prepare(
            incomplete ? QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, 'true')")
                       : QStringLiteral("DELETE FROM settings WHERE key = ?"));
        q.bind(1, incompletePrefix + type);
        q.run();
    }
}

} // namespace

QCoro::Task<> DatabaseService::saveStreams(StreamList streams, QStringList completes)
{
    // Whatever ends this save (completion, an error, the caller going away), the indexes
    // dropped for it are rebuilt.
    bool deferred = false;
    auto rebuild = qScopeGuard([this, &deferred] {
        if (deferred)
            queue([](Connection &c) { restoreStreamIndexes(c.db); });
    });
    if (streams.size() >= bulkLoadSize) {
        auto deferring = queue([](Connection &c) { return deferStreamIndexes(c.db); });
        deferred = co_await deferring;
    }

    // One job per chunk: other operations can run between two chunks, and each chunk is
    // committed before the next is queued.
    // The size is read once: the last chunk's job takes the list itself.
    const qsizetype total = streams.size();
    for (qsizetype start = 0; start < total; start += chunkSize) {
        StreamList chunk = streams.mid(start, chunkSize);
        // The last job also takes the whole list: when this call holds its only copy, its
        // records are freed on the database thread instead of blocking the caller's thread.
        const bool first = start == 0;
        const bool last = start + chunkSize >= total;
        StreamList whole;
        if (last)
            whole.swap(streams);
        auto future = queue([chunk = std::move(chunk), whole = std::move(whole), first, last,
                             completes](Connection &c) {
            c.streamsChanged();
            sqlite::Transaction tx(c.db);
            if (first && !last)
                setIncomplete(c.db, completes, true);
            Query q(c.statement(insertStream));
            for (const StreamModel &m : chunk) {
                bindStream(*q, m);
                q->run();
            }
            if (last)
                setIncomplete(c.db, completes, false);
            tx.commit();
        });
        co_await future;
    }
    if (deferred) {
        deferred = false;
        auto restoring = queue([](Connection &c) {
            c.streamsChanged();
            restoreStreamIndexes(c.db);
        });
        co_await restoring;
    }
}

QCoro::Task<qint64> DatabaseService::saveStreams(std::shared_ptr<StreamFeed> feed, QStringList completes)
{
    // Whatever ends this save, the feed's decoding side stops and the dropped indexes return.
    bool deferred = false;
    auto ending = qScopeGuard([this, &deferred, feed] {
        feed->close();
        if (deferred)
            queue([](Connection &c) { restoreStreamIndexes(c.db); });
    });
    qint64 saved = 0;
    for (;;) {
        auto reading = feed->next();
        StreamFeed::Item item = co_await reading;
        if (item.kind == StreamFeed::Item::Total) {
            if (item.total >= bulkLoadSize) {
                auto deferring = queue([](Connection &c) { return deferStreamIndexes(c.db); });
                deferred = co_await deferring;
            }
            continue;
        }
        if (item.kind == StreamFeed::Item::End) {
            // A feed that stopped early is no whole list: its types stay marked incomplete.
            if (saved > 0 && !item.stopped && !completes.isEmpty()) {
                auto clearing = queue([completes](Connection &c) {
                    sqlite::Transaction tx(c.db);
                    setIncomplete(c.db, completes, false);
                    tx.commit();
                });
                co_await clearing;
            }
            break;
        }
        StreamList &portion = item.entries;
        const qsizetype size = portion.size();
        for (qsizetype start = 0; start < size; start += chunkSize) {
            StreamList chunk = portion.mid(start, chunkSize);
            // The last job holds the only reference: the records are freed on the database
            // thread, with its job.
            if (start + chunkSize >= size)
                portion = StreamList();
            const bool first = saved == 0;
            saved += chunk.size();
            auto future = queue([chunk = std::move(chunk), first, completes](Connection &c) {
                c.streamsChanged();
                sqlite::Transaction tx(c.db);
                if (first)
                    setIncomplete(c.db, completes, true);
                Query q(c.statement(insertStream));
                for (const StreamModel &m : chunk) {
                    bindStream(*q, m);
                    q->run();
                }
                tx.commit();
            });
            co_await future;
        }
    }
    if (deferred) {
        deferred = false;
        auto restoring = queue([](Connection &c) {
            c.streamsChanged();
            restoreStreamIndexes(c.db);
        });
        co_await restoring;
    }
    co_return saved;
}

QCoro::Task<> DatabaseService::saveStream(StreamModel stream)
{
    auto future = queue([stream = std::move(stream)](Connection &c) {
        c.streamsChanged();
        Query q(c.statement(insertStreamIgnore));
        bindStream(*q, stream);
        q->run();
    });
    co_await future;
}

QCoro::Task<> DatabaseService::clearAllStreams()
{
    auto future = queue([](Connection &c) {
        c.streamsChanged();
        sqlite::Transaction tx(c.db);
        Query(c.statement(QStringLiteral("DELETE FROM streams")))->run();
        Query(c.statement(QStringLiteral("DELETE FROM channel_marks")))->run();
        Query q(c.statement(QStringLiteral("DELETE FROM settings WHERE substr(key, 1, length(?)) = ?")));
        q->bind(1, incompletePrefix).bind(2, incompletePrefix);
        q->run();
        tx.commit();
    });
    co_await future;
}

QCoro::Task<QStringList> DatabaseService::incompleteTypes()
{
    auto future = queue([](Connection &c) {
        QStringList types;
        Query q(c.statement(QStringLiteral(
            "SELECT substr(key, length(?) + 1) FROM settings WHERE substr(key, 1, length(?)) = ? "
            "ORDER BY key")));
        q->bind(1, incompletePrefix).bind(2, incompletePrefix).bind(3, incompletePrefix);
        while (q->step())
            types << q->column(0).toString();
        return types;
    });
    co_return co_await future;
}

QCoro::Task<> DatabaseService::markTypeComplete(QString type, QString flagKey)
{
    auto future = queue([type, flagKey](Connection &c) {
        sqlite::Transaction tx(c.db);
        setIncomplete(c.db, {type}, false);
        if (!flagKey.isEmpty()) {
            Query q(c.statement(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, 'true')")));
            q->bind(1, flagKey);
            q->run();
        }
        tx.commit();
    });
    co_await future;
}

QCoro::Task<qint64> DatabaseService::removeStreamsByIdPrefix(QString type, QString prefix, qint64 replacing)
{
    auto future = queue([type, prefix, replacing](Connection &c) -> qint64 {
        sqlite::Transaction tx(c.db);
        // substr rather than LIKE: the prefix is matched literally, whatever characters it holds.
        Query counting(c.statement(QStringLiteral(
            "SELECT COUNT(*) FROM streams WHERE streamType = ? AND substr(id, 1, length(?)) = ?")));
        counting->bind(1, type).bind(2, prefix).bind(3, prefix);
        const qint64 present = counting->step() ? wholeNumber(counting->column(0)) : 0;
        if (present == 0 || double(replacing) < 0.95 * double(present))
            return 0;
        c.streamsChanged();
        Query q(c.statement(QStringLiteral(
            "DELETE FROM streams WHERE streamType = ? AND substr(id, 1, length(?)) = ? "
            "AND id NOT IN (SELECT streamId FROM favorites WHERE streamId IS NOT NULL) "
            "AND id NOT IN (SELECT streamId FROM history WHERE streamId IS NOT NULL)")));
        q->bind(1, type).bind(2, prefix).bind(3, prefix);
        q->run();
        const qint64 removed = qint64(sqlite3_changes(c.db.handle()));
        tx.commit();
        return removed;
    });
    co_return co_await future;
}

QCoro::Task<qint64> DatabaseService::countStreamsByType(QString type)
{
    auto future = queue([type](Connection &c) -> qint64 {
        Query q(c.statement(QStringLiteral("SELECT COUNT(*) as cnt FROM streams WHERE streamType = ?")));
        q->bind(1, type);
        return q->step() ? wholeNumber(q->column(0)) : 0;
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<bool> DatabaseService::hasStreams(QString type)
{
    auto future = queue([type](Connection &c) -> bool {
        Query q(c.statement(QStringLiteral("SELECT 1 FROM streams WHERE streamType = ? LIMIT 1")));
        q->bind(1, type);
        return q->step();
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<CategoryCounts> DatabaseService::getCategoryCounts(QString type)
{
    auto future = queue([type](Connection &c) {
        CategoryCounts counts;
        if (const CategoryCounts *cached = c.cachedCounts(type)) {
            counts = *cached;
        } else {
            Query q(c.statement(QStringLiteral(
                "SELECT categoryName, COUNT(*) as cnt FROM streams WHERE streamType = ? "
                "GROUP BY categoryName")));
            q->bind(1, type);
            while (q->step()) {
                const QVariant category = q->column(0);
                const QString name = category.isValid() ? category.toString() : generalCategory;
                const qint64 count = wholeNumber(q->column(1));
                const auto it = std::find_if(counts.begin(), counts.end(),
                                             [&](const auto &p) { return p.first == name; });
                if (it != counts.end())
                    it->second = count;
                else
                    counts.append({name, count});
            }
            c.categoryCounts[type] = counts;
        }
        // The stored order may change at any time (saveSetting), so it is applied each call.
        std::optional<QString> stored;
        {
            Query q(c.statement(QStringLiteral("SELECT value FROM settings WHERE key = ?")));
            q->bind(1, QStringLiteral("category_order_") + type);
            if (q->step())
                stored = q->column(0).toString();
        }
        return orderCategories(std::move(counts), stored);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<StreamList> DatabaseService::getStreamsByTypeAndCategory(QString type, QString category,
                                                                     int limit)
{
    auto future = queue([type, category, limit](Connection &c) {
        if (category == allCategory) {
            Query q(c.statement(QStringLiteral("SELECT " STREAM_COLUMNS " FROM streams WHERE streamType = ?")
                                + c.lockClause() + QStringLiteral(" LIMIT ?")));
            q->bind(1, type).bind(2, qint64(limit));
            return readStreams(*q);
        }
        Query q(c.statement(
            QStringLiteral("SELECT " STREAM_COLUMNS " FROM streams WHERE streamType = ? AND categoryName = ?")
            + c.lockClause()));
        q->bind(1, type).bind(2, category);
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<StreamList> DatabaseService::searchStreams(QString type, QString query)
{
    auto future = queue([type, query](Connection &c) {
        // The same rows as "... WHERE streamType = ? AND name LIKE ? LIMIT 500" in storage
        // order. Most queries are plain text: the names of the type are kept in memory and
        // scanned there, and only the matching rows are read.
        const std::optional<std::string> needle = plainNeedle(query);
        if (needle && !(c.filter.active && c.filter.adult && c.hasAdultMarks())) {
            const NameIndex &index = c.nameIndex(type);
            if (index.usable) {
                const QList<qint64> rowids = index.find(*needle, searchLimit, c.filter);
                StreamList out;
                out.reserve(rowids.size());
                Query q(c.statement(
                    QStringLiteral("SELECT " STREAM_COLUMNS " FROM streams WHERE rowid = ?")));
                for (const qint64 rowid : rowids) {
                    q->bind(1, rowid);
                    if (q->step())
                        out << streamFromRow(*q);
                    q->reset();
                }
                return out;
            }
        }
        // Wildcards: the names are matched on the (streamType, name) index, so a search that
        // finds little never walks the table itself.
        Query q(c.statement(QStringLiteral("SELECT " STREAM_COLUMNS " FROM streams WHERE rowid IN "
                                           "(SELECT rowid FROM streams ")
                            + c.nameIndexHint()
                            + QStringLiteral("WHERE streamType = ? AND name LIKE ?)") + c.lockClause()
                            + QStringLiteral(" ORDER BY rowid LIMIT 500")));
        q->bind(1, type).bind(2, QStringLiteral("%") + query + QStringLiteral("%"));
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<StreamList> DatabaseService::getTopRatedStreams(QString type)
{
    auto future = queue([type](Connection &c) {
        Query q(c.statement(QStringLiteral(
                                "SELECT " STREAM_COLUMNS " FROM streams WHERE streamType = ? AND rating IS NOT NULL AND rating != '' "
                                "AND rating != '0' AND CAST(rating AS REAL) >= 6.0")
                            + c.lockClause() + QStringLiteral(" ORDER BY CAST(rating AS REAL) DESC LIMIT 30")));
        q->bind(1, type);
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<StreamList> DatabaseService::getNewestStreams(QString type)
{
    auto future = queue([type](Connection &c) {
        Query q(c.statement(QStringLiteral(
                                "SELECT " STREAM_COLUMNS " FROM streams WHERE streamType = ?")
                            + c.lockClause() + QStringLiteral(" ORDER BY rowid DESC LIMIT 30")));
        q->bind(1, type);
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<std::optional<StreamModel>> DatabaseService::getStreamById(QString id)
{
    auto future = queue([id](Connection &c) -> std::optional<StreamModel> {
        Query q(c.statement(QStringLiteral("SELECT " STREAM_COLUMNS " FROM streams WHERE id = ?") + c.lockClause()));
        q->bind(1, id);
        if (!q->step())
            return std::nullopt;
        return streamFromRow(*q);
    });
    try {
        co_return co_await future;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<CategoryCounts> DatabaseService::getLockedMarkCounts(QString type)
{
    auto future = queue([type](Connection &c) {
        CategoryCounts counts;
        if (!c.filter.active || !c.filter.adult)
            return counts;
        Query q(c.statement(QStringLiteral(
            "SELECT categoryName, COUNT(*) FROM streams WHERE streamType = ? "
            "AND id IN (SELECT id FROM channel_marks WHERE adult = 1) GROUP BY categoryName")));
        q->bind(1, type);
        while (q->step()) {
            const QVariant category = q->column(0);
            counts.append({category.isValid() ? category.toString() : generalCategory, wholeNumber(q->column(1))});
        }
        return counts;
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<> DatabaseService::setLockFilter(parental::Filter filter)
{
    auto future = queue([filter = std::move(filter)](Connection &c) { c.filter = filter; });
    co_await future;
}

QCoro::Task<QList<std::pair<QString, int>>> DatabaseService::liveChannelNumbers()
{
    auto future = queue([](Connection &c) {
        QList<std::pair<QString, int>> out;
        Query q(c.statement(QStringLiteral("SELECT streams.id, channel_marks.num FROM streams "
                                           "LEFT JOIN channel_marks ON channel_marks.id = streams.id "
                                           "WHERE streams.streamType = 'live' ORDER BY streams.rowid")));
        while (q->step()) {
            const QVariant num = q->column(1);
            out.append({q->column(0).toString(), num.isValid() ? int(wholeNumber(num)) : 0});
        }
        return out;
    });
    try {
        co_return co_await future;
    } catch (...) {
        co_return {};
    }
}

QCoro::Task<> DatabaseService::replaceChannelMarks(QList<guide_rules::ChannelMark> marks)
{
    auto future = queue([marks = std::move(marks)](Connection &c) {
        sqlite::Transaction tx(c.db);
        Query(c.statement(QStringLiteral("DELETE FROM channel_marks")))->run();
        Query q(c.statement(QStringLiteral("INSERT OR REPLACE INTO channel_marks (id, num, adult) VALUES (?, ?, ?)")));
        for (const guide_rules::ChannelMark &m : marks) {
            q->bind(1, m.id).bind(2, qint64(m.number)).bind(3, qint64(m.adult ? 1 : 0));
            q->run();
        }
        tx.commit();
    });
    co_await future;
}

// ---- History and favourites ---------------------------------------------------------------

QCoro::Task<StreamList> DatabaseService::getHistory(LockScope scope)
{
    auto future = queue([scope](Connection &c) {
        Query q(c.statement(QStringLiteral(
                                "SELECT " JOINED_STREAM_COLUMNS " FROM streams INNER JOIN history ON streams.id = history.streamId "
                                "WHERE 1")
                            + (scope == LockScope::Shown ? c.lockClause(true) : QString())
                            + QStringLiteral(" ORDER BY history.lastWatched DESC LIMIT 50")));
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<> DatabaseService::updateWatchProgress(QString id, qint64 position, qint64 duration)
{
    try {
        auto future = queue([id, position, duration, at = now()](Connection &c) {
            c.streamsChanged();
            {
                Query q(c.statement(QStringLiteral(
                    "INSERT OR REPLACE INTO history (id, streamId, position, duration, lastWatched) "
                    "VALUES (?, ?, ?, ?, ?)")));
                q->bind(1, id).bind(2, id).bind(3, position).bind(4, duration).bind(5, at);
                q->run();
            }
            Query q(c.statement(QStringLiteral(
                "UPDATE streams SET lastPosition = ?, totalDuration = ? WHERE id = ?")));
            q->bind(1, position).bind(2, duration).bind(3, id);
            q->run();
        });
        co_await future;
    } catch (...) {
        qCWarning(lcDb) << "saving watch progress failed:" << logging::currentError();
        // Progress is saved again every few seconds; a lost save is not worth an error.
    }
}

QCoro::Task<QVariantMap> DatabaseService::getWatchProgress(QString id)
{
    const auto zeros = [] {
        return QVariantMap{{QStringLiteral("position"), qint64(0)},
                           {QStringLiteral("duration"), qint64(0)}};
    };
    auto future = queue([id, zeros](Connection &c) {
        Query q(c.statement(QStringLiteral("SELECT position, duration FROM history WHERE id = ?")));
        q->bind(1, id);
        if (!q->step())
            return zeros();
        return QVariantMap{{QStringLiteral("position"), wholeNumber(q->column(0))},
                           {QStringLiteral("duration"), wholeNumber(q->column(1))}};
    });
    auto task = orEmpty(std::move(future));
    QVariantMap result = co_await task;
    co_return result.isEmpty() ? zeros() : result;
}

QCoro::Task<> DatabaseService::removeFromHistory(QString id)
{
    auto future = queue([id](Connection &c) {
        c.streamsChanged();
        Query(c.statement(QStringLiteral("DELETE FROM history WHERE id = ?")))->bind(1, id).run();
        Query(c.statement(QStringLiteral(
                  "UPDATE streams SET lastPosition = 0, totalDuration = 0 WHERE id = ?")))
            ->bind(1, id)
            .run();
    });
    co_await future;
}

// Progress bars read the entries' own progress columns: cleared history takes them back to 0,
// as removing one title does, or every poster would still show it watched.
QCoro::Task<> DatabaseService::clearHistory()
{
    auto future = queue([](Connection &c) {
        c.streamsChanged();
        sqlite::Transaction tx(c.db);
        Query(c.statement(QStringLiteral("DELETE FROM history")))->run();
        Query(c.statement(QStringLiteral("UPDATE streams SET lastPosition = 0, totalDuration = 0 "
                                         "WHERE lastPosition <> 0 OR totalDuration <> 0")))
            ->run();
        tx.commit();
    });
    co_await future;
}

QCoro::Task<> DatabaseService::clearHistoryOfType(QString type)
{
    auto future = queue([type](Connection &c) {
        c.streamsChanged();
        sqlite::Transaction tx(c.db);
        Query(c.statement(QStringLiteral(
                  "DELETE FROM history WHERE streamId IN (SELECT id FROM streams WHERE streamType = ?)")))
            ->bind(1, type)
            .run();
        Query(c.statement(QStringLiteral("UPDATE streams SET lastPosition = 0, totalDuration = 0 "
                                         "WHERE streamType = ? AND (lastPosition <> 0 OR totalDuration <> 0)")))
            ->bind(1, type)
            .run();
        tx.commit();
    });
    co_await future;
}

QCoro::Task<StreamList> DatabaseService::getFavorites(LockScope scope)
{
    auto future = queue([scope](Connection &c) {
        Query q(c.statement(QStringLiteral(
                                "SELECT " JOINED_STREAM_COLUMNS " FROM streams INNER JOIN favorites ON streams.id = favorites.streamId "
                                "WHERE 1")
                            + (scope == LockScope::Shown ? c.lockClause(true) : QString())
                            + QStringLiteral(" ORDER BY favorites.addedAt DESC, favorites.rowid DESC")));
        return readStreams(*q);
    });
    auto task = orEmpty(std::move(future));
    co_return co_await task;
}

QCoro::Task<> DatabaseService::addFavorite(QString id)
{
    auto future = queue([id, at = now()](Connection &c) {
        c.streamsChanged();
        Query(c.statement(QStringLiteral(
                  "INSERT OR REPLACE INTO favorites (id, streamId, addedAt) VALUES (?, ?, ?)")))
            ->bind(1, id)
            .bind(2, id)
            .bind(3, at)
            .run();
        Query(c.statement(QStringLiteral("UPDATE streams SET isFavorite = 1 WHERE id = ?")))
            ->bind(1, id)
            .run();
    });
    co_await future;
}

QCoro::Task<> DatabaseService::removeFavorite(QString id)
{
    auto future = queue([id](Connection &c) {
        c.streamsChanged();
        Query(c.statement(QStringLiteral("DELETE FROM favorites WHERE id = ?")))->bind(1, id).run();
        Query(c.statement(QStringLiteral("UPDATE streams SET isFavorite = 0 WHERE id = ?")))
            ->bind(1, id)
            .run();
    });
    co_await future;
}

// ---- Playlists ----------------------------------------------------------------------------

QCoro::Task<QList<ServerProfile>> DatabaseService::getServers()
{
    auto future = queue([](Connection &c) {
        Query q(c.statement(QStringLiteral("SELECT * FROM servers")));
        QList<ServerProfile> out;
        try {
            for (const QVariantMap &row : readRows(*q))
                out << ServerProfile::fromMap(row);
        } catch (const RecordError &e) {
            throw DatabaseError(QStringLiteral("bad playlist row: %1")
                                    .arg(QString::fromUtf8(e.what())));
        }
        return out;
    });
    co_return co_await future;
}

QCoro::Task<> DatabaseService::saveServer(ServerProfile profile)
{
    auto future = queue([map = profile.toMap(), userAgent = profile.userAgent, encoding = profile.encoding](Connection &c) {
        static const QStringList columns{
            QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("type"),
            QStringLiteral("host"), QStringLiteral("username"), QStringLiteral("password"),
            QStringLiteral("url"), QStringLiteral("isActive"), QStringLiteral("expirationDate"),
            QStringLiteral("maxConnections")};
        Query q(c.statement(QStringLiteral(
            "INSERT OR REPLACE INTO servers (id, name, type, host, username, password, url, "
            "isActive, expirationDate, maxConnections, userAgent, encoding) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        for (int i = 0; i < columns.size(); ++i)
            q->bind(i + 1, map.value(columns[i]));
        const auto bindChoice = [&q](int position, const QString &value) {
            if (value.isEmpty())
                q->bindNull(position);
            else
                q->bind(position, value);
        };
        bindChoice(11, userAgent);
        bindChoice(12, encoding);
        q->run();
    });
    co_await future;
}

QCoro::Task<> DatabaseService::setActiveServer(QString id)
{
    auto future = queue([id](Connection &c) {
        // Two plain statements, as the callers expect; no transaction around them.
        Query(c.statement(QStringLiteral("UPDATE servers SET isActive = 0")))->run();
        Query(c.statement(QStringLiteral("UPDATE servers SET isActive = 1 WHERE id = ?")))
            ->bind(1, id)
            .run();
    });
    co_await future;
}

QCoro::Task<> DatabaseService::deleteServer(QString id)
{
    auto future = queue([id](Connection &c) {
        Query(c.statement(QStringLiteral("DELETE FROM servers WHERE id = ?")))->bind(1, id).run();
    });
    co_await future;
}

// ---- Settings -----------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> DatabaseService::getSetting(QString key)
{
    auto future = queue([key](Connection &c) -> std::optional<QString> {
        Query q(c.statement(QStringLiteral("SELECT value FROM settings WHERE key = ?")));
        q->bind(1, key);
        if (!q->step())
            return std::nullopt;
        return q->column(0).toString();
    });
    co_return co_await future;
}

QCoro::Task<> DatabaseService::saveSetting(QString key, QString value)
{
    auto future = queue([key, value](Connection &c) {
        Query(c.statement(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)")))
            ->bind(1, key)
            .bind(2, value)
            .run();
    });
    co_await future;
}

QCoro::Task<AppSettings> DatabaseService::loadSettings()
{
    auto future = queue([](Connection &c) {
        Query q(c.statement(QStringLiteral("SELECT key, value FROM settings")));
        QMap<QString, QString> pairs;
        while (q->step())
            pairs.insert(q->column(0).toString(), q->column(1).toString());
        return pairs;
    });
    const QMap<QString, QString> map = co_await future;
    co_return AppSettings::fromMap(map);
}

QCoro::Task<> DatabaseService::saveSettings(AppSettings settings)
{
    // One transaction: a crash mid-save leaves the old settings or the new ones, never a mix.
    auto future = queue([pairs = settings.toMap()](Connection &c) {
        sqlite::Transaction tx(c.db);
        Query q(c.statement(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)")));
        for (const auto &[key, value] : pairs) {
            q->bind(1, key).bind(2, value).run();
            q->reset();
        }
        tx.commit();
    });
    co_await future;
}
