/*
 * Adds and strips the prefixes that keep series and episode ids apart, as a panel may use the same
 * number for both. Adding is repeatable: an id that already has a form of its own comes back
 * unchanged.
 */
#include "catalogue_ids.h"

namespace {

// Ids that are not a panel's bare number and must stay as they are.
bool hasOwnForm(const QString &id)
{
    // An empty id stays empty, so no id consisting of a prefix alone can arise.
    return id.isEmpty() || id.startsWith(seriesIdPrefix) || id.startsWith(episodeIdPrefix)
           || id.startsWith(QStringView(u"m3u_")) || id.startsWith(QStringView(u"tmdb_"));
}

QString qualified(QStringView prefix, const QString &id)
{
    return hasOwnForm(id) ? id : prefix.toString() + id;
}

} // namespace

QString qualifiedSeriesId(const QString &id)
{
    return qualified(seriesIdPrefix, id);
}

QString qualifiedEpisodeId(const QString &id)
{
    return qualified(episodeIdPrefix, id);
}

QString catalogueEntryId(const QString &id, const QString &streamType, bool isSeries)
{
    // Other stream types keep their id; only within "series" does isSeries choose between the two
    // prefixes.
    if (streamType != QLatin1String("series"))
        return id;
    return isSeries ? qualifiedSeriesId(id) : qualifiedEpisodeId(id);
}

QString bareXtreamId(const QString &id)
{
    // At most one prefix is removed. Ids such as "m3u_7" match neither and return whole.
    for (QStringView prefix : {seriesIdPrefix, episodeIdPrefix}) {
        if (id.startsWith(prefix))
            return id.mid(prefix.size());
    }
    return id;
}
