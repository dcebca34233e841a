#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Small readers shared by the records' conversions: they follow one rule set, so the records
// agree on what "absent", "null" and "wrong kind" mean, whether a value comes from a map or
// straight from a database column.
namespace mapread {

// One field's value as found: its kind and what that kind carries. Building one is the only
// part that depends on where the value came from; the rules below decide what a field accepts.
struct Cell {
    enum class Kind { Null,
                      Integer,
                      Real,
                      Text,
                      Other };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    // Text: the text. Other kinds: the source's own rendering as text when it has one that
    // differs from the plain number (unsigned beyond qint64, float); null otherwise.
    QString text;
    const char *typeName = "null"; // for error messages only
};

// A QVariant as a cell; a missing key or a null value is a null cell.
Cell cellOf(const QVariant &value);
Cell cellOf(const QVariantMap &map, const QString &key);

// Text or `fallback` when null; any other kind throws RecordError naming `key`.
QString textOf(Cell &&cell, const QString &key, const QString &fallback = {});
std::optional<QString> optionalTextOf(Cell &&cell, const QString &key);
// Whole number or `fallback` when null; any other kind throws RecordError.
qint64 integerOf(const Cell &cell, const QString &key, qint64 fallback = 0);
std::optional<qint64> optionalIntegerOf(const Cell &cell, const QString &key);
// True only for a number equal to 1 (0, "1", true and null are all false).
bool flagOf(const Cell &cell);
// Any value as text: null reads "null", a real its shortest round-trip form.
QString anyTextOf(Cell &&cell);

bool isAbsent(const QVariantMap &map, const QString &key);
bool isInteger(const QVariant &value);
bool isText(const QVariant &value);

// The same rules over a map entry.
QString text(const QVariantMap &map, const QString &key, const QString &fallback = {});
std::optional<QString> optionalText(const QVariantMap &map, const QString &key);
qint64 integer(const QVariantMap &map, const QString &key, qint64 fallback = 0);
std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key);
bool flagIsOne(const QVariantMap &map, const QString &key);

} // namespace mapread
