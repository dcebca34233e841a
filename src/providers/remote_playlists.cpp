/*
 * Brings the backend's playlist rows into the local database and carries local adds and deletes
 * back. The hourly timer runs the sync, which notes the count and active profile, lets the load do
 * its work, then compares to decide whether the catalogue must be read again. The load deletes,
 * saves, locks and activates in that order, since each step builds on the one before. Database
 * writes reach the shown list only through the server manager's reload. After a co_await the
 * object may be gone, so a QPointer is tested before members are used again.
 */
#include "remote_playlists.h"

#include "catalogue_browser.h"
#include "database_service.h"
#include "device_identity.h"
#include "json_text.h"
#include "loading_steps.h"
#include "remote_playlist_rules.h"
#include "server_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

RemotePlaylists::RemotePlaylists(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_db(parts.database),
      m_servers(parts.servers),
      m_identity(parts.identity),
      m_catalogue(parts.catalogue),
      m_backend(parts.backend)
{
    // This only sets the pace; the timer stands still until _startHourlySync, and the first sync
    // comes one full interval after that.
    m_hourly.setInterval(std::chrono::hours(1));
    // The sync runs detached with nobody to take its exceptions, which is why it catches them
    // itself. With `this` as context the connection ends with the object.
    connect(&m_hourly, &QTimer::timeout, this, [this] { startDetached(_syncPlaylistsFromServer()); });
}

void RemotePlaylists::_startHourlySync()
{
    // Starting a running QTimer would begin its countdown anew, so repeated calls could keep
    // pushing the sync back; the isActive test prevents that.
    if (!m_stopped && !m_hourly.isActive())
        m_hourly.start();
}

void RemotePlaylists::stop()
{
    // Nothing sets this back to false: later _startHourlySync calls do nothing, and a load or sync
    // entered from now on returns at once. One already past its check is not cancelled.
    m_stopped = true;
    m_hourly.stop();
}

QCoro::Task<> RemotePlaylists::_loadPlaylistsFromServer()
{
    const QString mac = m_identity->macAddress();
    if (!m_backend.isConfigured() || mac.isEmpty() || m_stopped)
        co_return;
    QPointer<RemotePlaylists> self(this);
    const QUrl url = m_backend.url(QStringLiteral("/rest/v1/playlists?mac=eq.") + BackendClient::filterValue(mac)
                                   + QStringLiteral("&select=*"));
    auto getting = m_backend.http()->get(url, m_backend.headers(), m_timeout);
    const HttpResponse answer = co_await getting;
    // Any answer but 200 ends here, before a profile is touched. Being offline must not look like
    // an empty account, because missing rows mean deletion further down.
    if (!self || !answer.is(200))
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    // An error object is not a list of rows and changes nothing, while an empty array is a real
    // answer: it goes on and removes every profile with the backend prefix.
    if (!doc.isArray())
        co_return;
    const QJsonArray rows = doc.array();

    try {
        // A copy from before any change. Deletions, the search for known profiles and the
        // first-load test all judge by it, even while the list is replaced during a co_await.
        const QList<ServerProfile> before = m_servers->servers()->rows();
        QSet<QString> remoteIds;
        for (const QJsonValue &row : rows) {
            if (const auto id = remote_rows::localIdOf(row.toObject()))
                remoteIds.insert(*id);
        }

        // Playlists deleted on the portal leave the device; the catalogue of an active one with them.
        for (const ServerProfile &p : before) {
            // Profiles without the prefix were added on the device and are never deleted here.
            // With local ids a, prefix+1 and prefix+2 and a remote row for 1, only prefix+2 goes.
            if (!p.id.startsWith(remote_rows::kIdPrefix) || remoteIds.contains(p.id))
                continue;
            auto deleting = m_db->deleteServer(p.id);
            co_await deleting;
            if (!self)
                co_return;
            if (m_servers->activeServer() && m_servers->activeServer()->id == p.id) {
                // The generation moves before the streams are cleared, so a flow still loading the
                // old catalogue can see it is outdated and not refill the emptied tables.
                m_servers->beginNewCatalogue();
                auto clearing = m_db->clearAllStreams();
                co_await clearing;
                if (!self)
                    co_return;
                // With no active profile left, activateFirstUnlocked further down is free to
                // choose another one.
                m_servers->setActive(std::nullopt);
                m_servers->dropClient();
                m_catalogue->clearCache();
            }
        }

        // A row that cannot be read (a name or lock that is not text) is skipped on its own; the
        // rows after it still count.
        const bool firstProfiles = before.isEmpty();
        // Taken once before the loop, firstProfiles stays the same for all rows of a first load,
        // however many have been saved by then.
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            const std::optional<QString> id = remote_rows::localIdOf(row);
            const QJsonValue name = row.value(QLatin1String("name"));
            if (!id || name.isNull() || name.isUndefined())
                continue;
            std::optional<ServerProfile> toSave;
            try {
                // A profile known by its id is updated from its stored form, so the row is merged
                // into it; an unknown id gets a new profile.
                const auto known = std::find_if(before.begin(), before.end(),
                                                [&](const ServerProfile &p) { return p.id == *id; });
                toSave = known != before.end() ? remote_rows::updatedProfileOf(*known, row)
                                               : remote_rows::newProfileOf(row, *id, firstProfiles);
            } catch (const std::invalid_argument &) {
                continue;
            }
            if (!toSave)
                continue;
            auto saving = m_db->saveServer(*toSave);
            co_await saving;
            if (!self)
                co_return;
        }

        // Locks: every profile of a protected row's account, the device's own included.
        auto reading = m_servers->reload();
        // The saves went straight to the database, so the list must be re-read before locks are
        // matched, or profiles new in this sync would be left out.
        const QList<ServerProfile> servers = co_await reading;
        if (!self)
            co_return;
        QHash<QString, QString> locks;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            const std::optional<QString> id = remote_rows::localIdOf(row);
            if (!id)
                continue;
            std::optional<QString> lock;
            try {
                lock = remote_rows::lockOf(row);
            } catch (const std::invalid_argument &) {
                continue;
            }
            // One row can match several profiles, and one profile several rows. The last matching
            // row decides: a lock from row 1 is taken away again when row 3 matches the same
            // profile without one.
            for (const ServerProfile &p : servers) {
                if (!remote_rows::rowMatches(row, *id, p))
                    continue;
                if (lock && !lock->isEmpty())
                    locks.insert(p.id, *lock);
                else
                    locks.remove(p.id);
            }
        }
        // The locks must be in place before activateFirstUnlocked runs, as it chooses by them. The
        // whole set is replaced, so a lock lifted on the backend disappears here.
        m_servers->setLocks(locks);
        emit serversChanged();

        // Without an active profile, an unlocked one takes its place first.
        auto choosing = m_servers->activateFirstUnlocked();
        const std::optional<ServerProfile> chosen = co_await choosing;
        if (!self)
            co_return;
        // Empty when a profile was active already or none is listed. The catalogue is not read
        // here; the sync does that when it sees the active id has changed.
        if (chosen) {
            if (chosen->type == QLatin1String("xtream"))
                m_servers->useClientOf(*chosen);
            emit serversChanged();
        }
    } catch (...) {
        // What was saved before the failure stays; the next sync tries again.
    }
}

QCoro::Task<> RemotePlaylists::_syncPlaylistsFromServer()
{
    if (!m_backend.isConfigured() || m_stopped)
        co_return;
    QPointer<RemotePlaylists> self(this);
    try {
        // Noted before the load, because the load itself may delete the active profile and
        // activate another. Taken later, both sides of the comparison would already be equal.
        const qsizetype countBefore = m_servers->servers()->count();
        const std::optional<QString> activeBefore =
            m_servers->activeServer() ? std::optional<QString>(m_servers->activeServer()->id) : std::nullopt;

        auto loading = _loadPlaylistsFromServer();
        co_await loading;
        if (!self)
            co_return;
        auto reading = m_servers->reload();
        const QList<ServerProfile> servers = co_await reading;
        if (!self)
            co_return;

        // Covers an active profile missing from the stored list. Its place goes to the profile
        // flagged active in the database, else to the first one, else to none.
        if (const auto &active = m_servers->activeServer()) {
            const bool stillThere = std::any_of(servers.begin(), servers.end(),
                                                [&](const ServerProfile &p) { return p.id == active->id; });
            if (!stillThere) {
                const auto flagged = std::find_if(servers.begin(), servers.end(),
                                                  [](const ServerProfile &p) { return p.isActive; });
                m_servers->beginNewCatalogue();
                if (flagged != servers.end())
                    m_servers->setActive(*flagged);
                else if (!servers.isEmpty())
                    m_servers->setActive(servers.first());
                else
                    m_servers->setActive(std::nullopt);
            }
        }

        const std::optional<QString> activeAfter =
            m_servers->activeServer() ? std::optional<QString>(m_servers->activeServer()->id) : std::nullopt;
        // Example: three profiles before and after with the same active id stop here, even if one
        // was swapped for another; the load has already emitted serversChanged for that.
        if (countBefore == servers.size() && activeBefore == activeAfter)
            co_return;

        // `active` refers into the server manager, so it is read only before the co_await below;
        // during the wait another profile may be set.
        if (const auto &active = m_servers->activeServer()) {
            if (active->type == QLatin1String("xtream"))
                m_servers->useClientOf(*active);
            else
                m_servers->dropClient();
            // Calling an empty std::function throws, and the catch below would then swallow the
            // signal too, so a missing callback is simply passed over.
            if (m_reloadCatalogue) {
                auto reloading = m_reloadCatalogue();
                co_await reloading;
                if (!self)
                    co_return;
            }
        } else {
            m_servers->dropClient();
        }
        emit serversChanged();
    } catch (...) {
        // The next sync tries again.
    }
}

QCoro::Task<> RemotePlaylists::_uploadPlaylistToServer(ServerProfile profile)
{
    // Profiles that came from the backend are there already.
    if (profile.id.startsWith(remote_rows::kIdPrefix) || !m_backend.isConfigured())
        co_return;
    QString body = QStringLiteral("{");
    const std::pair<const char *, QString> fields[] = {
        {"mac", m_identity->macAddress()},
        {"name", profile.name},
        {"type", profile.type},
        {"host", profile.host},
        {"username", profile.username},
        {"password", profile.password},
        {"url", profile.url},
    };
    bool first = true;
    // The comma goes before each field but the first, which keeps the object valid JSON whatever
    // number of fields the table holds.
    for (const auto &[key, value] : fields) {
        if (!first)
            body += QLatin1Char(',');
        first = false;
        json_text::appendKey(body, key);
        json_text::appendString(body, value);
    }
    body += QLatin1Char('}');
    HttpHeaders headers = m_backend.headers();
    // Asks the backend not to send the inserted row back; the answer is not read here.
    headers.append({QByteArray("Prefer"), QByteArray("return=minimal")});
    auto posting = m_backend.http()->post(m_backend.url(QStringLiteral("/rest/v1/playlists")), headers, body.toUtf8(),
                                          m_timeout);
    co_await posting;
}

// The id and name are taken by value because a coroutine can outlive the caller's strings. A
// prefixed id names its row directly: prefix+12 asks for id=eq.12. Other profiles have no remote
// id here, so the device's mac and the name together select what is deleted.
QCoro::Task<> RemotePlaylists::_deletePlaylistFromServer(QString id, QString name)
{
    if (!m_backend.isConfigured())
        co_return;
    QString path;
    if (id.startsWith(remote_rows::kIdPrefix))
        path = QStringLiteral("/rest/v1/playlists?id=eq.") + BackendClient::filterValue(id.mid(remote_rows::kIdPrefix.size()));
    else
        path = QStringLiteral("/rest/v1/playlists?mac=eq.") + BackendClient::filterValue(m_identity->macAddress())
               + QStringLiteral("&name=eq.") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    auto deleting = m_backend.http()->deleteResource(m_backend.url(path), m_backend.headers(false), m_timeout);
    co_await deleting;
}
