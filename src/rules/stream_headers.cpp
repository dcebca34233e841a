/*
 * Collects header fields from playlist forms, keeps them as one text and turns that text into
 * engine options. fromPipe() and fromJson() only split their input, so their fields must pass
 * through encode(), which cleans names and values and settles duplicates. decode() just splits the
 * lines again and relies on that work; value(), withUserAgent(), engineOptions() and masked() read
 * the text through it.
 */
#include "stream_headers.h"

#include "mpv_names.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace stream_headers {

namespace {

// rank() and engineOptions() compare with these spellings exactly, case included. That works
// because fieldName() returns these constants for the known names.
const QString kUserAgent = QStringLiteral("User-Agent");
const QString kReferer = QStringLiteral("Referer");
const QString kOrigin = QStringLiteral("Origin");
const QString kCookie = QStringLiteral("Cookie");

bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80 || u <= 0x20 || u == 0x7F)
        return false;
    static constexpr char separators[] = "()<>@,;:\\\"/[]?={}";
    for (const char s : separators) {
        // The array includes the literal's closing '\0', which the loop also visits; it is no
        // separator and is skipped.
        if (s != '\0' && u == char16_t(s))
            return false;
    }
    return true;
}

// The known fields first, in this order.
int rank(const QString &name)
{
    if (name == kUserAgent)
        return 0;
    if (name == kReferer)
        return 1;
    if (name == kOrigin)
        return 2;
    if (name == kCookie)
        return 3;
    // The other names share one rank, so a stable sort leaves them in their given order.
    return 4;
}

} // namespace

QString fieldName(QStringView name)
{
    name = name.trimmed();
    // The forms playlists use for the usual fields, with or without an "http-" in front.
    QStringView bare = name;
    // The prefix is dropped only for the comparisons: "http-referrer" becomes "Referer", but an
    // unknown "http-foo" is returned whole.
    if (bare.startsWith(u"http-", Qt::CaseInsensitive))
        bare = bare.sliced(5);
    if (bare.compare(u"user-agent", Qt::CaseInsensitive) == 0 || bare.compare(u"useragent", Qt::CaseInsensitive) == 0)
        return kUserAgent;
    if (bare.compare(u"referer", Qt::CaseInsensitive) == 0 || bare.compare(u"referrer", Qt::CaseInsensitive) == 0)
        return kReferer;
    if (bare.compare(u"origin", Qt::CaseInsensitive) == 0)
        return kOrigin;
    if (bare.compare(u"cookie", Qt::CaseInsensitive) == 0 || bare.compare(u"cookies", Qt::CaseInsensitive) == 0)
        return kCookie;
    // The empty check is needed because all_of is true for an empty range.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar))
        return {};
    return name.toString();
}

QString fieldValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // Line breaks go too, so "a\r\nX: b" becomes "aX: b". encode() depends on this, since a
        // line break separates its fields.
        if (u >= 0x20 && u != 0x7F)
            out.append(c);
    }
    return out.trimmed();
}

QString encode(const Fields &fields)
{
    Fields kept;
    for (const Field &f : fields) {
        const QString name = fieldName(f.first);
        const QString value = fieldValue(f.second);
        if (name.isEmpty())
            continue;
        // An earlier field is erased even when the new value is empty: "Cookie" with "a=1"
        // followed by "Cookie" with "" leaves no cookie. A replacement goes to the end, not to the
        // old place.
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const Field &k) {
            return k.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != kept.end())
            kept.erase(same);
        if (!value.isEmpty())
            kept.append({name, value});
    }
    // Must be stable, or unknown names, which compare equal, could change places and equal sets
    // could give different texts.
    std::stable_sort(kept.begin(), kept.end(), [](const Field &a, const Field &b) { return rank(a.first) < rank(b.first); });
    QString out;
    for (const Field &f : kept) {
        if (!out.isEmpty())
            out += u'\n';
        out += f.first + QStringLiteral(": ") + f.second;
    }
    return out;
}

Fields decode(const QString &text)
{
    Fields out;
    if (text.isEmpty())
        return out;
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        // The first colon ends the name, so a value may hold more: "Origin: host:8080" gives
        // "Origin" and "host:8080". Lines without a name or colon are skipped.
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        out.append({line.first(colon).trimmed().toString(), line.sliced(colon + 1).trimmed().toString()});
    }
    return out;
}

QString value(const QString &text, QStringView name)
{
    for (const Field &f : decode(text)) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    }
    return {};
}

QString withUserAgent(const QString &text, const QString &userAgent)
{
    // The agent is tested after cleaning, so one made up of spaces or control characters counts as
    // none and the text is returned untouched.
    if (fieldValue(userAgent).isEmpty() || !value(text, kUserAgent).isEmpty())
        return text;
    Fields fields = decode(text);
    fields.prepend({kUserAgent, userAgent});
    return encode(fields);
}

Fields fromPipe(QStringView options)
{
    Fields out;
    // Splitting comes before percent-decoding, so "%26" and "%3D" inside a value do not act as
    // separators. Only the first "=" divides a pair: "Cookie=a=1" gives "a=1".
    for (const QStringView pair : options.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            continue;
        const auto decoded = [](QStringView v) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(v.toUtf8()));
        };
        out.append({decoded(pair.first(eq)), decoded(pair.sliced(eq + 1))});
    }
    return out;
}

Fields fromJson(QByteArrayView json)
{
    Fields out;
    // Text that does not parse gives a null document, which is no object, so it ends as an empty
    // list.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray());
    if (!doc.isObject())
        return out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            out.append({it.key(), it.value().toString()});
    }
    return out;
}

QVariantMap engineOptions(const QString &text)
{
    QVariantMap options;
    QStringList others;
    for (const Field &f : decode(text)) {
        if (f.first == kUserAgent)
            options.insert(QLatin1String(mpvname::OptUserAgent), f.second);
        else if (f.first == kReferer)
            options.insert(QLatin1String(mpvname::OptReferrer), f.second);
        else
            others.append(f.first + QStringLiteral(": ") + f.second);
    }
    if (!others.isEmpty()) {
        // The engine reads this option as a list separated by commas; a comma in a value (a
        // cookie list, a date) is escaped so it stays in its field. A backslash is no escape
        // there, except before a comma: a field that ends in one goes last.
        std::stable_partition(others.begin(), others.end(), [](const QString &f) { return !f.endsWith(u'\\'); });
        // Commas are escaped in each field before the join, so the joining commas stay bare:
        // "Cookie: a,b" becomes "Cookie: a\,b".
        for (QString &field : others)
            field.replace(u',', QStringLiteral("\\,"));
        options.insert(QLatin1String(mpvname::OptHttpHeaderFields), others.join(u','));
    }
    return options;
}

QString masked(const QString &text)
{
    QStringList out;
    // Only the length of the value is shown: "Cookie: a=1" is logged as "Cookie: <3 chars>".
    for (const Field &f : decode(text))
        out.append(QStringLiteral("%1: <%2 chars>").arg(f.first).arg(f.second.size()));
    return out.join(QStringLiteral(", "));
}

} // namespace stream_headers
