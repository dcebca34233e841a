#include "map_reading.h"

#include "record_error.h"

namespace mapread {

bool isAbsent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() || it->isNull();
}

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

static RecordError wrongKind(const QString &key, const QVariant &value, const char *wanted)
{
    return RecordError(QStringLiteral("\"%1\" must be %2, got %3")
                           .arg(key, QLatin1String(wanted), QLatin1String(value.typeName())));
}

QString text(const QVariantMap &map, const QString &key, const QString &fallback)
{
    return optionalText(map, key).value_or(fallback);
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    if (isAbsent(map, key))
        return std::nullopt;
    const QVariant value = map.value(key);
    if (!isText(value))
        throw wrongKind(key, value, "text");
    return value.toString();
}

qint64 integer(const QVariantMap &map, const QString &key, qint64 fallback)
{
    return optionalInteger(map, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key)
{
    if (isAbsent(map, key))
        return std::nullopt;
    const QVariant value = map.value(key);
    if (!isInteger(value))
        throw wrongKind(key, value, "a whole number");
    return value.toLongLong();
}

bool flagIsOne(const QVariantMap &map, const QString &key)
{
    if (isAbsent(map, key))
        return false;
    const QVariant value = map.value(key);
    if (isInteger(value))
        return value.toLongLong() == 1;
    // A real 1.0 equals the number 1 as well; text and booleans never do.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble() == 1.0;
    return false;
}

} // namespace mapread
