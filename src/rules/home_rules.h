#pragma once

#include "stream_model.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Decisions of the portrait home layout and of the favourites and statistics screens. Pure
// functions, tested in test_home_rules.
namespace home_rules {

// Taller than wide and narrower than 900: the touch layout.
bool isPortrait(double width, double height);
// Cards per row of the portrait grid.
int portraitColumns(double width);

// The portrait filter chips: maps of kind ("favorites", "history", "all", "category"), text and
// selected; the fourth only when a category other than the whole list is chosen.
QVariantList chips(bool showFavorites, bool showHistory, const QString &selectedCategory, bool arabic);

// The statistics of a history (newest first): total minutes ("total"), the headline number and
// caption ("number", "caption"), "movies", "episodes", "channels", the five most watched
// categories ("categories": maps of name, minutes, text and fraction of the first) and "tip".
QVariantMap stats(const StreamList &history, bool arabic);

// The favourites by kind, live then movies then series, each only when it has entries: maps of
// type, title, count and entries.
QVariantList favoriteSections(const StreamList &favorites);

} // namespace home_rules
