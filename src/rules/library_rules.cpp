/*
 * Filters stream lists and computes watch progress from position and duration, returning new lists
 * and leaving the input untouched.
 */
#include "library_rules.h"

#include <algorithm>
#include <iterator>

namespace library {

StreamList continueWatchingOf(const StreamList &history)
{
    StreamList out;
    for (const StreamModel &s : history) {
        // The zero checks come first so that the division never sees an empty duration. At a
        // duration of 1000, position 949 stays in the row and 950 is dropped.
        if (s.lastPosition <= 0 || s.totalDuration <= 0
            || double(s.lastPosition) / double(s.totalDuration) >= finishedRatio)
            continue;
        out.append(s);
        if (out.size() == continueWatchingMax)
            break;
    }
    return out;
}

StreamList ofType(const StreamList &rows, const QString &type)
{
    StreamList out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [&](const StreamModel &s) { return s.streamType == type; });
    return out;
}

double progressOf(const StreamModel &record)
{
    if (record.totalDuration <= 0 || record.lastPosition <= 0)
        return 0.0;
    // A position past the end gives 1.0, not more.
    return std::clamp(double(record.lastPosition) / double(record.totalDuration), 0.0, 1.0);
}

} // namespace library
