#include "m3u_service.h"

#include "logging.h"
#include "stream_headers.h"

#include <QStringConverter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

using namespace std::chrono_literals;

// The parser is one pass over the buffer with hand-written matching instead of a regular
// expression per line: playlists reach hundreds of thousands of entries. It runs on UTF-16
// (QString) and directly on valid UTF-8 bytes; every piece of syntax is ASCII, so both share
// one template and give the same entries.

namespace {

const QString kDefaultGroup = QStringLiteral("عام / General");
const QString kTypes[] = {QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series")};
enum Type { Live = 0,
            Movie = 1,
            Series = 2 };

// ---- Characters ------------------------------------------------------------------------------

template <typename Ch>
inline char32_t unit(Ch c)
{
    if constexpr (sizeof(Ch) == 1)
        return uchar(c);
    else
        return char32_t(c);
}

inline bool isAsciiSpace(char32_t c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}
inline bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}
inline char32_t asciiLower(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Decodes the UTF-8 sequence at p (valid input); len receives its byte count.
inline char32_t decodeUtf8(const char *p, int &len)
{
    const uchar c = uchar(p[0]);
    if (c < 0x80) {
        len = 1;
        return c;
    }
    if (c < 0xE0) {
        len = 2;
        return ((c & 0x1F) << 6) | (uchar(p[1]) & 0x3F);
    }
    if (c < 0xF0) {
        len = 3;
        return ((c & 0x0F) << 12) | ((uchar(p[1]) & 0x3F) << 6) | (uchar(p[2]) & 0x3F);
    }
    len = 4;
    return ((c & 0x07) << 18) | ((uchar(p[1]) & 0x3F) << 12) | ((uchar(p[2]) & 0x3F) << 6) | (uchar(p[3]) & 0x3F);
}

// Trims what QString::trimmed trims (QChar::isSpace, which includes U+00A0, U+2000.. and U+3000).
template <typename Ch>
inline void trim(const Ch *&b, const Ch *&e)
{
    if constexpr (sizeof(Ch) == 2) {
        while (b < e && QChar::isSpace(char32_t(*b)))
            ++b;
        while (e > b && QChar::isSpace(char32_t(e[-1])))
            --e;
    } else {
        while (b < e) {
            if (uchar(*b) < 0x80) {
                if (!isAsciiSpace(uchar(*b)))
                    break;
                ++b;
            } else {
                int len = 0;
                if (!QChar::isSpace(decodeUtf8(b, len)))
                    break;
                b += len;
            }
        }
        while (e > b) {
            if (uchar(e[-1]) < 0x80) {
                if (!isAsciiSpace(uchar(e[-1])))
                    break;
                --e;
            } else {
                const char *s = e - 1;
                while (s > b && (uchar(*s) & 0xC0) == 0x80)
                    --s;
                int len = 0;
                if (!QChar::isSpace(decodeUtf8(s, len)))
                    break;
                e = s;
            }
        }
    }
}

template <typename Ch>
inline const Ch *findChar(const Ch *b, const Ch *e, char c)
{
    if (b >= e)
        return e;
    if constexpr (sizeof(Ch) == 1) {
        const void *hit = std::memchr(b, c, size_t(e - b));
        return hit ? static_cast<const Ch *>(hit) : e;
    } else {
        const qsizetype i = QStringView(b, e - b).indexOf(QChar(c));
        return i < 0 ? e : b + i;
    }
}

template <typename Ch>
inline bool startsWith(const Ch *b, const Ch *e, const char *prefix, qsizetype n)
{
    if (e - b < n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (unit(b[i]) != char32_t(uchar(prefix[i])))
            return false;
    }
    return true;
}
#define STARTS(b, e, lit) startsWith(b, e, lit, qsizetype(sizeof(lit) - 1))

template <typename Ch>
inline QString toQString(const Ch *b, const Ch *e)
{
    if constexpr (sizeof(Ch) == 1)
        return QString::fromUtf8(b, e - b);
    else
        return QString(reinterpret_cast<const QChar *>(b), e - b);
}

// U+FEFF, as UTF-8 bytes or as one UTF-16 unit.
template <typename Ch>
inline const Ch *skipByteOrderMarks(const Ch *b, const Ch *e)
{
    if constexpr (sizeof(Ch) == 1) {
        while (e - b >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
            b += 3;
    } else {
        while (b < e && *b == QChar::ByteOrderMark)
            ++b;
    }
    return b;
}

// A value as shown. A U+FEFF in front of it (left over from joined files) is dropped on both
// paths; QString::fromUtf8 would drop one by itself on the byte path only.
template <typename Ch>
inline QString valueText(const Ch *b, const Ch *e)
{
    return toQString(skipByteOrderMarks(b, e), e);
}

// ---- Attributes --------------------------------------------------------------------------------

struct AttrName {
    const char *lower; // ASCII, lower case
    qsizetype size;
};

template <typename Ch>
struct Slice {
    const Ch *b = nullptr;
    const Ch *e = nullptr;
    bool present = false;
};

// Finds name="value" (first match in the line, any letter case, not anchored) for several names
// in one pass over the '=' signs; a double-quoted match anywhere wins over a single-quoted one.
// A name's first match ends at the first closing quote after it; with no closing quote there is
// no later match either, so that quote style gives nothing.
template <typename Ch>
void findAttributes(const Ch *b, const Ch *e, const AttrName *names, int count, Slice<Ch> *out)
{
    constexpr int maxNames = 12;
    bool doubleSeen[maxNames] = {};
    bool singleSeen[maxNames] = {};
    Slice<Ch> singles[maxNames];
    int doublesLeft = count;
    for (int i = 0; i < count; ++i)
        out[i] = {};

    for (const Ch *eq = findChar(b, e, '='); eq < e && doublesLeft > 0; eq = findChar(eq + 1, e, '=')) {
        if (eq + 1 >= e)
            break;
        const char32_t quote = unit(eq[1]);
        if (quote != '"' && quote != '\'')
            continue;
        const bool isDouble = quote == '"';
        for (int i = 0; i < count; ++i) {
            bool &seen = isDouble ? doubleSeen[i] : singleSeen[i];
            if (seen || eq - b < names[i].size)
                continue;
            const Ch *start = eq - names[i].size;
            bool match = true;
            for (qsizetype k = 0; k < names[i].size && match; ++k)
                match = asciiLower(unit(start[k])) == char32_t(uchar(names[i].lower[k]));
            if (!match)
                continue;
            seen = true;
            const Ch *close = findChar(eq + 2, e, char(quote));
            Slice<Ch> &slot = isDouble ? out[i] : singles[i];
            if (close < e)
                slot = {eq + 2, close, true};
            if (isDouble)
                --doublesLeft;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!out[i].present)
            out[i] = singles[i];
    }
}

// ---- Stream type -------------------------------------------------------------------------------

struct GroupInfo {
    QString name;
    bool movie = false;
    bool series = false;
    bool live = false;
};

GroupInfo analyseGroup(const QString &group)
{
    static const QString movieWords[] = {QStringLiteral("vod"), QStringLiteral("movie"), QStringLiteral("film"), QStringLiteral("أفلام"), QStringLiteral("افلام"),
                                         QStringLiteral("سينما"), QStringLiteral("cinema"), QStringLiteral("فيلم")};
    static const QString seriesWords[] = {QStringLiteral("series"), QStringLiteral("مسلسل"), QStringLiteral("مسلسلات"), QStringLiteral("حلقات"),
                                          QStringLiteral("episode"), QStringLiteral("season"), QStringLiteral("موسم")};
    static const QString liveWords[] = {QStringLiteral("live"), QStringLiteral("قنوات"), QStringLiteral("بث")};
    const QString lower = group.toLower();
    GroupInfo info{group};
    for (const QString &w : movieWords)
        info.movie = info.movie || lower.contains(w);
    for (const QString &w : seriesWords)
        info.series = info.series || lower.contains(w);
    for (const QString &w : liveWords)
        info.live = info.live || lower.contains(w);
    return info;
}

// The title tests run on the title as typed: letter case only matters for s/e/p, which are
// compared both ways (U+017F is the one other letter that a caseless "s" accepts).
bool hasYear(QStringView name)
{
    for (qsizetype i = 0; i + 2 < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c != '(' && c != '[')
            continue;
        const char16_t a = name[i + 1].unicode();
        const char16_t b = name[i + 2].unicode();
        if ((a == '2' && b == '0') || (a == '1' && b == '9'))
            return true;
    }
    return false;
}

bool hasEpisodeMark(QStringView name)
{
    static const char16_t episodeWord[] = u"الحلقة";
    const qsizetype n = name.size();
    // Any white space, the no-break space included: titles edited in Arabic tools often carry it.
    const auto skipSpaces = [&](qsizetype j) {
        while (j < n && name[j].isSpace())
            ++j;
        return j;
    };
    const auto digitAt = [&](qsizetype j) { return j < n && isDigit(name[j].unicode()); };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c == 's' || c == 'S' || c == 0x17F) { // s\d{1,2}\s*e\d{1,2}
            qsizetype j = i + 1;
            if (!digitAt(j))
                continue;
            ++j;
            if (digitAt(j))
                ++j;
            j = skipSpaces(j);
            if (j < n && (name[j] == u'e' || name[j] == u'E') && digitAt(j + 1))
                return true;
        } else if (c == 'e' || c == 'E') { // ep\s*\d
            if (i + 1 < n && (name[i + 1] == u'p' || name[i + 1] == u'P') && digitAt(skipSpaces(i + 2)))
                return true;
        } else if (c == episodeWord[0] && n - i >= 6) { // الحلقة\s*\d
            if (QStringView(name.data() + i, 6) == QStringView(episodeWord, 6) && digitAt(skipSpaces(i + 6)))
                return true;
        }
    }
    return false;
}

Type detect(const GroupInfo &group, QStringView name)
{
    if (group.movie)
        return Movie;
    if (group.series)
        return Series;
    if (hasYear(name) && !group.live)
        return Movie;
    if (hasEpisodeMark(name))
        return Series;
    return Live;
}

// ---- Parser ------------------------------------------------------------------------------------

template <typename Ch>
qsizetype estimateEntries(const Ch *b, const Ch *e)
{
    // Lines that may be addresses; an upper bound close to the entry count, so the list is
    // allocated once and not much larger than needed.
    const char sep = findChar(b, e, '\n') < e ? '\n' : '\r';
    qsizetype count = 0;
    for (const Ch *p = b; p < e;) {
        while (p < e && (unit(*p) == ' ' || unit(*p) == '\t'))
            ++p;
        if (p < e) {
            const char32_t c = unit(*p);
            count += (c == 'h' || c == 'r' || c == 'm' || c == 'u');
        }
        p = findChar(p, e, sep) + 1;
    }
    return count;
}

template <typename Ch>
class Parser {
public:
    explicit Parser(M3uGuideHints *hints = nullptr)
        : m_hints(hints) {}

    StreamList run(const Ch *data, qsizetype size)
    {
        const Ch *const end = data + size;
        // However many marks a body starts with, the first line follows them.
        const Ch *p = skipByteOrderMarks(data, end);
        m_out.reserve(estimateEntries(p, end));
        m_defaultGroup = analyseGroup(kDefaultGroup);
        reset();

        // Line ends are \n, \r\n and lone \r; empty lines are skipped, so splitting at either
        // character is the same. Both next positions are kept so each byte is searched once.
        const Ch *nextLf = findChar(p, end, '\n');
        const Ch *nextCr = findChar(p, end, '\r');
        while (p < end) {
            if (nextLf < p)
                nextLf = findChar(p, end, '\n');
            if (nextCr < p)
                nextCr = findChar(p, end, '\r');
            const Ch *lineEnd = std::min(nextLf, nextCr);
            const Ch *b = p;
            const Ch *e = lineEnd;
            p = lineEnd + 1;
            trim(b, e);
            if (b < e)
                line(b, e);
        }
        return std::move(m_out);
    }

private:
    void reset()
    {
        m_tvgId.clear();
        m_catchup = {};
        m_type = Live;
        m_logo.clear();
        m_group = &m_defaultGroup;
        m_name.clear();
        m_headers.clear();
    }

    void line(const Ch *b, const Ch *e)
    {
        if (unit(*b) == '#') {
            if (STARTS(b, e, "#EXTM3U")) {
                if (m_hints)
                    m_hints->guideUrls += guide_rules::guideUrlsOf(toQString(b, e));
                playlistHeaders(b, e);
                return;
            }
            if (STARTS(b, e, "#EXTINF:")) {
                extinf(b, e);
                return;
            }
            if (STARTS(b, e, "#EXTGRP:")) {
                const Ch *gb = b + 8;
                const Ch *ge = e;
                trim(gb, ge);
                m_group = gb < ge ? &intern(gb, ge) : &m_defaultGroup;
                m_type = detect(*m_group, m_name);
                return;
            }
            // The rarer tags, tested only on comment lines that are none of the above.
            if (STARTS(b, e, "#EXTVLCOPT:"))
                vlcOption(b + 11, e);
            else if (STARTS(b, e, "#EXTHTTP:"))
                addHeaders(stream_headers::fromJson(toQString(b + 9, e).toUtf8()));
            return; // every other comment
        }
        if (STARTS(b, e, "http") || STARTS(b, e, "rtsp") || STARTS(b, e, "rtmp") || STARTS(b, e, "mms")
            || STARTS(b, e, "udp") || STARTS(b, e, "rtp"))
            entry(b, e);
    }

    void extinf(const Ch *b, const Ch *e)
    {
        static constexpr AttrName names[] = {{"tvg-name", 8}, {"group-title", 11}, {"tvg-logo", 8}, {"logo", 4}, {"tvg-id", 6}, {"cuid", 4}, {"http-user-agent", 15}, {"user-agent", 10}, {"http-referrer", 13}, {"http-referer", 12}};
        Slice<Ch> a[10];
        findAttributes(b, e, names, 10, a);
        // "user-agent" also matches the end of "http-user-agent": the longer name first.
        if (a[6].present || a[7].present)
            m_headers.append({QStringLiteral("User-Agent"), valueText(a[6].present ? a[6].b : a[7].b, a[6].present ? a[6].e : a[7].e)});
        if (a[8].present || a[9].present)
            m_headers.append({QStringLiteral("Referer"), valueText(a[8].present ? a[8].b : a[9].b, a[8].present ? a[8].e : a[9].e)});

        if (a[0].present) {
            m_name = valueText(a[0].b, a[0].e);
        } else {
            const Ch *comma = e;
            for (const Ch *q = e; q > b; --q) {
                if (unit(q[-1]) == ',') {
                    comma = q - 1;
                    break;
                }
            }
            if (comma == e || comma == e - 1) {
                m_name = QStringLiteral("Unknown");
            } else {
                const Ch *nb = comma + 1;
                const Ch *ne = e;
                trim(nb, ne);
                m_name = valueText(nb, ne);
            }
        }
        m_group = a[1].present ? &intern(a[1].b, a[1].e) : &m_defaultGroup;
        const Slice<Ch> &logo = a[2].present ? a[2] : a[3];
        m_logo = logo.present ? valueText(logo.b, logo.e) : QString();
        const Slice<Ch> &id = a[4].present ? a[4] : a[5];
        m_tvgId.assign(id.b, id.e);
        m_type = detect(*m_group, m_name);
        if (m_hints && m_type == Live) {
            // Only live entries can be played back from an archive; movies skip the second pass.
            static constexpr AttrName catchup[] = {{"catchup", 7}, {"catchup-source", 14}, {"catchup-days", 12}, {"timeshift", 9}, {"tvg-chno", 8}};
            Slice<Ch> c[5];
            findAttributes(b, e, catchup, 5, c);
            const auto text = [](const Slice<Ch> &v) { return v.present ? valueText(v.b, v.e) : QString(); };
            m_catchup.catchupMode = text(c[0]);
            m_catchup.catchupSource = text(c[1]);
            m_catchup.archiveDays = guide_rules::m3uArchiveDays(m_catchup.catchupMode, m_catchup.catchupSource,
                                                                c[2].present ? text(c[2]) : text(c[3]));
            bool numbered = false;
            const int number = text(c[4]).trimmed().toInt(&numbered);
            m_catchup.number = numbered && number > 0 && number <= 999999 ? number : 0;
        }
    }

    // A playlist-wide user agent (and referrer) on the #EXTM3U line, for entries that name none.
    void playlistHeaders(const Ch *b, const Ch *e)
    {
        static constexpr AttrName names[] = {{"http-user-agent", 15}, {"user-agent", 10}, {"http-referrer", 13}, {"http-referer", 12}};
        Slice<Ch> a[4];
        findAttributes(b, e, names, 4, a);
        const Slice<Ch> &agent = a[0].present ? a[0] : a[1];
        const Slice<Ch> &referrer = a[2].present ? a[2] : a[3];
        stream_headers::Fields fields;
        if (agent.present)
            fields.append({QStringLiteral("User-Agent"), valueText(agent.b, agent.e)});
        if (referrer.present)
            fields.append({QStringLiteral("Referer"), valueText(referrer.b, referrer.e)});
        if (!fields.isEmpty())
            m_playlistHeaders = stream_headers::encode(stream_headers::decode(m_playlistHeaders) + fields);
    }

    // #EXTVLCOPT:http-user-agent=... (also http-referrer, http-origin, http-cookie); the player's
    // other options are not headers and are left alone.
    void vlcOption(const Ch *b, const Ch *e)
    {
        const Ch *eq = findChar(b, e, '=');
        if (eq >= e)
            return;
        const Ch *kb = b;
        const Ch *ke = eq;
        trim(kb, ke);
        if (!STARTS(kb, ke, "http-"))
            return;
        const QString name = stream_headers::fieldName(toQString(kb, ke));
        if (name == QLatin1String("User-Agent") || name == QLatin1String("Referer") || name == QLatin1String("Origin")
            || name == QLatin1String("Cookie"))
            m_headers.append({name, valueText(eq + 1, e)});
    }

    void addHeaders(const stream_headers::Fields &fields) { m_headers += fields; }

    void entry(const Ch *b, const Ch *e)
    {
        ++m_counter;
        // The pipe form: "address|User-Agent=...&Referer=...", the address being the part before.
        if (const Ch *pipe = findChar(b, e, '|'); pipe < e && findChar(pipe, e, '=') < e) {
            addHeaders(stream_headers::fromPipe(toQString(pipe + 1, e)));
            e = pipe;
            trim(b, e);
        }
        StreamModel &s = m_out.emplaceBack();
        m_id.assign(4, Ch('_'));
        m_id[0] = Ch('m'), m_id[1] = Ch('3'), m_id[2] = Ch('u');
        if (m_tvgId.empty()) {
            const std::string n = std::to_string(m_counter);
            m_id.append(n.begin(), n.end());
        } else {
            m_id.append(m_tvgId);
        }
        s.id = toQString(m_id.data(), m_id.data() + m_id.size());
        s.name = m_name.isEmpty() ? QStringLiteral("Channel ") + QString::number(m_counter) : std::move(m_name);
        s.url = toQString(b, e);
        s.streamType = kTypes[m_type];
        s.categoryName = m_group->name;
        s.iconUrl = std::move(m_logo);
        s.isSeries = m_type == Series;
        if (!m_headers.isEmpty())
            s.httpHeaders = stream_headers::encode(m_headers);
        if (!m_playlistHeaders.isEmpty())
            s.httpHeaders = s.httpHeaders.isEmpty() ? m_playlistHeaders : withPlaylistHeaders(s.httpHeaders);
        if (m_hints && m_type == Live) {
            GuideChannel &c = m_hints->channels.emplaceBack(std::move(m_catchup));
            c.streamId = s.id;
            // Read as values are, so a stray U+FEFF in front goes on both paths alike.
            c.epgId = valueText(m_tvgId.data(), m_tvgId.data() + m_tvgId.size()).trimmed();
            c.name = s.name;
            c.url = s.url;
        }
        reset();
    }

    // The entry's own fields win over the playlist's.
    QString withPlaylistHeaders(const QString &own) const
    {
        return stream_headers::encode(stream_headers::decode(m_playlistHeaders) + stream_headers::decode(own));
    }

    // Groups repeat across thousands of entries: one shared string (and one analysis) each.
    const GroupInfo &intern(const Ch *b, const Ch *e)
    {
        const qsizetype n = e - b;
        if (m_last && qsizetype(m_lastKey->size()) == n && std::equal(b, e, m_lastKey->data()))
            return *m_last;
        auto it = m_groups.find(std::basic_string<Ch>(b, e));
        if (it == m_groups.end())
            it = m_groups.emplace(std::basic_string<Ch>(b, e), analyseGroup(valueText(b, e))).first;
        m_lastKey = &it->first;
        m_last = &it->second;
        return *m_last;
    }

    M3uGuideHints *m_hints;
    GuideChannel m_catchup;
    StreamList m_out;
    qint64 m_counter = 0;
    std::basic_string<Ch> m_tvgId;
    std::basic_string<Ch> m_id;
    Type m_type = Live;
    QString m_logo;
    QString m_name;
    stream_headers::Fields m_headers; // the pending entry's, in line order (a later one wins)
    QString m_playlistHeaders;        // from the #EXTM3U line
    const GroupInfo *m_group = nullptr;
    GroupInfo m_defaultGroup;
    std::unordered_map<std::basic_string<Ch>, GroupInfo> m_groups;
    const std::basic_string<Ch> *m_lastKey = nullptr;
    const GroupInfo *m_last = nullptr;
};

bool namesUtf8(QByteArrayView charset)
{
    const auto encoding = QStringConverter::encodingForName(charset.toByteArray().constData());
    return encoding && *encoding == QStringConverter::Utf8;
}

} // namespace

// ---- M3uService --------------------------------------------------------------------------------

M3uService::M3uService(HttpClient *http)
    : M3uService(http, Options())
{
}

M3uService::M3uService(HttpClient *http, Options options)
    : m_http(http ? http : HttpClient::shared()),
      m_options(options)
{
}

StreamList M3uService::parseContent(const QString &content, M3uGuideHints *hints)
{
    return Parser<char16_t>(hints).run(reinterpret_cast<const char16_t *>(content.utf16()), content.size());
}

StreamList M3uService::parseBytes(const QByteArray &body, QByteArrayView declaredCharset, M3uGuideHints *hints)
{
    const bool declared = !declaredCharset.isEmpty() && QStringDecoder(declaredCharset.toByteArray().constData()).isValid();
    if (!declared || namesUtf8(declaredCharset)) {
        if (isValidUtf8(body))
            return Parser<char>(hints).run(body.constData(), body.size());
    }
    return parseContent(decodeBody(body, declaredCharset), hints);
}

QString M3uService::_detectStreamType(const QString &group, const QString &name)
{
    return kTypes[detect(analyseGroup(group), name)];
}

std::optional<QString> M3uService::_extractAttribute(QStringView line, QStringView name)
{
    const QByteArray lower = name.toString().toLower().toLatin1();
    const AttrName attr{lower.constData(), lower.size()};
    Slice<char16_t> found;
    const auto *b = reinterpret_cast<const char16_t *>(line.utf16());
    findAttributes(b, b + line.size(), &attr, 1, &found);
    if (!found.present)
        return std::nullopt;
    return valueText(found.b, found.e);
}

QCoro::Task<StreamList> M3uService::parseFromUrl(QString link, ListOptions list)
{
    // Copied before any wait: the service may be gone when the answer comes (the sink guards its
    // own receiver).
    const GuideHintsSink sink = m_guideHints;
    HttpClient *const http = m_http;
    const Options options = m_options;
    try {
        const QUrl url(link);
        if (!url.isValid() || url.isRelative())
            co_return StreamList{};
        const QString agent = stream_headers::fieldValue(list.userAgent);
        const HttpHeaders headers{{"User-Agent", agent.isEmpty() ? QByteArray("okhttp/4.9.0") : agent.toUtf8()},
                                  {"Accept", "*/*"},
                                  {"Connection", "keep-alive"}};
        auto first = http->get(url, headers, options.timeout, options.redirects);
        HttpResponse response = co_await first;

        if (response.error.isEmpty() && (response.status == 301 || response.status == 302)
            && response.hasHeader("location")) {
            const QUrl target = url.resolved(QUrl(QString::fromUtf8(response.header("location"))));
            auto second = http->get(target, {}, options.redirectTimeout);
            response = co_await second;
        }
        if (!response.is(200))
            co_return StreamList{};
        QByteArray charset = response.charset;
        if (!list.encoding.isEmpty() && QStringDecoder(list.encoding.toUtf8().constData()).isValid())
            charset = list.encoding.toUtf8();

        // Decoding and parsing a catalogue-sized body stays off the UI thread.
        if (!sink) {
            auto future = QtConcurrent::run([body = std::move(response.body), charset] {
                return parseBytes(body, charset);
            });
            co_return co_await future;
        }
        auto future = QtConcurrent::run([body = std::move(response.body), charset] {
            auto hints = std::make_shared<M3uGuideHints>();
            StreamList streams = parseBytes(body, charset, hints.get());
            return std::make_pair(std::move(streams), hints);
        });
        auto [streams, hints] = co_await future;
        sink(link, std::move(*hints));
        co_return std::move(streams);
    } catch (...) {
        qCWarning(lcM3u) << "playlist download failed:" << logging::currentError();
        co_return StreamList{};
    }
}
