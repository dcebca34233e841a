/*
 * Reads loosely typed values into the types a record wants, in two steps. cellOf turns a QVariant,
 * or the map entry under a key, into a Cell with its kind and payload; the readers that take a
 * Cell then decide from the kind whether to hand out the payload, fall back or throw a
 * RecordError. The functions that take a map chain both steps, so a map entry and a value from
 * elsewhere meet the same rules.
 */
#include "map_reading.h"

#include "record_error.h"

#include <QLocale>

namespace mapread {

// A key that is present but holds a null value counts as absent too.
bool isAbsent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() || it->isNull();
}

// Looks at the stored type and converts nothing, so the text "12", the real 12.0 and a boolean are
// all refused.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

Cell cellOf(const QVariant &value)
{
    Cell c;
    if (value.isNull())
        return c;
    // Set after the null check, so a null value keeps the default "null" for error messages.
    c.typeName = value.typeName();
    switch (value.typeId()) {
    case QMetaType::QString:
        c.kind = Cell::Kind::Text;
        c.text = value.toString();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        c.text = value.toString(); // may not fit a qint64; the id keeps the exact digits
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        c.kind = Cell::Kind::Integer;
        c.integer = value.toLongLong();
        break;
    case QMetaType::Float:
        c.text = value.toString(); // a float's own shortest form, not its double's
        [[fallthrough]];
    case QMetaType::Double:
        c.kind = Cell::Kind::Real;
        c.real = value.toDouble();
        break;
    default:
        c.kind = Cell::Kind::Other;
        c.text = value.toString();
        break;
    }
    return c;
}

// A missing key gives a default Cell, whose kind is Null, so the readers cannot tell it from a
// stored null.
Cell cellOf(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() ? Cell{} : cellOf(*it);
}

static RecordError wrongKind(const QString &key, const Cell &cell, const char *wanted)
{
    // A single arg call fills the three places at once, so a key that itself contains "%2" is not
    // substituted again.
    return RecordError(QStringLiteral("\"%1\" must be %2, got %3")
                           .arg(key, QLatin1String(wanted), QLatin1String(cell.typeName)));
}

QString textOf(Cell &&cell, const QString &key, const QString &fallback)
{
    // The fallback replaces null alone; an empty text is a value and comes back empty.
    return optionalTextOf(std::move(cell), key).value_or(fallback);
}

std::optional<QString> optionalTextOf(Cell &&cell, const QString &key)
{
    switch (cell.kind) {
    case Cell::Kind::Null:
        return std::nullopt;
    case Cell::Kind::Text:
        return std::move(cell.text);
    default:
        throw wrongKind(key, cell, "text");
    }
}

qint64 integerOf(const Cell &cell, const QString &key, qint64 fallback)
{
    return optionalIntegerOf(cell, key).value_or(fallback);
}

// A real is refused even when it is whole: 3.0 throws, nothing is rounded.
std::optional<qint64> optionalIntegerOf(const Cell &cell, const QString &key)
{
    switch (cell.kind) {
    case Cell::Kind::Null:
        return std::nullopt;
    case Cell::Kind::Integer:
        return cell.integer;
    default:
        throw wrongKind(key, cell, "a whole number");
    }
}

bool flagOf(const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Integer:
        return cell.integer == 1;
    case Cell::Kind::Real:
        return cell.real == 1.0; // a real 1.0 equals the number 1 as well
    default:
        return false; // text and booleans never do
    }
}

QString anyTextOf(Cell &&cell)
{
    // The source's own rendering goes first: the float 0.1 reads "0.1", where its double would
    // read 0.10000000149011612.
    if (!cell.text.isNull() || cell.kind == Cell::Kind::Text)
        return std::move(cell.text);
    switch (cell.kind) {
    case Cell::Kind::Null:
        return QStringLiteral("null");
    case Cell::Kind::Integer:
        return QString::number(cell.integer);
    case Cell::Kind::Real:
        return QString::number(cell.real, 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

QString text(const QVariantMap &map, const QString &key, const QString &fallback)
{
    return textOf(cellOf(map, key), key, fallback);
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    return optionalTextOf(cellOf(map, key), key);
}

qint64 integer(const QVariantMap &map, const QString &key, qint64 fallback)
{
    return integerOf(cellOf(map, key), key, fallback);
}

std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key)
{
    return optionalIntegerOf(cellOf(map, key), key);
}

bool flagIsOne(const QVariantMap &map, const QString &key)
{
    return flagOf(cellOf(map, key));
}

} // namespace mapread
