#pragma once

#include "settings_rules.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The settings screen's decisions, for QML: each call hands over to a rule of settings_rules.h,
// where they are tested.
class SettingsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsRules(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    Q_INVOKABLE QVariantList tiles(bool autoPlay) const { return settings_rules::tiles(autoPlay); }
    Q_INVOKABLE int move(int key, bool arabic, int index) const { return settings_rules::move(key, arabic, index); }
    Q_INVOKABLE QVariantMap picker(const QString &name, bool arabic, const AppSettings &settings) const
    {
        return settings_rules::picker(name, arabic, settings);
    }
    Q_INVOKABLE AppSettings withPick(const AppSettings &settings, const QString &name, const QString &value) const
    {
        return settings_rules::withPick(settings, name, value);
    }
    Q_INVOKABLE AppSettings withAutoPlay(AppSettings settings, bool on) const
    {
        settings.autoPlay = on;
        return settings;
    }
    Q_INVOKABLE QString autoPlayConfirmation(bool on, bool arabic) const
    {
        return settings_rules::autoPlayConfirmation(on, arabic);
    }
};
