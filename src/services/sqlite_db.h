#pragma once

#include "map_reading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the sqlite3 C API. Every failure throws DatabaseError whose text
// names the statement that failed. Objects of this layer belong to one thread at a time.
namespace sqlite {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const QString &sql, bool persistent = false);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Positions start at 1. A null QString is bound as '' (records keep empty fields as null
    // strings, and the tables expect text there); only an invalid QVariant becomes SQL NULL.
    Statement &bind(int position, const QVariant &value);
    Statement &bind(int position, const QString &value);
    Statement &bind(int position, qint64 value);
    Statement &bindNull(int position);

    // True while a row is available; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready for new bindings and releases its read lock.
    void reset();

    int columnCount() const;
    QString columnName(int index) const;
    // INTEGER -> qint64, REAL -> double, TEXT -> QString, BLOB -> QByteArray, NULL -> invalid.
    QVariant column(int index) const;
    QVariantMap row() const;
    // The value as SQL text functions see it (numbers rendered, cut at a NUL byte); a null
    // view for SQL NULL. Valid until the next step or reset.
    QByteArrayView text(int index) const;
    // The same value as a record field sees it, without a QVariant in between.
    mapread::Cell cell(int index) const;

    const QString &sql() const { return m_sql; }

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

class Database {
public:
    // Opens (creating if needed) the file for reading and writing.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one or more statements without arguments.
    void exec(const QString &sql);
    Statement prepare(const QString &sql, bool persistent = false);
    // The first column of the first row of a statement without arguments.
    QVariant scalar(const QString &sql);

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Commits on commit(); rolls back when left by an exception.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace sqlite
