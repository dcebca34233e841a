#include "titles.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace titles {

namespace {

// Title rules use ASCII word characters and ASCII word boundaries, but Unicode white space
// (the White_Space property, the same set QChar::isSpace and QString::trimmed use). PCRE's
// own \s is ASCII-only here, so the white-space class is spelled out.
#define ZV_SPACE "\\t\\n\\x0B\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
#define ZV_WORD "A-Za-z0-9_"
#define ZV_BEFORE "(?<![" ZV_WORD "])"
#define ZV_AFTER "(?![" ZV_WORD "])"

// One set per thread: titles are normalised on workers as well as on the UI thread, and a
// pattern object is only reentrant.
struct TitlePatterns {
    QRegularExpression parenthesised{QStringLiteral("\\([^)]*\\)")};
    QRegularExpression bracketed{QStringLiteral("\\[[^\\]]*\\]")};
    QRegularExpression year{QStringLiteral(ZV_BEFORE "(?:19|20)[0-9]{2}" ZV_AFTER)};
    QRegularExpression releaseTag{QStringLiteral(
        ZV_BEFORE "(?:hd|fhd|4k|sd|cam|web|webrip|bluray|x264|x265|hevc)" ZV_AFTER)};
    QRegularExpression notKeyChar{QStringLiteral("[^" ZV_WORD ZV_SPACE "]")};
};

const TitlePatterns &titlePatterns()
{
    thread_local const TitlePatterns patterns;
    return patterns;
}

struct QualityPatterns {
    static constexpr auto opts = QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re8K{QStringLiteral("8K"), opts};
    QRegularExpression re4K{QStringLiteral("4K"), opts};
    QRegularExpression reFHD{QStringLiteral("FHD|1080"), opts};
    QRegularExpression reHD{QStringLiteral("HD|720"), opts};
    QRegularExpression reSD{QStringLiteral("SD|480"), opts};
};

#undef ZV_SPACE
#undef ZV_WORD
#undef ZV_BEFORE
#undef ZV_AFTER

// Containment in either direction, where the shorter text has at least four characters.
bool looselyContains(const QString &a, const QString &b)
{
    if (std::min(a.size(), b.size()) < 4)
        return false;
    return a.size() >= b.size() ? a.contains(b) : b.contains(a);
}

// Words of a normalised title with at least two characters.
QSet<QString> wordsOf(const QString &normalized)
{
    QSet<QString> words;
    for (const QStringView w : QStringView(normalized).split(u' ')) {
        if (w.size() >= 2)
            words.insert(w.toString());
    }
    return words;
}

// Text before the first space; a title without a space has no first word.
QStringView firstWordOf(const QString &normalized)
{
    const qsizetype space = normalized.indexOf(u' ');
    return space < 0 ? QStringView() : QStringView(normalized).left(space);
}

} // namespace

QString _normalizeTitle(const QString &title)
{
    const TitlePatterns &re = titlePatterns();
    QString t = title.toLower().trimmed();
    if (t.contains(u'('))
        t.replace(re.parenthesised, QStringLiteral(" "));
    if (t.contains(u'['))
        t.replace(re.bracketed, QStringLiteral(" "));
    if (t.contains(u"19") || t.contains(u"20"))
        t.replace(re.year, QStringLiteral(" "));
    t.replace(re.releaseTag, QStringLiteral(" "));

    // Foreign characters become spaces and white-space runs one space, trimmed: done in one
    // pass, since every space a foreign character leaves is collapsed with its neighbours.
    QString out;
    out.reserve(t.size());
    bool gap = false;
    for (const QChar c : std::as_const(t)) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                          || (u >= u'0' && u <= u'9') || u == u'_' || (u >= 0x0600 && u <= 0x06FF);
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty())
            out.append(u' ');
        gap = false;
        out.append(c);
    }
    return out;
}

double _fuzzyScore(const QString &query, const QSet<QString> &queryWords,
                   const QString &candidate)
{
    if (candidate.isEmpty())
        return 0;
    if (candidate == query)
        return 1.0;
    const QSet<QString> candidateWords = wordsOf(candidate);
    if (queryWords.isEmpty() || candidateWords.isEmpty())
        return 0;

    qsizetype shared = 0;
    for (const QString &w : queryWords) {
        if (candidateWords.contains(w))
            ++shared;
    }
    const qsizetype either = queryWords.size() + candidateWords.size() - shared;
    const double overlap = double(shared) / double(either);
    const double containment = looselyContains(query, candidate) ? 0.3 : 0;
    const QStringView first = firstWordOf(query);
    const double sameStart = first.size() >= 3 && first == firstWordOf(candidate) ? 0.15 : 0;
    return std::clamp(overlap + containment + sameStart, 0.0, 1.0);
}

QString _trendingKey(const QString &title)
{
    // Deleting before trimming: a title of Arabic words only leaves white space, which must
    // become an empty key rather than a space that every multi-word title contains.
    QString key = title.toLower();
    key.remove(titlePatterns().notKeyChar);
    return key.trimmed();
}

QString extractQuality(const QString &name)
{
    thread_local const QualityPatterns re;
    if (re.re8K.match(name).hasMatch())
        return QStringLiteral("8K");
    if (re.re4K.match(name).hasMatch())
        return QStringLiteral("4K");
    if (re.reFHD.match(name).hasMatch())
        return QStringLiteral("FHD");
    if (re.reHD.match(name).hasMatch())
        return QStringLiteral("HD");
    if (re.reSD.match(name).hasMatch())
        return QStringLiteral("SD");
    return {};
}

StreamList _matchTitles(const StreamList &local, const StreamList &tmdbItems)
{
    if (local.isEmpty() || tmdbItems.isEmpty())
        return {};

    // Normalised title -> slot; a later entry with the same title takes over the slot but keeps
    // its place in the walk order of the loose pass.
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(local.size());
    QList<QString> keys;
    QList<qsizetype> entryOf;
    keys.reserve(local.size());
    entryOf.reserve(local.size());
    for (qsizetype i = 0; i < local.size(); ++i) {
        QString title = _normalizeTitle(local[i].name);
        if (title.isEmpty())
            continue;
        const auto it = slotOf.constFind(title);
        if (it != slotOf.cend()) {
            entryOf[*it] = i;
            continue;
        }
        slotOf.insert(title, keys.size());
        keys.append(std::move(title));
        entryOf.append(i);
    }

    StreamList result;
    QSet<QString> used;
    for (const StreamModel &item : tmdbItems) {
        const QString title = _normalizeTitle(item.name);
        if (title.isEmpty() || used.contains(title))
            continue;
        if (const auto it = slotOf.constFind(title); it != slotOf.cend()) {
            result.append(local[entryOf[*it]]);
            used.insert(title);
            continue;
        }
        if (title.size() < 4)
            continue;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (looselyContains(keys[k], title)) {
                result.append(local[entryOf[k]]);
                used.insert(title);
                break;
            }
        }
    }
    return result;
}

StreamList _rankSimilar(const QString &normalizedQuery, const StreamList &candidates)
{
    if (normalizedQuery.isEmpty())
        return {};
    const QSet<QString> queryWords = wordsOf(normalizedQuery);
    struct Scored {
        qsizetype index;
        double score;
    };
    QList<Scored> kept;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString title = _normalizeTitle(candidates[i].name);
        if (title.isEmpty())
            continue;
        const double score = _fuzzyScore(normalizedQuery, queryWords, title);
        if (score > 0.25)
            kept.append({i, score});
    }
    // Equal scores keep the candidates' own order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    StreamList result;
    QSet<QString> taken;
    for (const Scored &s : kept) {
        const StreamModel &c = candidates[s.index];
        if (taken.contains(c.id))
            continue;
        taken.insert(c.id);
        result.append(c);
        if (result.size() == 8)
            break;
    }
    return result;
}

std::optional<StreamModel> _pickByTitle(const QString &normalizedTitle,
                                        const StreamList &rows)
{
    QStringList titles;
    titles.reserve(rows.size());
    for (const StreamModel &s : rows)
        titles.append(_normalizeTitle(s.name));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (titles[i] == normalizedTitle)
            return rows[i];
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!titles[i].isEmpty() && looselyContains(titles[i], normalizedTitle))
            return rows[i];
    }
    return std::nullopt;
}

StreamList _trendingPoolMatches(const StreamList &pool, const StreamList &trending)
{
    QStringList keys;
    for (const StreamModel &t : trending) {
        QString key = _trendingKey(t.name);
        if (!key.isEmpty())
            keys.append(std::move(key));
    }
    StreamList out;
    if (keys.isEmpty())
        return out;
    for (const StreamModel &s : pool) {
        const QString own = _trendingKey(s.name);
        if (own.isEmpty())
            continue;
        const bool hit = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
            return own.contains(k) || k.contains(own);
        });
        if (hit)
            out.append(s);
    }
    return out;
}

} // namespace titles
