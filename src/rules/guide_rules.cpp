/*
 * Reads guide data from panel JSON and M3U headers, builds the addresses that play a past
 * programme, and moves the cursor and window of the guide grid. The list decoders leave out
 * unusable entries and give an empty list for input that does not parse. Times are UTC seconds
 * since the epoch, and a programme's stop is exclusive. timeshiftStart takes the offset that
 * panelOffset works out. stepAlong finds its programme with programmeAt, which needs the row in
 * time order, and shifts the window with windowToShow.
 */
#include "guide_rules.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace guide_rules {

namespace {

QString attributeOf(const QString &line, const QString &name)
{
    // The name must follow whitespace or the line's start, so "tvg-url" does not match inside
    // "x-tvg-url".
    const QRegularExpression re(QStringLiteral("(?:^|\\s)%1\\s*=\\s*\"([^\"]*)\"").arg(QRegularExpression::escape(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Numbers panels send as numbers or as text.
qint64 wholeNumber(const QJsonValue &v)
{
    // Fractions are cut; null, booleans and text that is no whole number give 0, which callers
    // treat as not given.
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString fromBase64(const QJsonValue &v)
{
    const QByteArray raw = v.toString().toLatin1();
    // Strict decoding makes text such as "Late News" fail at its space. Characters outside Latin-1
    // became "?" above, which fails too, so an Arabic title is taken from the original value.
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    // Some panels send plain text: it is kept as it came.
    return decoded ? QString::fromUtf8(*decoded).trimmed() : v.toString().trimmed();
}

} // namespace

QString matchKey(const QString &name)
{
    static const QRegularExpression tag(QStringLiteral(
        "^\\s*(?:[\\[|(]\\s*[A-Za-z]{2,3}\\s*[\\]|)]|[A-Za-z]{2,3}\\s*[:|])\\s*"));
    static const QRegularExpression marks(QStringLiteral(
        "\\b(?:hd|fhd|uhd|sd|hq|4k|8k|hevc|h265|1080p?|720p?|raw|backup)\\b"));
    // Order matters: the tag is known by its punctuation and the marks by word boundaries, so both
    // go before punctuation and spaces do. "AR: News 1 FHD" becomes "news1".
    QString s = name.toLower();
    s.remove(tag);
    s.remove(marks);
    QString out;
    out.reserve(s.size());
    for (const QChar c : std::as_const(s)) {
        if (c.isLetterOrNumber())
            out.append(c);
    }
    return out;
}

QList<GuideChannel> decodeLiveChannels(const QByteArray &json)
{
    QList<GuideChannel> out;
    const QJsonArray entries = QJsonDocument::fromJson(json).array();
    out.reserve(entries.size());
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        const qint64 id = wholeNumber(o.value(QLatin1String("stream_id")));
        if (id <= 0)
            continue;
        GuideChannel c;
        c.streamId = QString::number(id);
        const QJsonValue name = o.value(QLatin1String("name"));
        c.name = name.isDouble() ? QString::number(name.toDouble()) : name.toString();
        c.epgId = o.value(QLatin1String("epg_channel_id")).toString().trimmed();
        // Bounded as 64 bits before the cast, so a huge number becomes 999999 and a negative one
        // 0.
        c.number = int(qBound(qint64(0), wholeNumber(o.value(QLatin1String("num"))), qint64(999999)));
        c.adult = wholeNumber(o.value(QLatin1String("is_adult"))) == 1;
        // An archive announced without a duration counts as one day.
        if (wholeNumber(o.value(QLatin1String("tv_archive"))) == 1)
            c.archiveDays = int(qBound(qint64(1), wholeNumber(o.value(QLatin1String("tv_archive_duration"))), qint64(60)));
        out.append(c);
    }
    return out;
}

QList<ChannelMark> marksOf(const QList<GuideChannel> &channels)
{
    QList<ChannelMark> out;
    for (const GuideChannel &c : channels) {
        if (c.number > 0 || c.adult)
            out.append({c.streamId, c.number, c.adult});
    }
    return out;
}

QString streamIdOfUrl(const QString &url)
{
    QString last = QUrl(url).path().section(QLatin1Char('/'), -1);
    last = last.section(QLatin1Char('.'), 0, 0);
    if (last.isEmpty())
        return {};
    for (const QChar c : std::as_const(last)) {
        // isDigit also accepts digits of other scripts; the second test leaves just 0 to 9.
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    }
    return last;
}

int m3uArchiveDays(const QString &mode, const QString &source, const QString &days)
{
    if (mode.trimmed().isEmpty() && source.trimmed().isEmpty() && days.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int n = days.trimmed().toInt(&ok);
    // An explicit "0" means no catch-up even when a mode is named; "90" becomes 60.
    if (ok)
        return qBound(0, n, 60);
    return 1;
}

QStringList guideUrlsOf(const QString &headerLine)
{
    QStringList out;
    for (const char *name : {"url-tvg", "x-tvg-url"}) {
        for (const QString &part : attributeOf(headerLine, QString::fromLatin1(name)).split(QLatin1Char(','))) {
            const QString url = part.trimmed();
            const QUrl parsed(url, QUrl::StrictMode);
            const QString scheme = parsed.scheme().toLower();
            if (parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                && !parsed.host().isEmpty() && !out.contains(url))
                out.append(url);
        }
    }
    return out;
}

QList<GuideProgramme> decodeShortEpg(const QByteArray &json, const QString &channel)
{
    QList<GuideProgramme> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonArray listings = doc.object().value(QStringLiteral("epg_listings")).toArray();
    for (const QJsonValue &v : listings) {
        const QJsonObject o = v.toObject();
        GuideProgramme p;
        p.channel = channel;
        p.start = wholeNumber(o.value(QStringLiteral("start_timestamp")));
        p.stop = wholeNumber(o.value(QStringLiteral("stop_timestamp")));
        if (p.start <= 0 || p.stop <= p.start)
            continue;
        p.title = fromBase64(o.value(QStringLiteral("title")));
        p.description = fromBase64(o.value(QStringLiteral("description")));
        out.append(p);
    }
    std::sort(out.begin(), out.end(), [](const GuideProgramme &a, const GuideProgramme &b) { return a.start < b.start; });
    return out;
}

qint64 panelOffset(const QByteArray &accountJson)
{
    const QJsonObject server = QJsonDocument::fromJson(accountJson).object().value(QLatin1String("server_info")).toObject();
    const qint64 stamp = wholeNumber(server.value(QLatin1String("timestamp_now")));
    QDateTime local = QDateTime::fromString(server.value(QLatin1String("time_now")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (stamp <= 0 || !local.isValid())
        return 0;
    // Keeps the clock reading but takes it as UTC, so its difference to the stamp is the panel's
    // offset, whatever the machine's own zone.
    local.setTimeSpec(Qt::UTC);
    const qint64 raw = local.toSecsSinceEpoch() - stamp;
    const qint64 quarter = 15 * 60;
    // Integer division cuts toward zero, so half a quarter is added with the sign of `raw`: 10802
    // becomes 10800 and -3598 becomes -3600.
    const qint64 rounded = (raw >= 0 ? raw + quarter / 2 : raw - quarter / 2) / quarter * quarter;
    // No time zone is more than 14 hours from UTC, so a larger difference is ignored.
    return qAbs(rounded) <= 14 * 3600 ? rounded : 0;
}

QString clockText(qint64 utc)
{
    return QDateTime::fromSecsSinceEpoch(utc).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString timeshiftStart(qint64 startUtc, qint64 panelOffset)
{
    return QDateTime::fromSecsSinceEpoch(startUtc + panelOffset, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd:hh-mm"));
}

int timeshiftMinutes(qint64 startUtc, qint64 stopUtc)
{
    // 3600 seconds give 60 minutes, 3601 give 61.
    return int(std::max<qint64>(1, (stopUtc - startUtc + 59) / 60));
}

QString catchupUrl(const QString &mode, const QString &source, const QString &streamUrl, qint64 startUtc,
                   qint64 stopUtc, qint64 nowUtc)
{
    const QString m = mode.trimmed().toLower();
    QString templ;
    if (m == QLatin1String("default")) {
        templ = source.isEmpty() ? QString() : source;
    } else if (m == QLatin1String("append")) {
        templ = source.isEmpty() ? QString() : streamUrl + source;
    } else if (m == QLatin1String("shift") || m == QLatin1String("timeshift")) {
        templ = streamUrl + (streamUrl.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                + QStringLiteral("utc={utc}&lutc={lutc}");
    } else if (m == QLatin1String("flussonic") || m == QLatin1String("fs")) {
        // ".../<name>/index.m3u8" or ".../<name>/mpegts" plays as ".../<name>/archive-<start>-<duration>.<ext>".
        const qsizetype slash = streamUrl.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return {};
        const QString file = streamUrl.mid(slash + 1);
        const QString ext = file.endsWith(QLatin1String(".m3u8")) ? QStringLiteral("m3u8") : QStringLiteral("ts");
        // From ".../ch/index.m3u8", start 1000 and stop 4600 give ".../ch/archive-1000-3600.m3u8".
        templ = streamUrl.left(slash + 1) + QStringLiteral("archive-{utc}-{duration}.") + ext;
    }
    if (templ.isEmpty())
        return {};
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startUtc, Qt::UTC);
    const QString duration = QString::number(std::max<qint64>(0, stopUtc - startUtc));
    // The "${...}" forms come before the plain ones: replacing "{start}" first would leave the "$"
    // of "${start}" behind. Matching is case-sensitive, which keeps {m}, the month, apart from
    // {M}, the minute.
    const std::pair<const char *, QString> values[] = {
        {"${start}", QString::number(startUtc)},
        {"{utcend}", QString::number(stopUtc)},
        {"${end}", QString::number(stopUtc)},
        {"${now}", QString::number(nowUtc)},
        {"${timestamp}", QString::number(nowUtc)},
        {"${duration}", duration},
        {"{utc}", QString::number(startUtc)},
        {"{start}", QString::number(startUtc)},
        {"{end}", QString::number(stopUtc)},
        {"{lutc}", QString::number(nowUtc)},
        {"{now}", QString::number(nowUtc)},
        {"{duration}", duration},
        {"{Y}", start.toString(QStringLiteral("yyyy"))},
        {"{m}", start.toString(QStringLiteral("MM"))},
        {"{d}", start.toString(QStringLiteral("dd"))},
        {"{H}", start.toString(QStringLiteral("hh"))},
        {"{M}", start.toString(QStringLiteral("mm"))},
        {"{S}", start.toString(QStringLiteral("ss"))},
    };
    for (const auto &[key, value] : values)
        templ.replace(QLatin1String(key), value);
    return templ;
}

qint64 slotStart(qint64 t)
{
    const qint64 r = t % kSlot;
    // The remainder of a negative time is negative: -100 gives -1800, not 0.
    return r < 0 ? t - r - kSlot : t - r;
}

int programmeAt(const QList<Span> &row, qint64 t)
{
    if (row.isEmpty())
        return -1;
    for (int i = 0; i < row.size(); ++i) {
        // The first programme still to end is either on air or the next after a gap; at exactly
        // its stop, `t` is already past it.
        if (row.at(i).stop > t)
            return i;
    }
    return int(row.size()) - 1;
}

QString gridAction(bool hasProgramme, bool live, bool past, bool archive)
{
    if (!hasProgramme || live)
        return QStringLiteral("live");
    return past && archive ? QStringLiteral("archive") : QStringLiteral("none");
}

qint64 windowToShow(qint64 current, qint64 span, qint64 start, qint64 stop)
{
    // A programme before the window pulls it back to the programme's start or, if it is longer
    // than the window, to its last part: with a window of 7200 at 36000, [18000, 36000) gives
    // 28800. One that is partly visible moves nothing.
    if (stop <= current)
        return slotStart(std::max(start, stop - span));
    if (start >= current + span)
        return slotStart(start);
    return current;
}

GridStep stepAlong(const QList<Span> &row, qint64 cursor, int step, qint64 windowStart, qint64 span, qint64 from,
                   qint64 to)
{
    const int at = programmeAt(row, cursor);
    int index = -1;
    if (at >= 0) {
        const Span &found = row.at(at);
        // programmeAt may return a neighbour of the cursor. Past the end, a step back lands on the
        // last programme itself; in a gap, a step later lands on `found` and a step back on the
        // one before. An index outside the row leads to the half-hour move.
        if (found.stop <= cursor) // past the row's last programme
            index = step > 0 ? -1 : at;
        else if (found.start > cursor) // in a gap before `found`
            index = step > 0 ? at : at - 1;
        else
            index = at + (step > 0 ? 1 : -1);
    }
    GridStep out;
    if (at < 0 || index < 0 || index >= row.size()) {
        // From 4000, whose slot starts at 3600, a step later aims at 5400 and one back at 1800.
        out.cursor = std::clamp(slotStart(cursor) + (step > 0 ? kSlot : -kSlot), slotStart(from), to - 1);
        out.windowStart = windowToShow(windowStart, span, out.cursor, out.cursor + 1);
        return out;
    }
    const Span &p = row.at(index);
    out.windowStart = windowToShow(windowStart, span, std::max(p.start, from), std::min(p.stop, to));
    // The window is settled first, since the cursor must lie inside it: for [28800, 37800) with
    // the window at 36000, the cursor goes to 36000, not to the hidden start. The -1 keeps it
    // before the exclusive stop.
    out.cursor = std::clamp(p.start, std::max(out.windowStart, from), std::min(p.stop, to) - 1);
    return out;
}

} // namespace guide_rules
