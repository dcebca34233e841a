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

// --- hidden categories ("live", "movie", anything else: series)
QStringList hiddenOf(const AppSettings &settings, const QString &type);
AppSettings withHidden(AppSettings settings, const QString &type, const QStringList &hidden);
// The name taken out when present, else appended.
QStringList toggled(QStringList hidden, const QString &name);
inline constexpr int kCategoryRowHeight = 42;
// The list offset that shows the cursor's row: a little below the top, within the list.
double categoryScroll(int cursor, double maxOffset);

// --- subtitle style
inline constexpr double kSubtitleMin = 12;
inline constexpr double kSubtitleMax = 50;
// One step of the size control (+2 or -2), kept within 12..50.
double subtitleStep(double size, int direction);
// The preview's text size: the chosen size kept within 14..30 so the dialog keeps its shape.
double subtitlePreviewSize(double size);

// --- parental PIN
// Title and field hints of the dialog, with a PIN in force or without one.
QVariantMap parentalTexts(bool pinSet, bool arabic);
// Confirming the dialog: "pin" (the new PIN, "" when disabled) and "done" (the dialog closes and
// the PIN is stored), with the message to show either way.
QVariantMap confirmPin(const QString &pinInForce, const QString &first, const QString &second, bool arabic);

// --- history clearing ("live" clears every type)
QString clearHistoryTitle(const QString &type, bool arabic);

} // namespace settings_rules
