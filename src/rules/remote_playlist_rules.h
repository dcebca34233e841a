#pragma once

#include "server_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// How rows of the backend's playlist table become local profiles.
namespace remote_rows {

inline const QString kIdPrefix = QStringLiteral("server_");

// A row value as text: strings as they are, whole numbers without a fraction, true/false;
// nothing for null or a missing key.
std::optional<QString> textOf(const QJsonValue &value);

// The local id of a row ("server_" and its id as text), or nothing when it has no id.
std::optional<QString> localIdOf(const QJsonObject &row);

// The row's lock: its "playlist_password" (nothing when null). Throws std::invalid_argument
// when the value is not text, like a name that is not text.
std::optional<QString> lockOf(const QJsonObject &row);
QString nameOf(const QJsonObject &row);

// An Xtream account read from a playlist link: a get.php / player_api.php link with its
// query, or a stream path /live|movie|series/<user>/<password>/...
struct Account {
    QString host;
    QString username;
    QString password;
};
std::optional<Account> accountFromUrl(const QString &url);

// The profile a row the device does not have yet becomes; nothing when its link or host is
// unusable (a scheme other than http(s)/rtsp/rtmp, a host that is no web address).
std::optional<ServerProfile> newProfileOf(const QJsonObject &row, const QString &localId, bool active);

// A profile the device already has, brought up to date from its row; nothing when the name and
// lock are unchanged (then nothing else is looked at either).
std::optional<ServerProfile> updatedProfileOf(const ServerProfile &profile, const QJsonObject &row);

// True when the row points at the profile's account: the same local id, the same host and user
// name, or the same link.
bool rowMatches(const QJsonObject &row, const QString &localId, const ServerProfile &profile);

} // namespace remote_rows
