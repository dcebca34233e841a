#pragma once

#include "stream_model.h"

#include <QString>

// Rules of the user's own lists. Pure functions.
namespace library {

// At this share of its duration an entry counts as watched.
inline constexpr double finishedRatio = 0.95;
inline constexpr int continueWatchingMax = 15;

// The continue-watching row: started, below the watched share, the first 15 in history order.
StreamList continueWatchingOf(const StreamList &history);
// Entries of `type` in their stored order.
StreamList ofType(const StreamList &rows, const QString &type);
// Watch progress 0..1 of a history record (0 when nothing is known).
double progressOf(const StreamModel &record);

} // namespace library
