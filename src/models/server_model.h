#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>
#include <optional>

// One registered playlist: an Xtream Codes account or an M3U link.
struct ServerProfile {
    Q_GADGET
    QML_VALUE_TYPE(serverProfile)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString password MEMBER password)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(QString expirationDate READ expirationDateText)
    Q_PROPERTY(QVariant maxConnections READ maxConnectionsValue)
    Q_PROPERTY(bool isLocked READ isLocked)
    Q_PROPERTY(QString userAgent MEMBER userAgent)
    Q_PROPERTY(QString encoding MEMBER encoding)

public:
    QString id;
    QString name = QStringLiteral("My Server");
    QString type = QStringLiteral("xtream");
    QString host;
    QString username;
    QString password;
    QString url;
    bool isActive = false;
    std::optional<QString> expirationDate;
    std::optional<qint64> maxConnections;
    // The user's choices for an M3U playlist: the user agent sent when a channel names none
    // (empty: none), and the text encoding forced on the list (empty: decided from its bytes).
    // Stored in columns of their own, not among the map's keys.
    QString userAgent;
    QString encoding;
    // Lock set by the backend; never stored locally.
    std::optional<QString> playlistPassword;

    bool isLocked() const { return playlistPassword && !playlistPassword->isEmpty(); }

    // Throws RecordError for a missing or non-text id and for values of the wrong kind.
    static ServerProfile fromMap(const QVariantMap &map);
    Q_INVOKABLE QVariantMap toMap() const;

    QString expirationDateText() const { return expirationDate.value_or(QString()); }
    QVariant maxConnectionsValue() const
    {
        return maxConnections ? QVariant(*maxConnections) : QVariant();
    }

    bool operator==(const ServerProfile &) const = default;
};

Q_DECLARE_METATYPE(ServerProfile)
