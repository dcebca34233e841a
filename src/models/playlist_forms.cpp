/*
 * Turns what the user typed into ServerProfile values. A link is trimmed in apiProfile and then
 * tried against one form after another, from the most telling to the least, until one yields an
 * account; what matches none becomes an M3U profile. New profiles start from newProfile, while
 * editing and withChoices change a copy of the profile they are given. An invalid QVariant stands
 * for "no profile" and passes through withChoices untouched.
 */
#include "playlist_forms.h"

#include "stream_headers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace {

QString defaultName()
{
    return QStringLiteral("My Server");
}

ServerProfile xtream(const QString &name, const QString &host, const QString &username,
                     const QString &password, const QString &url)
{
    ServerProfile p = PlaylistForms::newProfile();
    p.type = QStringLiteral("xtream");
    p.name = name;
    p.host = host;
    p.username = username;
    p.password = password;
    p.url = url;
    return p;
}

// Panel links (get.php, player_api.php, panel_api.php) carry the account in their query.
std::optional<ServerProfile> panelLink(const QString &link, const QString &name,
                                       const QString &script)
{
    // A plain text search that settles most links before any URL is parsed; a miss lets the caller
    // try the next script name.
    if (!link.contains(script) || !link.contains(QStringLiteral("username=")))
        return std::nullopt;
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    const int defaultPort = scheme == QLatin1String("http")    ? 80
                            : scheme == QLatin1String("https") ? 443
                                                               : 0;
    const int port = url.port(defaultPort);
    // Built as a URL so that an IPv6 host keeps its brackets.
    QUrl base;
    // Scheme, host and port alone are carried over, so the path and the account in the query stay
    // out of the profile's host.
    base.setScheme(scheme);
    base.setHost(url.host());
    // A scheme without a known port and no port given has no port to write (not ":0").
    if (port != 80 && port != 443 && port > 0)
        base.setPort(port);

    const QUrlQuery query(url);
    // Decoded fully because the profile holds the plain values: a password written p%40ss is
    // stored as p@ss.
    const QString username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    const QString password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (username.isEmpty() || password.isEmpty())
        return std::nullopt;
    return xtream(name, base.toString(QUrl::FullyEncoded), username, password, link);
}

} // namespace

ServerProfile PlaylistForms::newProfile()
{
    ServerProfile p;
    p.id = QString::number(QDateTime::currentMSecsSinceEpoch());
    p.name = defaultName();
    p.type = QStringLiteral("xtream");
    p.isActive = false;
    return p;
}

ServerProfile PlaylistForms::_detectServerType(const QString &link, const QString &givenName)
{
    const QString name = givenName.isEmpty() ? defaultName() : givenName;

    for (const char *script : {"get.php", "player_api.php", "panel_api.php"}) {
        if (auto p = panelLink(link, name, QLatin1String(script)))
            return *p;
    }

    // The groups are server, kind, user name and password: the path live/ann/pw1/55.ts gives user
    // ann and password pw1. The pattern is not anchored, so whatever follows the password is
    // ignored.
    static const QRegularExpression streamLink(
        QStringLiteral("(https?://[^/]+)/(live|movie|series)/([^/]+)/([^/]+)"));
    if (const auto m = streamLink.match(link); m.hasMatch())
        return xtream(name, m.captured(1), m.captured(3), m.captured(4), QString());

    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Relies on the caller's trimming: a leading or trailing space would add an empty word and the
    // count would no longer be 3.
    const QStringList words = link.split(spaces);
    if (words.size() == 3 && words[0].startsWith(QLatin1String("http")))
        return xtream(name, words[0], words[1], words[2], QString());

    static const QRegularExpression shortPath(
        QStringLiteral("^(https?://[^/]+)/([^/]+)/([^/]+)/?$"));
    if (const auto m = shortPath.match(link); m.hasMatch()) {
        const QString user = m.captured(2);
        const QString pass = m.captured(3);
        // Two path segments may just as well be a folder and a file. A dot, as in lists/tv.m3u, or
        // a segment of 30 or more characters sends the link on to the M3U case.
        if (!user.contains(QLatin1Char('.')) && !pass.contains(QLatin1Char('.'))
            && user.size() < 30 && pass.size() < 30)
            return xtream(name, m.captured(1), user, pass, QString());
    }

    // Nothing is rejected here: text that is no link at all also ends up as the url of an M3U
    // profile.
    ServerProfile p = newProfile();
    p.type = QStringLiteral("m3u");
    p.name = name;
    p.url = link;
    return p;
}

QVariant PlaylistForms::apiProfile(const QString &link, const QString &name) const
{
    const QString l = link.trimmed();
    if (l.isEmpty())
        return {};
    return QVariant::fromValue(_detectServerType(l, name.trimmed()));
}

QVariant PlaylistForms::xtreamProfile(const QString &host, const QString &username,
                                      const QString &password, const QString &name) const
{
    const QString h = host.trimmed();
    const QString u = username.trimmed();
    const QString p = password.trimmed();
    const QString n = name.trimmed();
    if (h.isEmpty() || u.isEmpty() || p.isEmpty())
        return {};
    return QVariant::fromValue(xtream(n.isEmpty() ? defaultName() : n, h, u, p, QString()));
}

// Works on a copy, so the fields not named here survive the edit. The type decides where the
// address goes; for other types than xtream the user name and password arguments are ignored. An
// emptied name stays empty, unlike in a new profile.
ServerProfile PlaylistForms::editedProfile(const ServerProfile &profile, const QString &name,
                                           const QString &address, const QString &username,
                                           const QString &password) const
{
    ServerProfile p = profile;
    p.name = name.trimmed();
    if (p.type == QLatin1String("xtream")) {
        p.host = address.trimmed();
        p.username = username.trimmed();
        p.password = password.trimmed();
    } else {
        p.url = address.trimmed();
    }
    return p;
}

QString PlaylistForms::addressOf(const ServerProfile &profile)
{
    // Must use the same test as editedProfile, so that the address shown is written back to the
    // field it came from.
    return profile.type == QLatin1String("xtream") ? profile.host : profile.url;
}

QStringList PlaylistForms::encodings()
{
    return {QString(), QStringLiteral("utf-8"), QStringLiteral("windows-1256"), QStringLiteral("iso-8859-1")};
}

QString PlaylistForms::nextEncoding(const QString &encoding)
{
    const QStringList all = encodings();
    // An unknown encoding has index -1 and so leads to entry 0; the last one, index 3, gives 4 % 4
    // = 0 and wraps to the same entry.
    return all.value((all.indexOf(encoding) + 1) % all.size());
}

QVariant PlaylistForms::withChoices(const QVariant &profile, const QString &userAgent, const QString &encoding) const
{
    if (!profile.canConvert<ServerProfile>())
        return profile;
    auto p = profile.value<ServerProfile>();
    p.userAgent = stream_headers::fieldValue(userAgent);
    p.encoding = encodings().contains(encoding) ? encoding : QString();
    return QVariant::fromValue(p);
}
