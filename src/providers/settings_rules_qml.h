/*
 * Gives QML the settings decisions as plain functions without any state of their own. Settings go
 * in as a value and come back as a changed copy, so nothing is stored or applied here. The caller
 * has to keep the returned settings and pass them to the next call, or the change is lost.
 */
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
    // The settings are const here, so a pick shows only in the returned value.
    Q_INVOKABLE AppSettings withPick(const AppSettings &settings, const QString &name, const QString &value) const
    {
        return settings_rules::withPick(settings, name, value);
    }
    // Taken by value on purpose of the edit: the assignment changes this copy, and the caller's
    // settings keep their old autoPlay.
    Q_INVOKABLE AppSettings withAutoPlay(AppSettings settings, bool on) const
    {
        settings.autoPlay = on;
        return settings;
    }
    // Replaces the whole list. To block one more category, pass the old names together with the
    // new one; an empty list unblocks everything.
    Q_INVOKABLE AppSettings withBlocked(AppSettings settings, const QStringList &blocked) const
    {
        settings.blockedCategories = blocked;
        return settings;
    }
    Q_INVOKABLE QString autoPlayConfirmation(bool on, bool arabic) const
    {
        return settings_rules::autoPlayConfirmation(on, arabic);
    }
    Q_INVOKABLE QStringList hiddenOf(const AppSettings &settings, const QString &type) const
    {
        return settings_rules::hiddenOf(settings, type);
    }
    Q_INVOKABLE AppSettings withHidden(const AppSettings &settings, const QString &type, const QStringList &hidden) const
    {
        return settings_rules::withHidden(settings, type, hidden);
    }
    // Works on a bare list and knows no settings; its result takes effect only when handed to
    // withHidden for the same type that hiddenOf was asked for.
    Q_INVOKABLE QStringList toggled(const QStringList &hidden, const QString &name) const
    {
        return settings_rules::toggled(hidden, name);
    }
    Q_INVOKABLE double categoryScroll(int cursor, double maxOffset) const
    {
        return settings_rules::categoryScroll(cursor, maxOffset);
    }
    Q_INVOKABLE double subtitleStep(double size, int direction) const
    {
        return settings_rules::subtitleStep(size, direction);
    }
    Q_INVOKABLE double subtitlePreviewSize(double size) const { return settings_rules::subtitlePreviewSize(size); }
    // The three values are set together, so a caller changing just the colour must pass the
    // current size and background along.
    Q_INVOKABLE AppSettings withSubtitleStyle(AppSettings settings, double size, const QString &color,
                                              const QString &background) const
    {
        settings.subtitleSize = size;
        settings.subtitleColor = color;
        settings.subtitleBackground = background;
        return settings;
    }
    Q_INVOKABLE QVariantMap parentalTexts(bool pinSet, bool arabic) const
    {
        return settings_rules::parentalTexts(pinSet, arabic);
    }
    // Receives no settings and so cannot change the PIN; it only reports on the entries in a map.
    Q_INVOKABLE QVariantMap confirmPin(const QString &pinInForce, const QString &first, const QString &second,
                                       bool arabic) const
    {
        return settings_rules::confirmPin(pinInForce, first, second, arabic);
    }
    // Stores the text as given, without comparing it to a second entry or the PIN in force; that
    // is the part of confirmPin, to be asked first.
    Q_INVOKABLE AppSettings withPin(AppSettings settings, const QString &pin) const
    {
        settings.parentalPin = pin;
        return settings;
    }
    Q_INVOKABLE QString clearHistoryTitle(const QString &type, bool arabic) const
    {
        return settings_rules::clearHistoryTitle(type, arabic);
    }
};
