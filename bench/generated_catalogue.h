#pragma once

#include "stream_model.h"

#include <QString>

// A made-up catalogue for the benchmarks: `live`, `movies` and `series` entries spread over 40, 25
// and 20 categories, with names, ratings and unplayable addresses on 127.0.0.1.
inline StreamList generatedCatalogue(int live, int movies, int series)
{
    StreamList rows;
    rows.reserve(live + movies + series);
    auto add = [&](const QString &type, int count, int categories) {
        for (int i = 0; i < count; ++i) {
            StreamModel s;
            s.id = type + QLatin1Char('_') + QString::number(i);
            s.name = QStringLiteral("%1 title %2 HD").arg(type).arg(i);
            s.url = QStringLiteral("http://127.0.0.1:9/") + s.id;
            s.streamType = type;
            s.categoryName = QStringLiteral("%1 category %2").arg(type).arg(i % categories);
            s.rating = QString::number(5 + (i % 50) / 10.0);
            s.isSeries = type == QLatin1String("series");
            rows.append(s);
        }
    };
    add(QStringLiteral("live"), live, 40);
    add(QStringLiteral("movie"), movies, 25);
    add(QStringLiteral("series"), series, 20);
    return rows;
}
