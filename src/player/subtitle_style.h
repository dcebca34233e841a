#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// The user's subtitle appearance turned into mpv's sub-* options. mpv measures fonts and margins
// in pixels of a 720-pixel-high window and scales them with the real height; the user's size is
// in logical pixels of the video view, so both are converted with the view's height.
namespace subtitle_style {

// Distance kept between the subtitle and every edge of the view, in logical pixels.
inline constexpr double edgeMargin = 16.0;

// "#RRGGBB" for "yellow" and "green", white for anything else.
QString textColor(const QString &color);
// "#AARRGGBB": opaque black for "black", black at 54 % for "semi", transparent otherwise.
QString backgroundColor(const QString &background);

// Property name and value pairs, in the order they are set.
QList<std::pair<QByteArray, QVariant>> options(double fontSize, const QString &color,
                                               const QString &background, double viewHeight);

} // namespace subtitle_style
