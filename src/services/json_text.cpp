/*
 * Appends JSON pieces to a caller's string and, in the other direction, reads a decoded value as
 * text. The append functions write no commas or braces, so the caller lays out the object and
 * thereby fixes its key order.
 */
#include "json_text.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace json_text {

void appendString(QString &out, const QString &s)
{
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

void appendKey(QString &out, const char *key)
{
    out += QLatin1Char('"') + QLatin1String(key) + QLatin1String("\":");
}

std::optional<QString> looseText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Going through qint64 keeps whole numbers exact: 1234567.0 gives 1234567, where
        // QString::number(double) would give 1.23457e+06.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap: {
        // Wrapped in a one-element array whose brackets mid() then strips: [{"a":1}] becomes
        // {"a":1}.
        const QByteArray json = QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    default:
        return value.toString();
    }
}

} // namespace json_text
