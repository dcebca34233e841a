/*
 * Builds a list of stream entries with predictable ids and names, so a test can store them and
 * later find one by id. catalogue() generates numbered rows for each category and adds a few fixed
 * titles, and every row passes through entry(), which fills the same fields from a few strings.
 * The result depends only on the arguments, so two calls with the same base and count give equal
 * lists.
 */
#pragma once

#include "stream_model.h"

#include <QString>

// A small catalogue with the titles the home screen cases look for: channels in three
// categories, movies and series in two, and local titles that TMDB names resolve to (exactly)
// or only resemble.
namespace homecat {

inline StreamModel entry(const QString &id, const QString &name, const QString &type,
                         const QString &category, const QString &base)
{
    // Fields not set here keep the defaults of StreamModel.
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = base + QLatin1Char('/') + id;
    s.streamType = type;
    s.categoryName = category;
    // Derived from type, so the flag and streamType cannot disagree.
    s.isSeries = type == QLatin1String("series");
    s.rating = QStringLiteral("7.2");
    return s;
}

// `base` is the address the entries' URLs start with.
inline StreamList catalogue(const QString &base, int perCategory = 12)
{
    // With the default of 12 this ends at 112 rows: 36 live, 50 movies and 26 series.
    StreamList rows;
    const QStringList liveCats{QStringLiteral("Sports"), QStringLiteral("News"),
                               QStringLiteral("Kids")};
    for (const QString &cat : liveCats)
        for (int i = 1; i <= perCategory; ++i)
            rows.append(entry(QStringLiteral("live_%1_%2").arg(cat).arg(i),
                              QStringLiteral("%1 %2 HD").arg(cat).arg(i), QStringLiteral("live"),
                              cat, base));
    const QStringList movieCats{QStringLiteral("Action"), QStringLiteral("Drama")};
    // Movies run to twice perCategory, 24 by default.
    for (const QString &cat : movieCats)
        for (int i = 1; i <= perCategory * 2; ++i)
            rows.append(entry(QStringLiteral("movie_%1_%2").arg(cat).arg(i),
                              QStringLiteral("%1 Film %2").arg(cat).arg(i), QStringLiteral("movie"),
                              cat, base));
    // The fixed titles are added whatever perCategory is, even 0.
    rows.append(entry(QStringLiteral("matrix"), QStringLiteral("The Matrix"),
                      QStringLiteral("movie"), QStringLiteral("Action"), base));
    rows.append(entry(QStringLiteral("trek"), QStringLiteral("Star Trek Beyond"),
                      QStringLiteral("movie"), QStringLiteral("Action"), base));
    const QStringList seriesCats{QStringLiteral("Comedy"), QStringLiteral("Crime")};
    for (const QString &cat : seriesCats)
        for (int i = 1; i <= perCategory; ++i)
            rows.append(entry(QStringLiteral("series_%1_%2").arg(cat).arg(i),
                              QStringLiteral("%1 Show %2").arg(cat).arg(i), QStringLiteral("series"),
                              cat, base));
    rows.append(entry(QStringLiteral("office"), QStringLiteral("The Office Show"),
                      QStringLiteral("series"), QStringLiteral("Comedy"), base));
    rows.append(entry(QStringLiteral("dark"), QStringLiteral("Dark"), QStringLiteral("series"),
                      QStringLiteral("Crime"), base));
    return rows;
}

} // namespace homecat
