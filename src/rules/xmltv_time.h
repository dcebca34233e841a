#pragma once

#include <QByteArrayView>

#include <optional>

// Times of an XMLTV guide ("20261217213000 +0100"): the local time of the programme and the
// offset it was written with. Seconds, and then minutes, may be left out; no offset means UTC.
namespace xmltv {

// Seconds since 1970-01-01 UTC, or nothing for a malformed time.
std::optional<qint64> parseTime(QByteArrayView text);

} // namespace xmltv
