#pragma once

#include "app_settings.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The settings screen's decisions: its sixteen tiles, how the arrows move the selection, and the
// single-choice pickers with the setting each one writes. Pure functions, tested in
// test_settings_rules.
namespace settings_rules {

inline constexpr int kTileCount = 16;

// Maps of icon, labelAr, labelEn and action, in grid order; tile 15's labels follow autoPlay.
QVariantList tiles(bool autoPlay);
// The selection after a key: Down/Up by four, Left/Right by the reading direction, clamped to
// the tiles; -1 when the key does not move it.
int move(int key, bool arabic, int index);

// The pickers: "layout", "language", "sort", "format", "pip", "time". A map of title, values,
// labels and current (the value in force, as the picker shows it); empty for another name.
QVariantMap picker(const QString &name, bool arabic, const AppSettings &settings);
// The settings with the picker's choice written.
AppSettings withPick(AppSettings settings, const QString &name, const QString &value);

// The confirmation after auto-play was switched.
QString autoPlayConfirmation(bool on, bool arabic);

} // namespace settings_rules
