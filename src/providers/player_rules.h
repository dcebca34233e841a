#pragma once

#include "player_controls.h"

#include <QObject>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The player screen's decisions, for QML: each call hands over to a rule of player_controls.h,
// where they are tested.
class PlayerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(int introEnd READ introEnd CONSTANT)

public:
    explicit PlayerRules(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    int introEnd() const { return controls::introEnd; }

    // Maps of id, icon, label and isPrimary; `fitMode` "cover" or "contain".
    Q_INVOKABLE QVariantList controlButtons(bool isLive, bool isEpisode, bool isPlaying,
                                            const QString &fitMode, bool archive = false,
                                            bool lastChannel = false) const;
    Q_INVOKABLE bool hasNextEpisode(int index, int count) const { return controls::hasNextEpisode(index, count); }
    Q_INVOKABLE bool nextEpisodeDue(double duration, double position) const
    {
        return controls::nextEpisodeDue(duration, position);
    }
    Q_INVOKABLE bool skipIntroShown(double position) const { return controls::skipIntroShown(position); }
    Q_INVOKABLE int neighbourIndex(int current, int step, int count) const
    {
        return controls::neighbourIndex(current, step, count);
    }
    // A map of size, color and background, or undefined when the item changes nothing.
    Q_INVOKABLE QVariant appearanceAfter(int item, double size, const QString &color,
                                         const QString &background) const;
    Q_INVOKABLE QString clockText(double seconds) const { return controls::clockText(seconds); }
};
