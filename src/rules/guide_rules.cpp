#include "guide_rules.h"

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
    const QRegularExpression re(QStringLiteral("(?:^|\\s)%1\\s*=\\s*\"([^\"]*)\"").arg(QRegularExpression::escape(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Numbers panels send as numbers or as text.
qint64 wholeNumber(const QJsonValue &v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString fromBase64(const QJsonValue &v)
{
    const QByteArray raw = v.toString().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    // Some panels send plain text: it is kept as it came.
    return decoded ? QString::fromUtf8(*decoded).trimmed() : v.toString().trimmed();
}

} // namespace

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

QString timeshiftStart(qint64 startUtc, qint64 panelOffset)
{
    return QDateTime::fromSecsSinceEpoch(startUtc + panelOffset, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd:hh-mm"));
}

int timeshiftMinutes(qint64 startUtc, qint64 stopUtc)
{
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
        templ = streamUrl.left(slash + 1) + QStringLiteral("archive-{utc}-{duration}.") + ext;
    }
    if (templ.isEmpty())
        return {};
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startUtc, Qt::UTC);
    const QString duration = QString::number(std::max<qint64>(0, stopUtc - startUtc));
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

} // namespace guide_rules
