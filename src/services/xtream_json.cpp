// One file for the panel's JSON: the streaming reader, the key tables of each entry kind and the
// conversions share the hot loop that a 100,000-entry list runs through; apart, they would be
// read together anyway.

#include "xtream_json.h"
#include "xtream_portions.h"

#include "catalogue_ids.h"
#include "memory_advice.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xtream {

QString kindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Live:
        return QStringLiteral("live");
    case EntryKind::Movie:
        return QStringLiteral("movie");
    case EntryKind::Series:
        return QStringLiteral("series");
    }
    return {};
}

std::optional<EntryKind> kindFromName(QStringView name)
{
    if (name == u"live")
        return EntryKind::Live;
    if (name == u"movie")
        return EntryKind::Movie;
    if (name == u"series")
        return EntryKind::Series;
    return std::nullopt;
}

QString categoriesAction(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Live:
        return QStringLiteral("get_live_categories");
    case EntryKind::Movie:
        return QStringLiteral("get_vod_categories");
    case EntryKind::Series:
        return QStringLiteral("get_series_categories");
    }
    return {};
}

QString streamsAction(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Live:
        return QStringLiteral("get_live_streams");
    case EntryKind::Movie:
        return QStringLiteral("get_vod_streams");
    case EntryKind::Series:
        return QStringLiteral("get_series");
    }
    return {};
}

QString fallbackCategory()
{
    return QStringLiteral("عام / General");
}

// ---------------------------------------------------------------------------------------------
// URLs

namespace {

bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool isUnreservedByte(char c)
{
    return isUnreserved(char16_t(static_cast<unsigned char>(c)));
}

} // namespace

Account::Account(const QString &host, const QString &username, const QString &password)
    : m_host(host.trimmed()),
      m_username(username),
      m_password(password),
      m_encodedUser(encode(username)),
      m_encodedPassword(encode(password))
{
    while (m_host.endsWith(u'/'))
        m_host.chop(1);
}

QString Account::encode(const QString &value)
{
    for (QChar c : value) {
        if (!isUnreserved(c.unicode()))
            return QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return value;
}

QString Account::baseUrl() const
{
    return m_host + QLatin1StringView("/player_api.php?username=") + m_encodedUser
           + QLatin1StringView("&password=") + m_encodedPassword;
}

QString Account::xmltvUrl() const
{
    return m_host + QLatin1StringView("/xmltv.php?username=") + m_encodedUser + QLatin1StringView("&password=")
           + m_encodedPassword;
}

QString Account::shortEpgUrl(const QString &streamId, int limit) const
{
    return baseUrl() + QLatin1StringView("&action=get_short_epg&stream_id=") + encode(streamId)
           + QLatin1StringView("&limit=") + QString::number(limit);
}

QString Account::timeshiftUrl(const QString &streamId, const QString &start, int minutes) const
{
    return m_host + QLatin1StringView("/timeshift/") + m_encodedUser + u'/' + m_encodedPassword + u'/'
           + QString::number(minutes) + u'/' + start + u'/' + encode(streamId) + QLatin1StringView(".ts");
}

QString Account::actionUrl(const QString &action) const
{
    return baseUrl() + QLatin1StringView("&action=") + encode(action);
}

QString Account::seriesInfoUrl(const QString &seriesId) const
{
    return baseUrl() + QLatin1StringView("&action=get_series_info&series_id=")
           + encode(bareXtreamId(seriesId));
}

QString Account::m3uUrl() const
{
    return m_host + QLatin1StringView("/get.php?username=") + m_encodedUser
           + QLatin1StringView("&password=") + m_encodedPassword
           + QLatin1StringView("&type=m3u_plus&output=ts");
}

QString Account::playbackPrefix(QStringView kind) const
{
    QString prefix;
    prefix.reserve(m_host.size() + kind.size() + m_encodedUser.size() + m_encodedPassword.size() + 4);
    prefix.append(m_host).append(u'/').append(kind).append(u'/').append(m_encodedUser);
    prefix.append(u'/').append(m_encodedPassword).append(u'/');
    return prefix;
}

QString Account::liveUrl(const QString &streamId) const
{
    return playbackPrefix(u"live") + encode(streamId) + QLatin1StringView(".ts");
}

QString Account::movieUrl(const QString &streamId, const QString &extension) const
{
    return playbackPrefix(u"movie") + encode(streamId) + u'.'
           + (extension.isEmpty() ? QStringLiteral("mp4") : encode(extension));
}

// ---------------------------------------------------------------------------------------------
// Category map

void CategoryMap::insert(const QString &id, const QString &name)
{
    const auto it = m_index.constFind(id);
    if (it != m_index.cend()) {
        m_pairs[*it].second = name;
        return;
    }
    m_index.insert(id, m_pairs.size());
    m_pairs.append({id, name});
}

std::optional<QString> CategoryMap::name(const QString &id) const
{
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return std::nullopt;
    return m_pairs[*it].second;
}

QStringList CategoryMap::ids() const
{
    QStringList out;
    out.reserve(m_pairs.size());
    for (const Pair &p : m_pairs)
        out.append(p.first);
    return out;
}

QStringList CategoryMap::names() const
{
    QStringList out;
    out.reserve(m_pairs.size());
    for (const Pair &p : m_pairs)
        out.append(p.second);
    return out;
}

QVariantMap CategoryMap::toVariantMap() const
{
    QVariantMap out;
    for (const Pair &p : m_pairs)
        out.insert(p.first, p.second);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Decoding

namespace {

namespace od = simdjson::ondemand;

// One member's value as far as the conversion cares. Text views point into the input or the
// parser's string buffer and stay valid until the document is dropped. `escaped` text is still
// the raw JSON between the quotes (see readSlot).
struct Slot {
    enum Kind : unsigned char { Absent,
                                Null,
                                Text,
                                Number,
                                Other };
    Kind kind = Absent;
    bool escaped = false;
    std::string_view text;

    bool isMissing() const { return kind == Absent || kind == Null; }
};

std::string_view numberToken(std::string_view raw)
{
    size_t n = 0;
    while (n < raw.size()) {
        const char c = raw[n];
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            break;
        ++n;
    }
    return raw.substr(0, n);
}

// keepRaw: a string with escapes is left as raw JSON for the caller to decode (straight to
// UTF-16, see JsonText) rather than unescaped into the parser's buffer.
Slot readSlot(od::value value, bool keepRaw = false)
{
    od::json_type type;
    if (value.type().get(type))
        return {Slot::Other, false, {}};
    switch (type) {
    case od::json_type::string: {
        // Most strings hold no escape: take them straight from the input instead of having the
        // parser copy them (less memory touched on lists of tens of megabytes).
        std::string_view token = value.raw_json_token();
        while (token.size() > 1 && token.back() != '"')
            token.remove_suffix(1);
        if (token.size() >= 2) {
            const std::string_view inner = token.substr(1, token.size() - 2);
            if (std::memchr(inner.data(), '\\', inner.size()) == nullptr)
                return {Slot::Text, false, inner};
            if (keepRaw)
                return {Slot::Text, true, inner};
        }
        std::string_view s;
        if (value.get_string().get(s))
            return {Slot::Other, false, {}};
        return {Slot::Text, false, s};
    }
    case od::json_type::number: {
        const std::string_view token = numberToken(value.raw_json_token());
        if (token.empty())
            return {Slot::Other, false, {}};
        return {Slot::Number, false, token};
    }
    case od::json_type::null: {
        bool isNull = false;
        if (value.is_null().get(isNull) || !isNull)
            return {Slot::Other, false, {}};
        return {Slot::Null, false, {}};
    }
    default:
        return {Slot::Other, false, {}};
    }
}

bool isPlainInteger(std::string_view t)
{
    size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
    }
    return true;
}

// A JSON number as text: whole numbers as written, others in their shortest form (7.20 -> "7.2").
std::optional<QString> numberText(std::string_view t)
{
    if (isPlainInteger(t))
        return QString::fromLatin1(t.data(), qsizetype(t.size()));
    double d = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool startsWithBom(const char *data, size_t length)
{
    return length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
}

// Inside a JSON string U+FEFF is text, kept as the escaped form "\ufeff" keeps it; only
// QString::fromUtf8 would drop a leading one as a byte-order mark.
QString utf8(std::string_view s)
{
    qsizetype marks = 0;
    while (startsWithBom(s.data(), s.size())) {
        s.remove_prefix(3);
        ++marks;
    }
    QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    if (marks > 0)
        text.prepend(QString(marks, QChar::ByteOrderMark));
    return text;
}

// Every byte-order mark at the start of a body, as the M3U reading drops them.
QByteArrayView withoutBoms(QByteArrayView body)
{
    while (startsWithBom(body.data(), size_t(body.size())))
        body = body.sliced(3);
    return body;
}

// Some panels write raw control characters (tabs, line breaks, 0x01) into titles, which JSON
// forbids; the strict parser then rejects the whole list. Written as \u00XX escapes they read as
// the characters they are. Nullopt when no string holds one.
std::optional<QByteArray> escapeControlsInStrings(QByteArrayView body)
{
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    bool inString = false;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = false;
        } else if (c < 0x20) {
            if (out.isEmpty())
                out.reserve(body.size() + 64);
            out.append(body.sliced(copied, i - copied));
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, sizeof escape);
            copied = i + 1;
        }
    }
    if (copied == 0)
        return std::nullopt;
    out.append(body.sliced(copied));
    return out;
}

// Member names are matched on their raw bytes: the ones we read are plain ASCII, and a name
// written with escapes simply matches nothing.
std::string_view keyView(od::raw_json_string key)
{
    const char *p = key.raw();
    size_t n = 0;
    while (n < 24 && p[n] != '"')
        ++n;
    return std::string_view(p, n);
}

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextTable = std::unordered_map<std::string, QString, TransparentHash, std::equal_to<>>;

// Values that repeat across a list (ratings) share one string instead of one each.
class TextCache {
public:
    // number: `s` is a JSON number token, kept as written when it is a valid number.
    QString get(std::string_view s, bool number = false)
    {
        if (s.size() > 12)
            return convert(s, number);
        const auto it = m_table.find(s);
        if (it != m_table.end())
            return it->second;
        QString text = convert(s, number);
        if (m_table.size() < 4096)
            m_table.emplace(std::string(s), text);
        return text;
    }

private:
    static QString convert(std::string_view s, bool number)
    {
        if (!number)
            return utf8(s);
        // A valid number keeps the text the source wrote: 6.0 stays "6.0", not "6".
        return numberText(s) ? QString::fromLatin1(s.data(), qsizetype(s.size())) : QString();
    }

    TextTable m_table;
};

// Fresh memory is costly to touch on the machines we run on (each 4 KB page is a trap); the big
// allocations of a decode ask for transparent huge pages, which cut that cost many times over.
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
using platform::adviseHugePages;
using platform::writableMappings;

// A capacity of at least `count` objects whose Qt block (16-byte header) is just under a whole
// number of huge pages, so that malloc maps exactly that many and the kernel aligns the mapping
// for them. Small blocks are left as asked.
qsizetype hugeCapacity(qsizetype count, size_t objectSize)
{
    constexpr size_t overhead = 16 + 64; // Qt's header, malloc's header and rounding
    const size_t bytes = size_t(count) * objectSize + overhead;
    if (bytes < (size_t(4) << 20))
        return count;
    const size_t pages = (bytes + kHugePage - 1) / kHugePage;
    return qsizetype((pages * kHugePage - overhead) / objectSize);
}

// Sizes the parser for `length` bytes of input. The parser's structural index is its largest
// piece of fresh memory (four bytes per structural character, a quarter of a typical list's
// size); the mappings that sizing created get the same huge-page advice as our own blocks.
simdjson::error_code allocateParser(simdjson::ondemand::parser &parser, size_t length)
{
    if (length < (size_t(8) << 20))
        return parser.allocate(length);
    const auto before = writableMappings();
    const simdjson::error_code error = parser.allocate(length);
    if (!error && !before.empty()) {
        for (const auto &range : writableMappings()) {
            if (range.second - range.first >= (size_t(4) << 20)
                && std::find(before.begin(), before.end(), range) == before.end())
                adviseHugePages(reinterpret_cast<const void *>(range.first), range.second - range.first);
        }
    }
    return error;
}

// The strings of one decoded list, written straight as UTF-16 into a few large blocks instead of
// one allocation each. Every QString points into its block and holds a reference on it, so a
// block lives while any of its strings does; a string that is changed later detaches as usual.
// Each string is followed by a terminating zero, as QString::utf16() expects.
class TextArena {
public:
    explicit TextArena(qsizetype expectedUnits)
        : m_nextBlock(std::clamp<qsizetype>(expectedUnits, 4096, kMaxBlock)) {}

    // Room for `units` UTF-16 code units; write them from begin() and then call take().
    char16_t *begin(qsizetype units)
    {
        if (m_limit - m_cursor < units + 1)
            newBlock(units + 1);
        return m_cursor;
    }

    QString take(char16_t *end)
    {
        const qsizetype size = end - m_cursor;
        if (size == 0)
            return QString(0, Qt::Uninitialized); // "" given is empty text, not a null string
        *end = u'\0';
        m_block.data_ptr().d_ptr()->ref();
        QString out(QString::DataPointer(m_block.data_ptr().d_ptr(), m_cursor, size));
        m_cursor = end + 1;
        return out;
    }

    QString copy(QStringView text)
    {
        char16_t *p = begin(text.size());
        std::memcpy(p, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        return take(p + text.size());
    }

private:
    static constexpr qsizetype kMaxBlock = ((qsizetype(8) << 20) - 80) / 2; // UTF-16 units: 8 MB

    void newBlock(qsizetype atLeast)
    {
        const qsizetype units = hugeCapacity(std::max(atLeast, m_nextBlock), sizeof(char16_t));
        m_nextBlock = kMaxBlock;
        auto [header, data] = QTypedArrayData<char16_t>::allocate(units);
        Q_CHECK_PTR(header);
        m_block = QString(QString::DataPointer(header, data, 0));
        adviseHugePages(data, size_t(units) * sizeof(char16_t));
        m_cursor = data;
        m_limit = data + units;
    }

    QString m_block; // holds one reference on the current block
    char16_t *m_cursor = nullptr;
    char16_t *m_limit = nullptr;
    qsizetype m_nextBlock;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int hex4(const char *p)
{
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        v = v << 4 | d;
    }
    return v;
}

// The characters between a JSON string's quotes, as UTF-16 written to `out` (room for at least
// raw.size() units: never more units than bytes). The input has passed the parser's UTF-8 check;
// nullptr for what the parser's own string reading rejects (unknown escapes, lone surrogates)
// and, defensively, for malformed UTF-8.
char16_t *jsonToUtf16(std::string_view raw, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    const auto *const end = p + raw.size();
    while (p < end) {
        // Plain ASCII without escapes, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t backslash = w ^ 0x5C5C5C5C5C5C5C5CULL;
            const uint64_t hasBackslash = (backslash - 0x0101010101010101ULL) & ~backslash & 0x8080808080808080ULL;
            if ((w & 0x8080808080808080ULL) | hasBackslash)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = char16_t(p[i]);
            out += 8;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80 && c != '\\') {
            *out++ = c;
            ++p;
        } else if (c == '\\') {
            if (end - p < 2)
                return nullptr;
            const char e = char(p[1]);
            p += 2;
            switch (e) {
            case '"': *out++ = u'"'; break;
            case '\\': *out++ = u'\\'; break;
            case '/': *out++ = u'/'; break;
            case 'b': *out++ = u'\b'; break;
            case 'f': *out++ = u'\f'; break;
            case 'n': *out++ = u'\n'; break;
            case 'r': *out++ = u'\r'; break;
            case 't': *out++ = u'\t'; break;
            case 'u': {
                if (end - p < 4)
                    return nullptr;
                const int unit = hex4(reinterpret_cast<const char *>(p));
                if (unit < 0)
                    return nullptr;
                p += 4;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return nullptr;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return nullptr;
                    const int low = hex4(reinterpret_cast<const char *>(p + 2));
                    if (low < 0xDC00 || low > 0xDFFF)
                        return nullptr;
                    p += 6;
                    *out++ = char16_t(unit);
                    *out++ = char16_t(low);
                } else {
                    *out++ = char16_t(unit);
                }
                break;
            }
            default:
                return nullptr;
            }
        } else {
            char32_t cp;
            int n;
            if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F;
                n = 1;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F;
                n = 2;
            } else if ((c & 0xF8) == 0xF0) {
                cp = c & 0x07;
                n = 3;
            } else {
                return nullptr;
            }
            if (end - p <= n)
                return nullptr;
            for (int i = 1; i <= n; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return nullptr;
                cp = cp << 6 | (p[i] & 0x3F);
            }
            p += n + 1;
            if (cp >= 0x10000) {
                if (cp > 0x10FFFF)
                    return nullptr;
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
            } else {
                *out++ = char16_t(cp);
            }
        }
    }
    return out;
}

enum class Walk { Complete,
                  Broken,
                  NotArray };

// Length of the part of an array body that ends with its last complete element (0 when none),
// used to keep what a cut-off answer did deliver.
qsizetype completePrefix(const QByteArray &body)
{
    const char *d = body.constData();
    const qsizetype n = body.size();
    qsizetype i = 0;
    while (i < n && (d[i] == ' ' || d[i] == '\n' || d[i] == '\r' || d[i] == '\t'))
        ++i;
    if (i >= n || d[i] != '[')
        return 0;
    int depth = 0;
    bool inString = false;
    qsizetype last = 0;
    for (; i < n; ++i) {
        const char c = d[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            if (depth == 1)
                last = i + 1;
            else if (depth <= 0)
                return 0;
            break;
        case ',':
            if (depth == 1)
                last = i;
            break;
        default:
            break;
        }
    }
    return last;
}

// Walks a top-level JSON array, handing each element to `onElement` (which returns false when
// the document turned out to be broken). Bad UTF-8 is replaced and the walk retried; a body cut
// off inside the array is walked up to its last complete element.
template <typename OnElement, typename OnCount>
Walk walkArray(QByteArray body, const char *external, size_t externalLength,
               size_t externalCapacity, OnElement &&onElement, OnCount &&onCount)
{
    bool repaired = false;
    bool escaped = false;
    bool cutOff = false;
    for (;;) {
        const char *data = external;
        size_t length = externalLength;
        size_t capacity = externalCapacity;
        if (!external) {
            if (body.capacity() - body.size() < qsizetype(simdjson::SIMDJSON_PADDING))
                body.reserve(body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
            data = body.constData();
            length = size_t(body.size());
            capacity = size_t(body.capacity());
        }
        while (startsWithBom(data, length)) {
            data += 3;
            length -= 3;
            capacity -= 3;
        }

        od::parser parser;
        od::document doc;
        od::array array;
        auto error = allocateParser(parser, length);
        if (!error)
            error = parser.iterate(data, length, capacity).get(doc);
        if (!error)
            error = doc.get_array().get(array);
        if (error == simdjson::UTF8_ERROR && !repaired) {
            repaired = true;
            body = QString::fromUtf8(external ? external : body.constData(),
                                     external ? qsizetype(externalLength) : body.size())
                       .toUtf8();
            external = nullptr;
            continue;
        }
        // Only a list the strict parse refused pays for the copy.
        if (error == simdjson::UNESCAPED_CHARS && !escaped) {
            escaped = true;
            if (std::optional<QByteArray> fixed = escapeControlsInStrings(QByteArrayView(data, qsizetype(length)))) {
                body = std::move(*fixed);
                external = nullptr;
                continue;
            }
        }
        if (error == simdjson::INCORRECT_TYPE || error == simdjson::CAPACITY
            || error == simdjson::MEMALLOC)
            return Walk::NotArray;
        if (error) {
            if (cutOff)
                return Walk::NotArray;
            cutOff = true;
            if (external) {
                body = QByteArray(external, qsizetype(externalLength));
                external = nullptr;
            }
            const qsizetype keep = completePrefix(body);
            if (keep == 0)
                return Walk::NotArray;
            body.truncate(keep);
            body.append(']');
            continue;
        }

        size_t count = 0;
        if (!array.count_elements().get(count))
            onCount(count, length);
        for (auto element : array) {
            od::value value;
            // get() is rvalue-qualified: the move picks the overload, it copies nothing.
            if (std::move(element).get(value)) // NOLINT(performance-move-const-arg)
                return Walk::Broken;
            if (!onElement(value))
                return Walk::Broken;
        }
        return cutOff ? Walk::Broken : Walk::Complete;
    }
}

class EntryBuilder {
public:
    EntryBuilder(EntryKind kind, const CategoryMap &categories, const Account &account, Keys keys)
        : m_kind(kind),
          m_keys(keys),
          m_type(kindName(kind)),
          m_fallback(fallbackCategory()),
          m_unknown(QStringLiteral("Unknown"))
    {
        for (const auto &[id, name] : categories.pairs())
            m_categories.insert_or_assign(id.toStdString(), name);
        if (kind == EntryKind::Live)
            m_prefix = account.playbackPrefix(u"live");
        else if (kind == EntryKind::Movie)
            m_prefix = account.playbackPrefix(u"movie");
    }

    // Sizes the output and the text blocks once the element count and input size are known.
    void prepare(StreamDecode &out, size_t count, size_t inputBytes)
    {
        out.entries.reserve(hugeCapacity(qsizetype(count), sizeof(StreamModel)));
        adviseHugePages(out.entries.constData(), size_t(out.entries.capacity()) * sizeof(StreamModel));
        m_arena.emplace(qsizetype(inputBytes / 2 + count * size_t(m_prefix.size() + 16)));
    }

    // Fresh text blocks for one window of a list decoded in portions: a window's strings then
    // share blocks only with each other, which go once its portions are stored.
    void startWindow(size_t count, size_t inputBytes)
    {
        m_arena.emplace(qsizetype(inputBytes / 2 + count * size_t(m_prefix.size() + 16)));
    }

    // false: the document is broken and the walk must stop (the broken element counts as
    // skipped, so every element seen is an entry or skipped).
    bool add(od::value element, StreamDecode &out)
    {
        ++out.elements;
        od::object object;
        const auto typeError = element.get_object().get(object);
        if (typeError == simdjson::INCORRECT_TYPE) {
            ++out.skipped;
            return true;
        }
        if (typeError) {
            ++out.skipped;
            return false;
        }

        Slot streamId, seriesId, name, icon, cover, rating, category, extension;
        for (auto member : object) {
            od::field field;
            if (std::move(member).get(field)) {
                ++out.skipped;
                return false;
            }
            Slot *target = slotFor(keyView(field.key()), streamId, seriesId, name, icon, cover,
                                   rating, category, extension);
            if (target)
                *target = readSlot(field.value(), target == &name || target == &icon || target == &cover);
        }

        if (!m_arena)
            m_arena.emplace(4096);
        StreamModel &entry = out.entries.emplace_back();
        if (!convert(entry, streamId, seriesId, name, icon, cover, rating, category, extension)) {
            out.entries.removeLast();
            ++out.skipped;
            return true;
        }
        return true;
    }

private:
    static Slot *slotFor(std::string_view key, Slot &streamId, Slot &seriesId, Slot &name,
                         Slot &icon, Slot &cover, Slot &rating, Slot &category, Slot &extension)
    {
        switch (key.size()) {
        case 4:
            return key == "name" ? &name : nullptr;
        case 5:
            return key == "cover" ? &cover : nullptr;
        case 6:
            return key == "rating" ? &rating : nullptr;
        case 9:
            if (key == "stream_id")
                return &streamId;
            return key == "series_id" ? &seriesId : nullptr;
        case 11:
            if (key == "stream_icon")
                return &icon;
            return key == "category_id" ? &category : nullptr;
        case 19:
            return key == "container_extension" ? &extension : nullptr;
        default:
            return nullptr;
        }
    }

    static bool usableId(const Slot &slot)
    {
        if (slot.kind == Slot::Text)
            return !slot.text.empty();
        return slot.kind == Slot::Number && (isPlainInteger(slot.text) || numberText(slot.text));
    }

    // Text of a string slot into the arena; nullopt when its escapes are invalid.
    std::optional<QString> text(const Slot &slot)
    {
        char16_t *begin = m_arena->begin(qsizetype(slot.text.size()));
        char16_t *end = jsonToUtf16(slot.text, begin);
        if (end)
            return m_arena->take(end);
        if (slot.escaped)
            return std::nullopt;
        return utf8(slot.text); // not reached for input the parser accepted
    }

    static bool allUnreserved(std::string_view raw)
    {
        for (char c : raw) {
            if (!isUnreservedByte(c))
                return false;
        }
        return true;
    }

    static char16_t *widen(std::string_view raw, char16_t *out)
    {
        for (char c : raw)
            *out++ = char16_t(static_cast<unsigned char>(c));
        return out;
    }

    static char16_t *put(QStringView text, char16_t *out)
    {
        std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        return out + text.size();
    }

    bool convert(StreamModel &entry, const Slot &streamId, const Slot &seriesId, const Slot &name,
                 const Slot &icon, const Slot &cover, const Slot &rating, const Slot &category,
                 const Slot &extension)
    {
        const Slot &idSlot = m_keys == Keys::OwnKind
                                 ? (m_kind == EntryKind::Series ? seriesId : streamId)
                             : usableId(streamId) ? streamId
                                                  : seriesId;
        if (!usableId(idSlot))
            return false;
        // Ids are plain digits nearly always: written once into the arena, reused in the URL.
        const bool plainId = allUnreserved(idSlot.text)
                             && (idSlot.kind == Slot::Text || isPlainInteger(idSlot.text));
        QString encodedId;
        if (plainId) {
            char16_t *p = m_arena->begin(qsizetype(idSlot.text.size()));
            entry.id = m_arena->take(widen(idSlot.text, p));
        } else {
            std::optional<QString> id = idSlot.kind == Slot::Text ? std::optional<QString>(utf8(idSlot.text))
                                                                  : numberText(idSlot.text);
            if (!id)
                return false;
            entry.id = m_arena->copy(*id);
            encodedId = Account::encode(*id);
        }

        switch (name.kind) {
        case Slot::Text: {
            std::optional<QString> t = text(name);
            if (!t)
                return false;
            entry.name = std::move(*t);
            break;
        }
        case Slot::Number: {
            std::optional<QString> t = numberText(name.text);
            if (!t)
                return false;
            entry.name = m_arena->copy(*t);
            break;
        }
        case Slot::Absent:
        case Slot::Null:
            entry.name = m_unknown;
            break;
        case Slot::Other:
            return false;
        }

        if (m_kind != EntryKind::Series) {
            const QStringView idPart = plainId ? QStringView(entry.id) : QStringView(encodedId);
            QString encodedExtension;
            std::string_view extensionRaw = "mp4";
            if (m_kind == EntryKind::Live) {
                extensionRaw = "ts";
            } else if (extension.kind == Slot::Text && !extension.text.empty()) {
                extensionRaw = extension.text;
                if (!allUnreserved(extensionRaw))
                    encodedExtension = Account::encode(utf8(extensionRaw));
            }
            const qsizetype units = m_prefix.size() + idPart.size() + 1
                                    + std::max(qsizetype(extensionRaw.size()), encodedExtension.size());
            char16_t *p = put(m_prefix, m_arena->begin(units));
            p = put(idPart, p);
            *p++ = u'.';
            p = encodedExtension.isNull() ? widen(extensionRaw, p) : put(encodedExtension, p);
            entry.url = m_arena->take(p);
        }
        entry.streamType = m_type;
        entry.categoryName = categoryName(category);
        std::optional<QString> iconText;
        const bool iconKey = m_keys == Keys::Either || m_kind != EntryKind::Series;
        if (iconKey && icon.kind == Slot::Text)
            iconText = text(icon);
        if (!iconText && cover.kind == Slot::Text)
            iconText = text(cover);
        if (iconText)
            entry.iconUrl = std::move(*iconText);
        if (rating.kind == Slot::Text)
            entry.rating = m_ratings.get(rating.text);
        else if (rating.kind == Slot::Number)
            entry.rating = m_numberRatings.get(rating.text, true);
        entry.isSeries = m_kind == EntryKind::Series;
        if (entry.isSeries)
            entry.id = qualifiedSeriesId(entry.id); // series numbers overlap stream numbers
        return true;
    }

    QString categoryName(const Slot &category)
    {
        std::string_view key;
        std::string converted;
        if (category.kind == Slot::Text) {
            key = category.text;
        } else if (category.kind == Slot::Number) {
            if (isPlainInteger(category.text)) {
                key = category.text;
            } else {
                converted = numberText(category.text).value_or(QString()).toStdString();
                key = converted;
            }
        }
        const auto it = m_categories.find(key);
        return it != m_categories.end() ? it->second : m_fallback;
    }

    EntryKind m_kind;
    Keys m_keys;
    QString m_type;
    QString m_fallback;
    QString m_unknown;
    QString m_prefix;
    TextTable m_categories;
    TextCache m_ratings;
    TextCache m_numberRatings;
    std::optional<TextArena> m_arena;
};

} // namespace

CategoryMap decodeCategories(QByteArray body)
{
    CategoryMap out;
    walkArray(
        std::move(body), nullptr, 0, 0, [&out](od::value element) {
        od::object object;
        const auto typeError = element.get_object().get(object);
        if (typeError == simdjson::INCORRECT_TYPE)
            return true;
        if (typeError)
            return false;
        Slot id, name;
        for (auto member : object) {
            od::field field;
            if (std::move(member).get(field))
                return false;
            const std::string_view key = keyView(field.key());
            if (key == "category_id")
                id = readSlot(field.value());
            else if (key == "category_name")
                name = readSlot(field.value());
        }
        std::optional<QString> idText;
        if (id.kind == Slot::Text)
            idText = utf8(id.text);
        else if (id.kind == Slot::Number)
            idText = numberText(id.text);
        if (!idText)
            return true;
        QString nameText = QStringLiteral("Unknown");
        if (name.kind == Slot::Text)
            nameText = utf8(name.text);
        else if (name.kind == Slot::Number)
            nameText = numberText(name.text).value_or(nameText);
        out.insert(*idText, nameText);
        return true; }, [](size_t, size_t) {});
    return out;
}

namespace {

StreamDecode decodeStreamsFrom(QByteArray body, const char *data, size_t length, size_t readable,
                               EntryKind kind, const CategoryMap &categories, const Account &account,
                               Keys keys)
{
    StreamDecode out;
    EntryBuilder builder(kind, categories, account, keys);
    const Walk walk = walkArray(
        std::move(body), data, length, readable,
        [&](od::value element) { return builder.add(element, out); },
        [&](size_t count, size_t bytes) { builder.prepare(out, count, bytes); });
    out.complete = walk == Walk::Complete;
    if (walk == Walk::NotArray) {
        out.entries.clear();
        out.elements = 0;
        out.skipped = 0;
    }
    return out;
}

} // namespace

StreamDecode decodeStreams(QByteArray body, EntryKind kind, const CategoryMap &categories,
                           const Account &account, Keys keys)
{
    return decodeStreamsFrom(std::move(body), nullptr, 0, 0, kind, categories, account, keys);
}

StreamDecode decodeStreams(const char *data, qsizetype size, qsizetype readable, EntryKind kind,
                           const CategoryMap &categories, const Account &account, Keys keys)
{
    if (readable < size + paddingBytes())
        return decodeStreams(QByteArray(data, size), kind, categories, account, keys);
    return decodeStreamsFrom({}, data, size_t(size), size_t(readable), kind, categories, account,
                             keys);
}

namespace {

// The top-level elements of an array body, found without decoding them: windows of whole
// elements of about `windowBytes` each, and their number.
struct ArrayScan {
    struct Window {
        qsizetype from = 0; // first byte of its first element
        qsizetype to = 0;   // past its last element (a separator or the closing bracket)
    };
    std::vector<Window> windows;
    qsizetype elements = 0;
    bool isArray = false;
    bool closed = false; // the array's closing bracket was reached, every bracket matched
};

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

ArrayScan scanArray(QByteArrayView body, qsizetype windowBytes)
{
    ArrayScan scan;
    const char *d = body.data();
    const qsizetype n = body.size();
    qsizetype i = 0;
    while (i < n && isBlank(d[i]))
        ++i;
    if (i >= n || d[i] != '[')
        return scan;
    scan.isArray = true;
    ++i;
    int depth = 1;
    qsizetype windowStart = i;
    qsizetype separators = 0;
    qsizetype lastSeparator = -1;
    bool content = false; // the element under way has a byte that is not blank
    // A body that breaks off keeps the elements before its last separator.
    const auto cutShort = [&]() {
        if (lastSeparator > windowStart)
            scan.windows.push_back({windowStart, lastSeparator});
        return scan;
    };
    while (i < n) {
        const char c = d[i];
        if (c == '"') {
            content = true;
            // To the closing quote: the first one not escaped by an odd run of backslashes.
            qsizetype j = i + 1;
            for (;;) {
                const void *q = std::memchr(d + j, '"', size_t(n - j));
                if (!q)
                    return cutShort();
                const qsizetype k = static_cast<const char *>(q) - d;
                qsizetype slashes = 0;
                while (k - 1 - slashes > i && d[k - 1 - slashes] == '\\')
                    ++slashes;
                j = k + 1;
                if (slashes % 2 == 0)
                    break;
            }
            i = j;
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            content = true;
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            if (depth == 0) {
                if (c != ']')
                    return cutShort(); // a brace closing the array
                if (content || separators > 0) {
                    scan.elements = separators + 1;
                    scan.windows.push_back({windowStart, i});
                }
                scan.closed = true;
                return scan;
            }
            break;
        case ',':
            if (depth == 1) {
                ++separators;
                lastSeparator = i;
                content = false;
                scan.elements = separators;
                if (i - windowStart >= windowBytes) {
                    scan.windows.push_back({windowStart, i});
                    windowStart = i + 1;
                }
            }
            break;
        default:
            if (!isBlank(c))
                content = true;
            break;
        }
        ++i;
    }
    return cutShort();
}

// Windows of about this many bytes of JSON are decoded at a time.
constexpr qsizetype kWindowBytes = qsizetype(2) << 20;

} // namespace

PortionedDecode decodeStreamsInPortions(QByteArrayView body, EntryKind kind, const CategoryMap &categories,
                                        const Account &account, Keys keys, qsizetype portion,
                                        const TotalSink &onTotal, const PortionSink &sink,
                                        qsizetype windowBytes, const ConsumedSink &onConsumed)
{
    PortionedDecode result;
    portion = std::max<qsizetype>(1, portion);
    const qsizetype marks = body.size() - withoutBoms(body).size();
    body = body.sliced(marks);
    const ArrayScan scan = scanArray(body, windowBytes > 0 ? windowBytes : kWindowBytes);
    if (!scan.isArray) {
        if (onTotal)
            onTotal(0);
        return result;
    }
    if (onTotal)
        onTotal(scan.elements);

    EntryBuilder builder(kind, categories, account, keys);
    StreamDecode out;
    out.entries.reserve(portion);
    bool broken = !scan.closed;
    const auto handOn = [&]() {
        result.entries += out.entries.size();
        StreamList full = std::exchange(out.entries, StreamList());
        out.entries.reserve(portion);
        if (!sink(std::move(full))) {
            result.stopped = true;
            return false;
        }
        return true;
    };
    for (const ArrayScan::Window &window : scan.windows) {
        // The window's elements as an array of their own, with the padding the parser reads past
        // its end.
        const qsizetype length = window.to - window.from;
        QByteArray text;
        text.reserve(length + 2 + paddingBytes());
        text.append('[');
        text.append(body.sliced(window.from, length));
        text.append(']');
        if (onConsumed)
            onConsumed(marks + window.to);
        const Walk walk = walkArray(
            std::move(text), nullptr, 0, 0,
            [&](od::value element) {
                if (!builder.add(element, out))
                    return false;
                return out.entries.size() < portion || handOn();
            },
            [&](size_t count, size_t bytes) { builder.startWindow(count, bytes); });
        if (result.stopped)
            break;
        if (walk != Walk::Complete) {
            broken = true;
            break;
        }
    }
    if (!result.stopped && !out.entries.isEmpty())
        handOn();
    result.elements = out.elements;
    result.skipped = out.skipped;
    result.complete = !broken && !result.stopped;
    return result;
}

qsizetype paddingBytes()
{
    return qsizetype(simdjson::SIMDJSON_PADDING);
}

QFuture<StreamDecode> decodeStreamsInBackground(QByteArray body, EntryKind kind,
                                                CategoryMap categories, Account account)
{
    return QtConcurrent::run([body = std::move(body), kind, categories = std::move(categories),
                              account = std::move(account)]() mutable {
        return decodeStreams(std::move(body), kind, categories, account);
    });
}

std::optional<QJsonObject> decodeObject(const QByteArray &body)
{
    const qsizetype marks = body.size() - withoutBoms(body).size();
    QByteArray text = marks > 0 ? body.mid(marks) : body;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::IllegalUTF8String)
        doc = QJsonDocument::fromJson(QString::fromUtf8(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace xtream
