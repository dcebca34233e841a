#pragma once

#include "xtream_json.h"

#include <functional>

namespace xtream {

// Told the number of elements of the list's array once it is known, before any portion.
using TotalSink = std::function<void(qsizetype total)>;
// Takes one portion of entries; false stops the decode.
using PortionSink = std::function<bool(StreamList portion)>;
// Told that the body's first `bytes` bytes will not be read again.
using ConsumedSink = std::function<void(qsizetype bytes)>;

// The conversion of decodeStreams, without ever holding more than a window of the list decoded:
// the array is first scanned for its elements' bounds (and counted), then decoded a window of
// whole elements at a time, and its entries handed to `sink` in server order, `portion` at a
// time (the last portion may be shorter). Answers the counts and completeness of decodeStreams
// with no entries; `stopped` when the sink ended it. `windowBytes` (tests): the JSON decoded at
// a time, 0 for the usual 2 MiB; an element longer than that is a window of its own. `onConsumed`
// hears how much of the body is behind the decode, so its owner may give that memory back.
struct PortionedDecode {
    qsizetype elements = 0;
    qsizetype skipped = 0;
    qsizetype entries = 0;
    bool complete = false;
    bool stopped = false;
};
PortionedDecode decodeStreamsInPortions(QByteArrayView body, EntryKind kind, const CategoryMap &categories,
                                        const Account &account, Keys keys, qsizetype portion,
                                        const TotalSink &onTotal, const PortionSink &sink,
                                        qsizetype windowBytes = 0, const ConsumedSink &onConsumed = {});

} // namespace xtream
