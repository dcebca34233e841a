/*
 * Turns appearance choices into mpv property values: options() combines both colour lookups with
 * lengths scaled to the view's height, and VideoController sets the resulting pairs on the player.
 */
#include "subtitle_style.h"

#include "mpv_names.h"

#include <cmath>

namespace subtitle_style {

QString textColor(const QString &color)
{
    if (color == QLatin1String("yellow"))
        return QStringLiteral("#FFEB3B");
    if (color == QLatin1String("green"))
        return QStringLiteral("#4CAF50");
    return QStringLiteral("#FFFFFF");
}

QString backgroundColor(const QString &background)
{
    if (background == QLatin1String("black"))
        return QStringLiteral("#FF000000");
    if (background == QLatin1String("semi"))
        return QStringLiteral("#8A000000"); // 0x8A / 0xFF = 54 %
    return QStringLiteral("#00000000");
}

QList<std::pair<QByteArray, QVariant>> options(double fontSize, const QString &color,
                                               const QString &background, double viewHeight)
{
    // A view 1080 high gives 720 / 1080 = 0.667, so a font size of 36 becomes 24. Without a
    // positive height there is nothing to divide by, and sizes pass unscaled.
    const double scale = viewHeight > 0 ? 720.0 / viewHeight : 1.0;
    // Rounded to a whole number, unlike the font size: at height 1080, 16 * 0.667 = 10.67 becomes
    // 11.
    const auto margin = qlonglong(std::lround(edgeMargin * scale));
    return {
        {mpvname::SubFontSize, fontSize * scale},
        {mpvname::SubColor, textColor(color)},
        {mpvname::SubBackColor, backgroundColor(background)},
        {mpvname::SubMarginX, margin},
        {mpvname::SubMarginY, margin},
        {mpvname::SubVisibility, true},
    };
}

} // namespace subtitle_style
