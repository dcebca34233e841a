/*
 * Converts a ServerProfile from and to a map of named values. The two directions are not exact
 * inverses: fromMap keeps absent optional values apart from empty ones, while toMap writes a
 * stand-by value for them.
 */
#include "server_model.h"

#include "map_reading.h"
#include "record_error.h"

ServerProfile ServerProfile::fromMap(const QVariantMap &map)
{
    ServerProfile p;
    // Checked by hand because mapread::text would accept a missing id and return its fallback. A
    // numeric id is refused as well; an empty text passes.
    const QVariant id = map.value(QStringLiteral("id"));
    if (!mapread::isText(id))
        throw RecordError(QStringLiteral("a playlist needs a text \"id\""));
    p.id = id.toString();
    p.name = mapread::text(map, QStringLiteral("name"), QStringLiteral("My Server"));
    p.type = mapread::text(map, QStringLiteral("type"), QStringLiteral("xtream"));
    p.host = mapread::text(map, QStringLiteral("host"));
    p.username = mapread::text(map, QStringLiteral("username"));
    p.password = mapread::text(map, QStringLiteral("password"));
    p.url = mapread::text(map, QStringLiteral("url"));
    // A value of another kind does not throw here, it reads as false.
    p.isActive = mapread::flagIsOne(map, QStringLiteral("isActive"));
    p.expirationDate = mapread::optionalText(map, QStringLiteral("expirationDate"));
    p.maxConnections = mapread::optionalInteger(map, QStringLiteral("maxConnections"));
    // Columns a newer file has (a NULL reads as empty); other readers ignore them.
    p.userAgent = mapread::text(map, QStringLiteral("userAgent"));
    p.encoding = mapread::text(map, QStringLiteral("encoding"));
    return p;
}

// A profile without expirationDate or maxConnections comes back from fromMap with an empty text
// and 1. userAgent, encoding and playlistPassword are left out and must be carried separately.
QVariantMap ServerProfile::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("host"), host},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("url"), url},
        {QStringLiteral("isActive"), isActive ? 1 : 0},
        {QStringLiteral("expirationDate"), expirationDate.value_or(QStringLiteral(""))},
        {QStringLiteral("maxConnections"), maxConnections.value_or(1)},
    };
}
