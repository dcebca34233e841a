/*
 * Turns stream lists and a few flags into variant maps and lists that a view can show without
 * further lookups, plus two size checks that choose the layout. The functions share no state and
 * can be called in any order. `arabic` picks the language of the chips and the statistics, while
 * the section titles of the favourites are Arabic only. `stats` and `favoriteSections` sort
 * entries by their `streamType` text, so a new type has to be added in both.
 */
#include "home_rules.h"

#include "catalogue_names.h"

#include <algorithm>

namespace home_rules {

bool isPortrait(double width, double height)
{
    // Both limits are strict: 800 by 801 is portrait, while a square 800 by 800 and a 900 by 1000
    // window are not.
    return height > width && width < 900;
}

int portraitColumns(double width)
{
    // The limit itself gets the wider grid: 360 gives 3 cards, 359.5 gives 2.
    return width >= 360 ? 3 : 2;
}

QVariantList chips(bool showFavorites, bool showHistory, const QString &selectedCategory, bool arabic)
{
    // `kind` goes through Latin-1 because it is an ASCII key; the shown text carries emoji and
    // Arabic and must arrive as a QString.
    const auto chip = [](const char *kind, const QString &text, bool selected) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("selected"), selected}};
    };
    // "All" is selected only when both flags are off and no category is chosen. The category chip
    // is marked selected whenever it exists, so it can stand selected beside favourites or
    // history.
    const bool whole = selectedCategory == allCategory();
    QVariantList out{
        chip("favorites", QStringLiteral("❤ ") + (arabic ? QStringLiteral("مفضلة") : QStringLiteral("Fav")), showFavorites),
        chip("history", QStringLiteral("⏱ ") + (arabic ? QStringLiteral("سجل") : QStringLiteral("History")), showHistory),
        chip("all", arabic ? QStringLiteral("الكل") : QStringLiteral("All"), !showFavorites && !showHistory && whole),
    };
    if (!whole)
        out.append(chip("category", QStringLiteral("📂 ") + selectedCategory, true));
    return out;
}

QVariantMap stats(const StreamList &history, bool arabic)
{
    qint64 total = 0;
    int movies = 0;
    int episodes = 0;
    int channels = 0;
    // Names in first-seen order, so equal totals keep a stable order.
    QList<std::pair<QString, qint64>> perCategory;
    for (const StreamModel &e : history) {
        // Minutes are cut per entry before they are summed, so two entries at 119 seconds add 1 +
        // 1 = 2, not 3. The category sums use the same cut value and therefore add up to `total`.
        const qint64 minutes = e.lastPosition / 60;
        total += minutes;
        // An entry of another type raises none of the three counters, but its minutes still count
        // in the total and in its category.
        if (e.streamType == QLatin1String("movie"))
            ++movies;
        else if (e.streamType == QLatin1String("series"))
            ++episodes;
        else if (e.streamType == QLatin1String("live"))
            ++channels;
        const auto it = std::find_if(perCategory.begin(), perCategory.end(),
                                     [&](const auto &p) { return p.first == e.categoryName; });
        if (it != perCategory.end())
            it->second += minutes;
        else
            perCategory.append({e.categoryName, minutes});
    }
    // Largest first, which the next step relies on: it takes the first element as the maximum.
    std::stable_sort(perCategory.begin(), perCategory.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    // Base of the fractions: categories with 120 and 30 minutes get 1.0 and 0.25. It is 0 for an
    // empty history or when no entry reaches a full minute, and the fractions are then 0.0 instead
    // of a division by zero.
    const qint64 top = perCategory.isEmpty() ? 0 : perCategory.first().second;
    QVariantList categories;
    // The explicit template argument is needed because 5 is an int and size() is a qsizetype,
    // which std::min would not deduce together.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, perCategory.size()); ++i) {
        const auto &[name, minutes] = perCategory.at(i);
        categories.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("text"), QString::number(minutes) + (arabic ? QStringLiteral(" د") : QStringLiteral(" min"))},
            {QStringLiteral("fraction"), top > 0 ? double(minutes) / double(top) : 0.0}});
    }
    // Exactly 60 still reads as 60 minutes; from 61 on the number is in whole hours, cut down, so
    // 119 shows 1. "total" stays in minutes in both cases.
    const bool inHours = total > 60;
    return {
        {QStringLiteral("total"), total},
        {QStringLiteral("number"), inHours ? total / 60 : total},
        {QStringLiteral("caption"), inHours ? (arabic ? QStringLiteral("ساعة مشاهدة") : QStringLiteral("hours watched"))
                                            : (arabic ? QStringLiteral("دقيقة مشاهدة") : QStringLiteral("minutes watched"))},
        {QStringLiteral("movies"), movies},
        {QStringLiteral("episodes"), episodes},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("categories"), categories},
        {QStringLiteral("tip"), total <= 600 ? (arabic ? QStringLiteral("استمر بالمشاهدة لتحصل على إحصائيات أكثر")
                                                       : QStringLiteral("Keep watching to unlock more stats"))
                                             : (arabic ? QStringLiteral("أنت من أكثر المشاهدين نشاطاً! 🎬")
                                                       : QStringLiteral("You're a power viewer! 🎬"))},
    };
}

QVariantList favoriteSections(const StreamList &favorites)
{
    QVariantList out;
    // The order of this table is the order of the sections. The titles are UTF-8 bytes and need
    // fromUtf8 below, while the types are plain ASCII.
    const std::pair<const char *, const char *> kinds[] = {
        {"live", "القنوات المباشرة"}, {"movie", "الأفلام"}, {"series", "المسلسلات"}};
    for (const auto &[type, title] : kinds) {
        QVariantList entries;
        // One pass per kind keeps the favourites' own order inside each section. An entry whose
        // type is not in the table appears in no section.
        for (const StreamModel &e : favorites) {
            if (e.streamType == QLatin1String(type))
                entries.append(QVariant::fromValue(e));
        }
        if (entries.isEmpty())
            continue;
        out.append(QVariantMap{{QStringLiteral("type"), QString::fromLatin1(type)},
                               {QStringLiteral("title"), QString::fromUtf8(title)},
                               {QStringLiteral("count"), entries.size()},
                               {QStringLiteral("entries"), entries}});
    }
    return out;
}

} // namespace home_rules
