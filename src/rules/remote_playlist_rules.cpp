/*
 * Reads playlist rows as JSON and turns them into new or updated `ServerProfile` values. A caller
 * can use `localIdOf` and `rowMatches` to find out whether a profile already exists, then
 * `newProfileOf` or `updatedProfileOf` to build the result. Bad input is reported in two ways: a
 * name or lock of the wrong type throws std::invalid_argument, while an unusable link or host
 * gives nullopt. Nothing is stored here; the functions return copies.
 */
#include "remote_playlist_rules.h"

#include "json_text.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace remote_rows {

std::optional<QString> textOf(const QJsonValue &value)
{
    return json_text::looseText(value.toVariant());
}

std::optional<QString> localIdOf(const QJsonObject &row)
{
    const std::optional<QString> id = textOf(row.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    return kIdPrefix + *id;
}

std::optional<QString> lockOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QLatin1String("playlist_password"));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // Throwing keeps a malformed lock apart from no lock at all; treating it as nullopt would
    // leave the playlist unlocked.
    if (!v.isString())
        throw std::invalid_argument("playlist_password is not text");
    return v.toString();
}

QString nameOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QLatin1String("name"));
    if (!v.isString())
        throw std::invalid_argument("name is not text");
    return v.toString();
}

namespace {

QString textOr(const QJsonObject &row, const char *key, const QString &fallback = QString())
{
    // The fallback replaces a missing or null value only.
    return textOf(row.value(QLatin1String(key))).value_or(fallback);
}

bool startsWithAny(const QString &s, std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes) {
        if (s.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

} // namespace

std::optional<Account> accountFromUrl(const QString &url)
{
    const bool hasUser = url.contains(QLatin1String("username="));
    // Without "username=" the link carries no account in its query and goes on to the path
    // patterns below. Once this branch is entered, an unusable link ends in nullopt and the
    // patterns are not tried.
    if (hasUser && (url.contains(QLatin1String("get.php")) || url.contains(QLatin1String("player_api.php")))) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
            return std::nullopt;
        Account a;
        a.host = parsed.scheme() + QStringLiteral("://") + parsed.host();
        const int port = parsed.port();
        // port() is -1 when the link names none. A port such as 8080 is kept as ":8080" in the
        // host.
        if (port != -1 && port != 80 && port != 443)
            a.host += QLatin1Char(':') + QString::number(port);
        const QUrlQuery query(parsed);
        // Fully decoded, so "%40" in a link becomes "@" in the stored value.
        a.username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
        a.password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        return a;
    }
    static const QRegularExpression streamPath(QStringLiteral("/(live|movie|series)/([^/]+)/([^/]+)"));
    static const QRegularExpression account(QStringLiteral("(https?://[^/]+)/(live|movie|series)/([^/]+)/([^/]+)"));
    if (!streamPath.match(url).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch m = account.match(url);
    if (!m.hasMatch())
        return std::nullopt;
    // Group 1 is scheme and host with any port; group 2 is the stream kind and is skipped, so user
    // and password are groups 3 and 4.
    return Account{m.captured(1), m.captured(3), m.captured(4)};
}

std::optional<ServerProfile> newProfileOf(const QJsonObject &row, const QString &localId, bool active)
{
    ServerProfile p;
    p.id = localId;
    p.name = nameOf(row);
    p.type = textOr(row, "type", QStringLiteral("m3u"));
    p.host = textOr(row, "host");
    p.username = textOr(row, "username");
    p.password = textOr(row, "password");
    p.url = textOr(row, "url");
    p.isActive = active;
    // `lockOf` and `nameOf` can throw, and the exception passes through to the caller.
    p.playlistPassword = lockOf(row);

    // An empty link is allowed, since a row may hold only host and login.
    if (!p.url.isEmpty() && !startsWithAny(p.url, {"http://", "https://", "rtsp://", "rtmp://"}))
        return std::nullopt;
    // If host or user name is missing, all three account fields are taken from the link, replacing
    // whichever the row did have. A link without an account leaves the profile as it is.
    if (p.host.isEmpty() || p.username.isEmpty()) {
        if (const std::optional<Account> a = accountFromUrl(p.url)) {
            p.host = a->host;
            p.username = a->username;
            p.password = a->password;
            p.type = QStringLiteral("xtream");
        }
    }
    if (!p.host.isEmpty() && !startsWithAny(p.host, {"http://", "https://"}))
        return std::nullopt;
    return p;
}

std::optional<ServerProfile> updatedProfileOf(const ServerProfile &profile, const QJsonObject &row)
{
    const std::optional<QString> lock = lockOf(row);
    const QString name = nameOf(row);
    // A missing lock and an empty one are different values here, so a change from one to the other
    // counts as an update.
    if (profile.playlistPassword == lock && profile.name == name)
        return std::nullopt;
    ServerProfile p = profile;
    // Assigned even when empty: a lock removed from the row is removed from the profile. The
    // fields below behave the other way, where an empty or missing value keeps what the profile
    // has.
    p.playlistPassword = lock;
    p.name = name;
    // Pointers to members let one loop fill all four fields; a further text field needs only a
    // line here.
    const std::pair<const char *, QString ServerProfile::*> fields[] = {
        {"url", &ServerProfile::url},
        {"host", &ServerProfile::host},
        {"username", &ServerProfile::username},
        {"password", &ServerProfile::password},
    };
    for (const auto &[key, field] : fields) {
        const QString value = textOr(row, key);
        if (!value.isEmpty())
            p.*field = value;
    }
    return p;
}

bool rowMatches(const QJsonObject &row, const QString &localId, const ServerProfile &profile)
{
    if (profile.id == localId)
        return true;
    const QString host = textOr(row, "host").toLower().trimmed();
    const QString user = textOr(row, "username").trimmed();
    // Both parts must be present and equal, so rows without an account do not match each other
    // through empty text. The host ignores case, the user name does not.
    if (!host.isEmpty() && !user.isEmpty() && profile.host.toLower().trimmed() == host
        && profile.username.trimmed() == user)
        return true;
    const QString url = textOr(row, "url").trimmed();
    // The empty check keeps profiles without a link from matching a row without one.
    return !url.isEmpty() && profile.url.trimmed() == url;
}

} // namespace remote_rows
