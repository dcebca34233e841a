#include "stream_model.h"

#include "map_reading.h"

#include <QLocale>

StreamModel StreamModel::fromMap(const QVariantMap &map)
{
    StreamModel s;
    // Any id is accepted and shown as text; a missing one reads "null" like every other
    // text rendering of a missing value.
    const QVariant id = map.value(QStringLiteral("id"));
    s.id = id.isNull() ? QStringLiteral("null") : id.toString();
    if (!id.isNull() && id.typeId() == QMetaType::Double) {
        const double d = id.toDouble();
        s.id = QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    s.name = mapread::text(map, QStringLiteral("name"));
    s.url = mapread::text(map, QStringLiteral("url"));
    s.streamType = mapread::text(map, QStringLiteral("streamType"));
    s.categoryName = mapread::text(map, QStringLiteral("categoryName"));
    s.iconUrl = mapread::text(map, QStringLiteral("iconUrl"));
    s.rating = mapread::text(map, QStringLiteral("rating"));
    s.isSeries = mapread::flagIsOne(map, QStringLiteral("isSeries"));
    s.isFavorite = mapread::flagIsOne(map, QStringLiteral("isFavorite"));
    s.lastPosition = mapread::integer(map, QStringLiteral("lastPosition"));
    s.totalDuration = mapread::integer(map, QStringLiteral("totalDuration"));
    return s;
}

QVariantMap StreamModel::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},
        {QStringLiteral("streamType"), streamType},
        {QStringLiteral("categoryName"), categoryName},
        {QStringLiteral("iconUrl"), iconUrl},
        {QStringLiteral("rating"), rating},
        {QStringLiteral("isSeries"), isSeries ? 1 : 0},
        {QStringLiteral("isFavorite"), isFavorite ? 1 : 0},
        {QStringLiteral("lastPosition"), lastPosition},
        {QStringLiteral("totalDuration"), totalDuration},
    };
}

const QStringList &StreamModel::keys()
{
    static const QStringList k{QStringLiteral("id"),           QStringLiteral("name"),
                               QStringLiteral("url"),          QStringLiteral("streamType"),
                               QStringLiteral("categoryName"), QStringLiteral("iconUrl"),
                               QStringLiteral("rating"),       QStringLiteral("isSeries"),
                               QStringLiteral("isFavorite"),   QStringLiteral("lastPosition"),
                               QStringLiteral("totalDuration")};
    return k;
}
