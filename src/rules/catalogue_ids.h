#pragma once

#include <QString>
#include <QStringView>

// Ids of Xtream entries in the catalogue. A panel numbers its live and movie streams
// ("stream_id") apart from its series ("series_id") and episodes, and both start near 1, yet all
// share the catalogue's one key. Series and episodes are therefore stored under a qualified id
// ("series_5", "episode_123"); live and movie ids stay the panel's bare numbers, and M3U
// ("m3u_…") and TMDB ("tmdb_…") ids are never touched. Requests to the panel use the bare number.

inline constexpr QStringView seriesIdPrefix = u"series_";
inline constexpr QStringView episodeIdPrefix = u"episode_";

// "5" -> "series_5". An id that already has one of the prefixes above, "m3u_" or "tmdb_" comes
// back unchanged, so reading an id twice (or a list that mixes both forms) is harmless.
QString qualifiedSeriesId(const QString &id);
// "123" -> "episode_123", with the same exceptions.
QString qualifiedEpisodeId(const QString &id);
// The id an entry of this type is kept under: a series ("series", isSeries) or an episode
// ("series", not isSeries) with a bare number gets its prefix; anything else comes back as it is.
// For entries that arrive with their id from elsewhere (a backend snapshot, an older file).
QString catalogueEntryId(const QString &id, const QString &streamType, bool isSeries);
// "series_5" -> "5", "episode_123" -> "123"; any other id comes back unchanged.
QString bareXtreamId(const QString &id);
