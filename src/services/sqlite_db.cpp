/*
 * Turns sqlite3 handles and result codes into C++ objects that release what they own and throw
 * DatabaseError on failure. A Database owns the connection and prepares Statements on it; a
 * Statement is bound, stepped and read by column, then goes through run() or reset() before it is
 * bound again. Transaction brackets work on the same connection with BEGIN and COMMIT or ROLLBACK.
 * errorFor takes its text from the connection's last error, so it has to run before any sqlite3
 * call that could replace that error.
 */
#include "sqlite_db.h"

#include "database_service.h" // DatabaseError

#include <sqlite3.h>

namespace sqlite {

static DatabaseError errorFor(sqlite3 *db, int code, const QString &sql)
{
    // With no connection to ask, only the generic text for the code is left.
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return DatabaseError(QStringLiteral("%1 (code %2) in: %3")
                             .arg(QString::fromUtf8(text))
                             .arg(code)
                             .arg(sql));
}

Statement::Statement(sqlite3 *db, const QString &sql, bool persistent)
    : m_db(db),
      m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
                                      nullptr);
    // The destructor does not run for a constructor that throws, so the handle is dealt with here.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw errorFor(db, rc, sql);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// The source keeps a null m_stmt, which sqlite3_finalize ignores, so the handle is finalized once,
// by its new owner.
Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // A self-move would otherwise finalize the handle and then keep the dangling pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::fail(int code) const
{
    throw errorFor(m_db, code, m_sql);
}

// sqlite3 refuses a position outside the statement's parameters, and any bind after a step without
// a reset; both end in fail().
Statement &Statement::bind(int position, const QString &value)
{
    // Null and empty strings both go in as '': SQLITE_TRANSIENT copies the bytes.
    const QByteArray utf8 = value.toUtf8();
    const int rc = sqlite3_bind_text(m_stmt, position, utf8.isNull() ? "" : utf8.constData(),
                                     int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int position, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, position, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bindNull(int position)
{
    const int rc = sqlite3_bind_null(m_stmt, position);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

// The variant's type decides the SQL type that is bound. A bool has none of its own: true is bound
// as the integer 1.
Statement &Statement::bind(int position, const QVariant &value)
{
    if (!value.isValid())
        return bindNull(position);
    switch (value.typeId()) {
    case QMetaType::QString:
        return bind(position, value.toString());
    case QMetaType::Bool:
        return bind(position, qint64(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return bind(position, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // SQLite integers are signed 64-bit, so values above 9223372036854775807 wrap:
        // 18446744073709551615 is bound as -1.
        const int rc = sqlite3_bind_int64(m_stmt, position, qint64(value.toULongLong()));
        if (rc != SQLITE_OK)
            fail(rc);
        return *this;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const int rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
        if (rc != SQLITE_OK)
            fail(rc);
        return *this;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        const int rc = sqlite3_bind_blob(m_stmt, position, bytes.constData(), int(bytes.size()),
                                         SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            fail(rc);
        return *this;
    }
    default:
        // Other types go in as their string form; one that has no string conversion gives a null
        // QString and so ends up as ''.
        return bind(position, value.toString());
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement reusable after a failure (the error text is read first).
    const DatabaseError error = errorFor(m_db, rc, m_sql);
    sqlite3_reset(m_stmt);
    throw error;
}

// Steps to the end, discarding any rows, then resets. The bindings stay, so a repeat run reuses
// every value not bound anew. If step() throws, it has already done the reset.
void Statement::run()
{
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the old values; after this call a parameter left unbound counts as
    // NULL.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        // The explicit length keeps text after an embedded NUL, unlike text().
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, index)));
    }
    default:
        return QVariant();
    }
}

QByteArrayView Statement::text(int index) const
{
    // For a number this converts the column's value to text inside sqlite3, after which its
    // reported type is undefined; call column() or cell() on the same index first. The byte count
    // is asked for afterwards so that it measures the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    if (!text)
        return {};
    return QByteArrayView(text, qstrnlen(text, size_t(sqlite3_column_bytes(m_stmt, index))));
}

mapread::Cell Statement::cell(int index) const
{
    using Kind = mapread::Cell::Kind;
    mapread::Cell c;
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        c.kind = Kind::Integer;
        c.integer = sqlite3_column_int64(m_stmt, index);
        // The type names match what the QVariant from column() would report for the same value.
        c.typeName = "qlonglong";
        break;
    case SQLITE_FLOAT:
        c.kind = Kind::Real;
        c.real = sqlite3_column_double(m_stmt, index);
        c.typeName = "double";
        break;
    case SQLITE_TEXT:
        c.kind = Kind::Text;
        c.text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index)),
                                   sqlite3_column_bytes(m_stmt, index));
        c.typeName = "QString";
        break;
    case SQLITE_BLOB:
        // Read as text only where any value is welcome (the id); everywhere else it fails.
        c.kind = Kind::Other;
        c.text = QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(m_stmt, index)),
                                   sqlite3_column_bytes(m_stmt, index));
        c.typeName = "QByteArray";
        break;
    default:
        break;
    }
    return c;
}

// Keyed by column name, so the map is in name order, and of two columns with the same name the
// later one wins.
QVariantMap Statement::row() const
{
    QVariantMap map;
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        map.insert(columnName(i), column(i));
    return map;
}

Database::Database(const QString &path)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                       | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // A failed open usually still yields a handle, which holds the error text and must be closed;
    // the text is therefore copied first.
    if (rc != SQLITE_OK) {
        const DatabaseError error = errorFor(m_db, rc, QStringLiteral("open ") + path);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
    // From here on codes carry the detail in their upper bits: a unique violation is 2067, not 19.
    // Code testing for a primary code must mask with 0xff.
    sqlite3_extended_result_codes(m_db, 1);
}

Database::~Database()
{
    // The v2 close waits for statements not yet finalized, so a Statement may be destroyed after
    // its Database.
    sqlite3_close_v2(m_db);
}

// Stops at the first statement that fails; the ones before it keep their effect unless a
// transaction is rolled back.
void Database::exec(const QString &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        // The message belongs to sqlite3's allocator, so it is copied above and freed before the
        // throw.
        sqlite3_free(message);
        throw DatabaseError(QStringLiteral("%1 (code %2) in: %3").arg(text).arg(rc).arg(sql));
    }
}

Statement Database::prepare(const QString &sql, bool persistent)
{
    return Statement(m_db, sql, persistent);
}

// Invalid both when there is no row and when the value is NULL.
QVariant Database::scalar(const QString &sql)
{
    Statement statement = prepare(sql);
    return statement.step() ? statement.column(0) : QVariant();
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    // SQLite transactions do not nest: a second BEGIN throws here, and as this object then has no
    // destructor call, the outer transaction is not rolled back.
    m_db.exec(QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        // Best effort: the statement that failed has already been reported.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace sqlite
