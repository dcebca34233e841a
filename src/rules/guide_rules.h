#pragma once

#include "xmltv_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Where a guide comes from and how a past programme is played back. Pure functions, tested in
// test_guide_rules.
namespace guide_rules {

// The guide addresses an M3U header names ("url-tvg" or "x-tvg-url", several separated by
// commas), in order, without repeats; only http and https addresses.
QStringList guideUrlsOf(const QString &headerLine);

// The panel's short EPG answer ({"epg_listings": [...]}, titles and descriptions in base64,
// times as "start_timestamp" / "stop_timestamp" seconds) as programmes of `channel`; entries
// without usable times are left out.
QList<GuideProgramme> decodeShortEpg(const QByteArray &json, const QString &channel);

// A panel's timeshift start: the programme's start in the panel's local time (its offset from
// UTC in seconds), as "YYYY-MM-DD:HH-MM".
QString timeshiftStart(qint64 startUtc, qint64 panelOffset);
// Minutes asked of the timeshift for a programme: its length rounded up, at least one.
int timeshiftMinutes(qint64 startUtc, qint64 stopUtc);

// An M3U catch-up address: `mode` is the entry's "catchup" ("default", "append", "shift",
// "flussonic", ...), `source` its "catchup-source" template. Placeholders: {utc} ${start}
// {start} (start, seconds), {utcend} ${end} {end}, {lutc} ${now} {now} ${timestamp}, {duration}
// ${duration} (seconds), {Y} {m} {d} {H} {M} {S} (the start in UTC). Empty when the entry has no
// catch-up the player knows.
QString catchupUrl(const QString &mode, const QString &source, const QString &streamUrl, qint64 startUtc,
                   qint64 stopUtc, qint64 nowUtc);

} // namespace guide_rules
