#pragma once

#include "server_model.h"

#include <QObject>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

// What the playlist dialogs make of their fields: new profiles from a link or from the three
// Xtream values, and the edited profile. The dialogs only read and write text fields.
class PlaylistForms : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PlaylistForms(QObject *parent = nullptr)
        : QObject(parent) {}

    // The profile a link names: an Xtream account (panel link, stream link, three words, short
    // path) or else an M3U link. `link` and `name` are used as given (callers trim them).
    static ServerProfile _detectServerType(const QString &link, const QString &name);

    // A fresh profile: id from the clock in milliseconds, not active, everything else empty.
    static ServerProfile newProfile();

    // The link tab's profile, or undefined when the trimmed link is empty.
    Q_INVOKABLE QVariant apiProfile(const QString &link, const QString &name) const;
    // The Xtream tab's profile, or undefined when the address, user name or password is empty.
    Q_INVOKABLE QVariant xtreamProfile(const QString &host, const QString &username,
                                       const QString &password, const QString &name) const;
    // The edit dialog's result: trimmed values on the same profile (same id); no validation.
    Q_INVOKABLE ServerProfile editedProfile(const ServerProfile &profile, const QString &name,
                                            const QString &address, const QString &username,
                                            const QString &password) const;
    // The address line of a profile: the host of an Xtream account, else the link.
    Q_INVOKABLE static QString addressOf(const ServerProfile &profile);

    // The encodings the user may force on a playlist, "" (its bytes decide) first.
    Q_INVOKABLE static QStringList encodings();
    // The encoding after `encoding` in that list, wrapping round (one key press each).
    Q_INVOKABLE static QString nextEncoding(const QString &encoding);
    // The profile with the user's user agent and forced encoding: the agent trimmed and without
    // control characters, an encoding that is not in the list taken as none. Undefined stays
    // undefined.
    Q_INVOKABLE QVariant withChoices(const QVariant &profile, const QString &userAgent,
                                     const QString &encoding) const;
};
