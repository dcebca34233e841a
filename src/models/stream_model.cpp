/*
 * Converts a StreamModel from and to a map, with keys() as the shared column order that fromCells
 * reads by position.
 */
#include "stream_model.h"

StreamModel StreamModel::fromMap(const QVariantMap &map)
{
    // Any id is accepted and shown as text; a missing one reads "null" like every other
    // text rendering of a missing value.
    const QStringList &k = keys();
    // The map is read by key, but fromCells asks by index, so k[i] translates between the two.
    return fromCells([&](int i) { return mapread::cellOf(map, k[i]); });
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

// fromCells uses fixed positions, from 0 for the id to 10 for totalDuration, so a key inserted or
// moved here shifts what it reads.
const QStringList &StreamModel::keys()
{
    static const QStringList k{QStringLiteral("id"), QStringLiteral("name"),
                               QStringLiteral("url"), QStringLiteral("streamType"),
                               QStringLiteral("categoryName"), QStringLiteral("iconUrl"),
                               QStringLiteral("rating"), QStringLiteral("isSeries"),
                               QStringLiteral("isFavorite"), QStringLiteral("lastPosition"),
                               QStringLiteral("totalDuration")};
    return k;
}
