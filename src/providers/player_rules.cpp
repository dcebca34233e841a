/*
 * Turns results of the controls rules into values QML can read: a list of maps for the buttons,
 * one map for the subtitle look. No state is kept between calls.
 */
#include "player_rules.h"

#include <QVariantMap>

QVariantList PlayerRules::controlButtons(bool isLive, bool isEpisode, bool isPlaying,
                                         const QString &fitMode, bool archive, bool lastChannel) const
{
    QVariantList out;
    // Only the exact text "cover" counts as covering; "contain", an empty text or "Cover" all pass
    // false.
    for (const controls::ControlButton &b :
         controls::controlButtons(isLive, isEpisode, isPlaying, fitMode == QLatin1String("cover"), archive,
                                  lastChannel))
        out.append(QVariantMap{{QStringLiteral("id"), b.id},
                               {QStringLiteral("icon"), b.icon},
                               {QStringLiteral("label"), b.label},
                               {QStringLiteral("isPrimary"), b.isPrimary}});
    return out;
}

QVariant PlayerRules::appearanceAfter(int item, double size, const QString &color,
                                      const QString &background) const
{
    const std::optional<controls::SubtitleStyle> next =
        controls::appearanceAfter(item, {size, color, background});
    // An invalid QVariant reaches QML as undefined, so a caller must test for it before reading
    // size, color or background.
    if (!next)
        return {};
    return QVariantMap{{QStringLiteral("size"), next->size},
                       {QStringLiteral("color"), next->color},
                       {QStringLiteral("background"), next->background}};
}
