#pragma once

#include "xmltv_reader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Where a guide comes from and how a past programme is played back. Pure functions, tested in
// test_guide_rules.
// What the guide needs of one live channel of the catalogue: how to find it in a guide and
// whether (and how) its past can be played.
struct GuideChannel {
    QString streamId;
    QString epgId; // the panel's epg_channel_id or the M3U tvg-id
    QString name;
    int archiveDays = 0;   // catch-up window in days; 0: none
    QString catchupMode;   // M3U "catchup" ("default", "append", "shift", "flussonic", ...)
    QString catchupSource; // M3U "catchup-source" template
    QString url;           // the M3U entry's address (the panel's is made from its id)
    int number = 0;        // the panel's "num" or the M3U "tvg-chno"; 0: none
    bool adult = false;    // the panel's "is_adult"
    bool operator==(const GuideChannel &) const = default;
};

namespace guide_rules {

// A channel name reduced for matching a catalogue name to a guide's display name: case,
// punctuation, a leading country or language tag ("AR:", "|UK|", "[FR]") and quality marks
// ("HD", "FHD", "4K", ...) do not count. Empty when nothing is left.
QString matchKey(const QString &name);

// The panel's live list (get_live_streams) as guide channels: "epg_channel_id", "tv_archive"
// and "tv_archive_duration" of each entry; entries without a usable id are left out.
QList<GuideChannel> decodeLiveChannels(const QByteArray &json);

// What the channels say of themselves beyond the guide: their numbers and adult marks, those
// with neither left out.
struct ChannelMark {
    QString id;
    int number = 0;
    bool adult = false;
    bool operator==(const ChannelMark &) const = default;
};
QList<ChannelMark> marksOf(const QList<GuideChannel> &channels);

// The panel's stream id in one of its playback addresses (".../live/user/pass/1001.ts" or
// ".../user/pass/1001"): the last path segment's digits; empty when it is not a number.
QString streamIdOfUrl(const QString &url);

// The archive window of an M3U entry: "catchup-days" (or "timeshift"), a day when catch-up is
// declared without one; 0 without catch-up.
int m3uArchiveDays(const QString &mode, const QString &source, const QString &days);

// The guide addresses an M3U header names ("url-tvg" or "x-tvg-url", several separated by
// commas), in order, without repeats; only http and https addresses.
QStringList guideUrlsOf(const QString &headerLine);

// The panel's short EPG answer ({"epg_listings": [...]}, titles and descriptions in base64,
// times as "start_timestamp" / "stop_timestamp" seconds) as programmes of `channel`; entries
// without usable times are left out.
QList<GuideProgramme> decodeShortEpg(const QByteArray &json, const QString &channel);

// The panel's clock offset from UTC in seconds, from its account answer's "server_info"
// ("time_now" in its local time against "timestamp_now"), to the nearest quarter hour; 0 when
// the answer does not say.
qint64 panelOffset(const QByteArray &accountJson);

// "HH:mm" of a time in the machine's local time.
QString clockText(qint64 utc);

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

// ---- The guide grid: channels down, half hours across ----

inline constexpr qint64 kSlot = 30 * 60;

// The start of the half hour `t` falls in.
qint64 slotStart(qint64 t);

// A programme's span, for the grid's moves.
struct Span {
    qint64 start = 0;
    qint64 stop = 0;
};

// The programme of a row (in time order) a cursor at `t` is on: the one on air at `t`, else the
// first after it, else the last before it; -1 for an empty row.
int programmeAt(const QList<Span> &row, qint64 t);

// Where the grid's cursor goes on a step along a row (+1 later, -1 earlier) from `cursor`, with
// the window that shows it: the next programme's time inside the window moved by whole half
// hours as little as possible; a row without programmes (or at its end) moves by half an hour.
// The cursor stays within [from, to).
struct GridStep {
    qint64 cursor = 0;
    qint64 windowStart = 0;
};
GridStep stepAlong(const QList<Span> &row, qint64 cursor, int step, qint64 windowStart, qint64 span, qint64 from,
                   qint64 to);

// What OK on a cell of the grid does: "live" (the channel as it airs: a programme on now, or a
// row without guide), "archive" (a past programme the channel keeps), or "none" (one to come, or
// past without an archive).
QString gridAction(bool hasProgramme, bool live, bool past, bool archive);

// The window start (a half hour) that shows [start, stop) from `current` with the least move.
qint64 windowToShow(qint64 current, qint64 span, qint64 start, qint64 stop);

} // namespace guide_rules
