#pragma once

#include "stream_model.h"

#include <QSet>
#include <QString>

#include <optional>

// Rules on titles: how the dashboard matches TMDB titles to the local catalogue, ranks similar
// titles and reads a quality label. Pure functions, safe on any thread.
namespace titles {

// Lower case, without bracketed parts, years and release tags; only ASCII word characters and
// Arabic letters, separated by single spaces.
QString _normalizeTitle(const QString &title);
// Likeness of two normalised titles, 0..1 (`queryWords`: the query's words of two or more
// characters).
double _fuzzyScore(const QString &query, const QSet<QString> &queryWords, const QString &candidate);
// The smart pick's loose key of a title: ASCII word characters and white space only.
QString _trendingKey(const QString &title);
// "8K", "4K", "FHD", "HD", "SD" or "".
QString extractQuality(const QString &name);

// Local entries whose titles match the TMDB items, in TMDB order.
StreamList _matchTitles(const StreamList &local, const StreamList &tmdbItems);
// At most 8 candidates with titles close to the query's, best first.
StreamList _rankSimilar(const QString &normalizedQuery, const StreamList &candidates);
// The row whose title is the given one, else the first that loosely contains it.
std::optional<StreamModel> _pickByTitle(const QString &normalizedTitle, const StreamList &rows);
// Pool entries whose trending key contains, or is contained in, a trending title's key.
StreamList _trendingPoolMatches(const StreamList &pool, const StreamList &trending);

} // namespace titles
