/*
 * Keeps a programme guide in a database file and answers synchronous questions about it from
 * in-memory caches, which coroutines fill later. A refresh goes from run(), which checks the
 * file's owner and age and builds a job, through the fetcher to finish(), which reloads the index.
 * bump() then raises m_revision and queues every cached answer still kept for another read; a read
 * that sees the revision move while it waited stores its result and goes again. Jobs given to m_db
 * carry copies and touch no members, and coroutines here test a QPointer after an await before
 * they use the object again.
 */
#include "guide.h"

#include "catalogue_ids.h"
#include "detached.h"
#include "guide_database.h"
#include "http_client.h"
#include "logging.h"
#include "server_manager.h"
#include "xtream_json.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using namespace std::chrono_literals;

namespace {

// Programmes that ended this long ago stay for the grid even without an archive.
constexpr qint64 kKeptPast = 6 * 3600;

const QString kSource = QStringLiteral("source");
const QString kRefreshedAt = QStringLiteral("refreshedAt");
const QString kGuideUrls = QStringLiteral("guideUrls");
const QString kPanelOffset = QStringLiteral("panelOffset");

// Channels per read of now and next: one job on the guide's thread, one change of the rows.
constexpr qsizetype kNowBatch = 200;
// Beyond this many, what was read is dropped rather than read again when the guide changes.
constexpr qsizetype kKeptNow = 5000;
// The same limit as for now and next, counted in cached time spans: one channel asked for three
// different spans takes three entries.
constexpr qsizetype kKeptProgrammes = 300;

// What the guide keeps in memory of its file.
struct GuideIndex {
    QList<GuideChannel> channels;
    QHash<QString, QString> map;
    qint64 panelOffset = 0;
};

// What a refresh first looks at.
struct GuideFacts {
    // Set when the file belonged to another source and was emptied, so run() must empty the copies
    // in memory too.
    bool cleared = false;
    // Stays 0 when the file holds no refresh time, because toLongLong() gives 0 for an empty
    // string; run() takes 0 as never refreshed.
    qint64 refreshedAt = 0;
};

} // namespace

Guide::Guide(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_servers(parts.servers),
      m_http(parts.http ? parts.http : HttpClient::shared()),
      m_path(parts.databasePath),
      m_db(std::make_unique<GuideDatabase>(parts.databasePath)),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // The first index arrives later through the event loop; until then m_map is empty, and
    // channels are answered as if the guide had nothing on them.
    reload();
    connect(&m_fetcher, &GuideFetcher::progress, this, [this](qint64 read, qint64 total, int source, int sources) {
        const double share = total > 0 ? double(read) / double(total) : -1;
        // Spreads the share of one source over all of them: source 1 (counted from 0) of 2, half
        // read, gives (1 + 0.5) / 2 = 0.75. The min() holds a source that sends more than it
        // announced at its own end, and the max() avoids dividing by zero.
        m_progress = share < 0 ? -1 : (source + std::min(share, 1.0)) / std::max(sources, 1);
        emit progressChanged();
    });
    // finish() takes the result by value, since the coroutine goes on after the reference the
    // signal passed has ended.
    connect(&m_fetcher, &GuideFetcher::finished, this, [this](const GuideResult &result) { startDetached(finish(result)); });
    m_minute.setInterval(60s);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        // Bumped even when the file is unchanged, because which programme is on depends on the
        // clock and the cached entries carry progress computed at read time.
        bump();
        refreshIfStale();
    });
    m_minute.start();
}

// Defined here because the header only forward-declares GuideDatabase, and the unique_ptr needs
// the complete type to delete it.
Guide::~Guide() = default;

// The identity a stored guide is matched against: run() clears the file when this string differs
// from the one kept in it. The password is left out, so changing it alone keeps the guide, while
// another host, user name or playlist address starts a new one.
QString Guide::sourceId() const
{
    const auto &profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile)
        return {};
    if (profile->type == QLatin1String("m3u"))
        return profile->id + QLatin1String("|m3u|") + profile->url;
    return profile->id + QLatin1String("|xtream|") + profile->host + QLatin1Char('|') + profile->username;
}

void Guide::reload()
{
    startDetached(reloadAndBump());
}

// The index has to be in place before the bump, since the reads that bump() queues look up their
// keys in m_map.
QCoro::Task<> Guide::reloadAndBump()
{
    QPointer<Guide> self(this);
    auto loading = loadIndex();
    co_await loading;
    if (self)
        bump();
}

QCoro::Task<> Guide::loadIndex()
{
    QPointer<Guide> self(this);
    // The lambda captures nothing of this object: it runs on the guide's thread and hands its
    // result back, and members are changed only after the await.
    auto reading = m_db->queue([](GuideStore &store) {
        GuideIndex index;
        index.channels = store.catalogueChannels();
        index.map = store.mapping();
        index.panelOffset = store.meta(kPanelOffset).toLongLong();
        return index;
    });
    GuideIndex index;
    try {
        index = co_await reading;
    } catch (...) {
        // Without its file the player simply has no guide.
        qCWarning(lcGuide) << "guide index unreadable:" << logging::currentError();
    }
    if (!self)
        co_return;
    // A failed read leaves the local index empty, and that empty index still replaces what was in
    // memory.
    m_channels.clear();
    for (const GuideChannel &c : std::as_const(index.channels))
        m_channels.insert(c.streamId, c);
    m_map = std::move(index.map);
    m_panelOffset = index.panelOffset;
}

QCoro::Task<> Guide::finish(GuideResult result)
{
    QPointer<Guide> self(this);
    // Only a refresh with at least one complete source stamps the time. After a total failure the
    // old time stands, so a guide that was stale stays stale and the minute timer tries again.
    if (result.complete > 0) {
        auto writing = m_db->queue([at = now()](GuideStore &store) { store.setMeta(kRefreshedAt, QString::number(at)); });
        try {
            co_await writing;
        } catch (...) {
            qCWarning(lcGuide) << "guide refresh time not stored:" << logging::currentError();
        }
        if (!self)
            co_return;
    }
    auto loading = loadIndex();
    co_await loading;
    if (!self)
        co_return;
    // The new index is loaded and the revision raised before refreshed() goes out, so a listener
    // that asks at that moment works with the new mapping.
    bump();
    setBusy(false);
    emit refreshed(result.complete, result.failed, result.programmes);
}

void Guide::writeMeta(const QString &key, const QString &value)
{
    // The lambda has no captures and receives the future as a parameter, which is copied into the
    // coroutine's frame; a capture would live in the temporary closure and be gone after this
    // statement.
    startDetached([](QFuture<void> writing) -> QCoro::Task<> {
        try {
            co_await writing;
        } catch (...) {
            qCWarning(lcGuide) << "guide fact not stored:" << logging::currentError();
        }
    }(m_db->queue([key, value](GuideStore &store) { store.setMeta(key, value); })));
}

QCoro::Task<> Guide::settled()
{
    QPointer<Guide> self(this);
    do {
        // Reads asked for in this pass start now rather than after the round trip.
        if (m_nowScheduled) {
            // The timer set by wantNow() still fires later, and then finds either a running read
            // or an empty queue, so taking its work over here is harmless.
            m_nowScheduled = false;
            startDetached(readNowBatches());
        }
        // An empty job that finishes after those queued ahead of it. One pass may not be enough,
        // as a read overtaken by a bump queues itself again, so the loop runs until nothing is
        // wanted.
        auto waiting = m_db->queue([](GuideStore &) {});
        try {
            co_await waiting;
        } catch (...) {
            // An unusable file has nothing queued either.
        }
        if (!self)
            co_return;
    } while (m_nowReading || !m_nowQueue.isEmpty() || !m_programmesWanted.isEmpty());
}

void Guide::bump()
{
    // Raised before anything is queued: reads already on their way compare their own snapshot with
    // it and repeat themselves, which is why wanted ids can be skipped below.
    ++m_revision;
    // What was read stays shown until it is read again.
    if (m_nowCache.size() > kKeptNow) {
        m_nowCache.clear();
    } else {
        // wantNow() changes only the queue and the wanted set and leaves reading to the event
        // loop, so the cache is not modified while it is iterated.
        for (auto it = m_nowCache.cbegin(); it != m_nowCache.cend(); ++it)
            wantNow(it.key());
    }
    if (m_programmesCache.size() > kKeptProgrammes) {
        m_programmesCache.clear();
    } else {
        const QStringList keys = m_programmesCache.keys();
        for (const QString &key : keys) {
            // Takes apart the key built by programmes(): "42|1000|4600" gives channel 42 from 1000
            // to 4600.
            const QStringList parts = key.split(QLatin1Char('|'));
            if (parts.size() != 3 || m_programmesWanted.contains(key))
                continue;
            m_programmesWanted.insert(key);
            QTimer::singleShot(0, this, [this, key, id = parts.at(0), from = parts.at(1).toLongLong(), to = parts.at(2).toLongLong()] {
                startDetached(readProgrammesInto(key, id, from, to));
            });
        }
    }
    emit revisionChanged();
}

void Guide::setBusy(bool busy)
{
    // Returning early on an unchanged state also keeps m_progress, which is otherwise reset to
    // unknown at both the start and the end of a refresh.
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_progress = -1;
    emit busyChanged();
    emit progressChanged();
}

void Guide::refresh()
{
    // Forcing skips only the age test; while another refresh is checking or running, the call does
    // nothing.
    startDetached(run(true));
}

void Guide::refreshIfStale()
{
    if (m_auto && !m_busy)
        startDetached(run(false));
}

void Guide::takeM3uHints(const QString &link, M3uGuideHints hints)
{
    // The link is kept beside the hints so that run() can tell whether they belong to the active
    // playlist.
    m_hintsLink = link;
    m_hints = std::move(hints);
}

QCoro::Task<> Guide::run(bool force)
{
    QPointer<Guide> self(this);
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (m_busy || m_checking || !profile)
        co_return;
    const QString source = sourceId();
    // Covers the wait for the file, when m_busy is not yet set; without it a second call could
    // pass the test above and start a parallel refresh.
    m_checking = true;
    auto checking = m_db->queue([source](GuideStore &store) {
        GuideFacts facts;
        if (store.meta(kSource) != source) {
            // Another playlist: its guide starts from nothing.
            store.clear();
            store.setMeta(kSource, source);
            facts.cleared = true;
        }
        facts.refreshedAt = store.meta(kRefreshedAt).toLongLong();
        return facts;
    });
    GuideFacts facts;
    try {
        facts = co_await checking;
    } catch (...) {
        qCWarning(lcGuide) << "guide file unusable:" << logging::currentError();
        if (self)
            m_checking = false;
        co_return;
    }
    if (!self)
        co_return;
    m_checking = false;
    // The copies in memory describe the previous playlist and must go with the file's contents. An
    // emptied guide is then fetched whatever its stored time says.
    if (facts.cleared) {
        m_short.clear();
        m_channels.clear();
        m_map.clear();
        m_panelOffset = 0;
        bump();
        force = true;
    }
    // With the default interval of 14400 seconds, a guide 14399 seconds old is left alone and one
    // of 14400 is fetched.
    if (m_busy || (!force && facts.refreshedAt > 0 && now() - facts.refreshedAt < qint64(m_interval.count())))
        co_return;
    // From here each way out has to clear the flag, or later refreshes would be refused; the catch
    // block does so for exceptions.
    setBusy(true);
    // The stored catalogue's channels, read on the guide's thread.
    const auto storedChannels = [this]() -> QCoro::Task<QList<GuideChannel>> {
        auto reading = m_db->queue([](GuideStore &store) { return store.catalogueChannels(); });
        co_return co_await reading;
    };
    try {
        GuideJob job;
        job.databasePath = m_path;
        job.stallTimeout = m_stallTimeout;
        if (profile->type == QLatin1String("m3u")) {
            if (m_hintsLink == profile->url) {
                job.urls = m_hints.guideUrls;
                job.channels = m_hints.channels;
                // Stored as one line per address, so that a later start without a fresh parse can
                // split them again in the branch below.
                writeMeta(kGuideUrls, job.urls.join(QLatin1Char('\n')));
            } else {
                // A start from the stored catalogue: what the last parse said.
                auto reading = m_db->queue([](GuideStore &store) {
                    return std::make_pair(store.meta(kGuideUrls), store.catalogueChannels());
                });
                auto [urls, channels] = co_await reading;
                if (!self)
                    co_return;
                // Skipping empty parts turns an empty stored value into an empty list rather than
                // a list with one empty address, which the emptiness test further down relies on.
                job.urls = urls.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                job.channels = std::move(channels);
            }
        } else {
            const xtream::Account account(profile->host, profile->username, profile->password);
            auto checkingAccount = m_http->get(QUrl(account.baseUrl()), {}, 20s);
            const HttpResponse check = co_await checkingAccount;
            if (!self)
                co_return;
            if (check.is(200)) {
                // Set at once for archive addresses and also written to the file, because finish()
                // loads the offset back from there. If the account cannot be read, the earlier
                // offset stays in use.
                m_panelOffset = guide_rules::panelOffset(check.body);
                writeMeta(kPanelOffset, QString::number(m_panelOffset));
            }
            auto listing = m_http->get(QUrl(account.actionUrl(QStringLiteral("get_live_streams"))), {}, 120s);
            HttpResponse list = co_await listing;
            if (!self)
                co_return;
            // The catalogue's channels as stored: the panel's when its list cannot be read, and
            // the entries of its M3U export.
            QList<GuideChannel> stored;
            if (!list.is(200) || !m_hintsLink.startsWith(account.host() + QLatin1Char('/'))) {
                auto reading = storedChannels();
                stored = co_await reading;
                if (!self)
                    co_return;
            }
            if (list.is(200)) {
                auto decoding = QtConcurrent::run([body = std::move(list.body)] { return guide_rules::decodeLiveChannels(body); });
                job.channels = co_await decoding;
                if (!self)
                    co_return;
            } else {
                job.channels = stored;
                // The export's entries are taken out here because they are appended again below,
                // completed from the panel's channels; left in, they would appear twice.
                job.channels.removeIf([](const GuideChannel &c) { return c.streamId.startsWith(QLatin1String("m3u_")); });
            }
            // A catalogue loaded through the account's M3U export names its channels by the
            // export's entries: they read the guide of the panel's channel behind each address.
            QList<GuideChannel> exported;
            if (m_hintsLink.startsWith(account.host() + QLatin1Char('/'))) {
                exported = m_hints.channels;
            } else {
                for (const GuideChannel &c : std::as_const(stored)) {
                    if (c.streamId.startsWith(QLatin1String("m3u_")))
                        exported.append(c);
                }
            }
            // Maps a panel id to its position in job.channels. The positions stay valid because
            // the loop below only appends; if an id occurs twice, the later one wins.
            QHash<QString, qsizetype> byId;
            for (qsizetype i = 0; i < job.channels.size(); ++i)
                byId.insert(job.channels.at(i).streamId, i);
            for (GuideChannel c : std::as_const(exported)) {
                const auto it = byId.constFind(guide_rules::streamIdOfUrl(c.url));
                if (it != byId.cend()) {
                    // This reference points into job.channels, so everything is copied from it
                    // before the append, which may move the list's storage.
                    const GuideChannel &panel = job.channels.at(*it);
                    // The entry's own guide id and positive number take precedence over the
                    // panel's, while archive days and the adult mark are always the panel's. An
                    // entry matching no panel channel is appended unchanged.
                    if (c.epgId.isEmpty())
                        c.epgId = panel.epgId;
                    c.archiveDays = panel.archiveDays;
                    if (c.number <= 0)
                        c.number = panel.number;
                    c.adult = panel.adult;
                }
                job.channels.append(c);
            }
            if (list.is(200))
                emit panelChannelsRead(job.channels);
            job.urls = QStringList{account.xmltvUrl()};
        }
        // The active playlist may have changed during the awaits above; a job built for the old
        // one would fill a file that is about to belong to another.
        if (job.urls.isEmpty() || job.channels.isEmpty() || sourceId() != source) {
            setBusy(false);
            emit refreshed(0, 0, 0);
            co_return;
        }
        int archiveDays = 0;
        for (const GuideChannel &c : std::as_const(job.channels))
            archiveDays = std::max(archiveDays, c.archiveDays);
        // The longest archive of any channel decides how far back programmes are kept for all:
        // with 7 days the limit lies 604800 + 21600 = 626400 seconds before now. The cast keeps
        // the product from being computed in int.
        job.pruneBefore = now() - qint64(archiveDays) * 86400 - kKeptPast;
        // Once the fetcher has started, the busy flag stays set past the end of this coroutine and
        // is cleared by finish().
        if (!m_fetcher.start(job)) {
            setBusy(false);
            co_return;
        }
    } catch (...) {
        qCWarning(lcGuide) << "guide refresh failed:" << logging::currentError();
        if (!self)
            co_return;
        setBusy(false);
        emit refreshed(0, 1, 0);
    }
}

void Guide::requestShortEpg(const QString &streamId)
{
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile || profile->type == QLatin1String("m3u") || streamId.isEmpty())
        return;
    const xtream::Account account(profile->host, profile->username, profile->password);
    const QUrl url(account.shortEpgUrl(bareXtreamId(streamId), 4));
    const QString source = sourceId();
    QPointer<Guide> self(this);
    // Everything the coroutine needs is passed as a parameter, for the same lifetime reason as in
    // writeMeta().
    startDetached([](QPointer<Guide> self, HttpClient *http, QUrl url, QString streamId, QString source) -> QCoro::Task<> {
        // Only a channel the guide has nothing on now asks the panel.
        auto reading = self->readNowNext(streamId);
        const QVariantMap known = co_await reading;
        if (!self || !known.isEmpty())
            co_return;
        auto fetching = http->get(url, {}, 15s);
        const HttpResponse response = co_await fetching;
        // The request may outlast a switch of playlist, and the same stream id could then mean
        // another channel.
        if (!self || !response.is(200) || self->sourceId() != source)
            co_return;
        const QList<GuideProgramme> programmes = guide_rules::decodeShortEpg(response.body, streamId);
        if (programmes.isEmpty())
            co_return;
        // The bump makes cached now and next entries be read again, which is how the answer
        // reaches the rows through nowEntry(). An empty answer stores nothing, so a later request
        // asks the panel again.
        self->m_short.insert(streamId, programmes);
        self->bump();
    }(self, m_http, url, streamId, source));
}

QVariantMap Guide::entryOf(const GuideProgramme &p, const QString &streamId) const
{
    const qint64 t = now();
    // At least 1, so a programme whose stop is not after its start cannot cause a division by
    // zero. From 1000 to 4600, at 1900, progress is 900 / 3600 = 0.25.
    const qint64 length = std::max<qint64>(1, p.stop - p.start);
    return QVariantMap{
        {QStringLiteral("title"), p.title},
        {QStringLiteral("description"), p.description},
        {QStringLiteral("start"), p.start},
        {QStringLiteral("stop"), p.stop},
        {QStringLiteral("startText"), guide_rules::clockText(p.start)},
        {QStringLiteral("stopText"), guide_rules::clockText(p.stop)},
        {QStringLiteral("progress"), std::clamp(double(t - p.start) / double(length), 0.0, 1.0)},
        {QStringLiteral("past"), p.stop <= t},
        {QStringLiteral("live"), p.start <= t && t < p.stop},
        {QStringLiteral("archive"), p.start < t && !archiveUrl(streamId, p.start, p.stop).isEmpty()},
    };
}

QVariantMap Guide::nowEntry(const QString &streamId, QList<GuideProgramme> found, qint64 t) const
{
    // A first programme that starts later means a gap in the guide now, which counts as having
    // nothing.
    if (found.isEmpty() || found.first().start > t) {
        // The short EPG stands in until the guide has this channel.
        QList<GuideProgramme> quick;
        for (const GuideProgramme &p : m_short.value(streamId)) {
            if (p.stop > t && quick.size() < 2)
                quick.append(p);
        }
        // Taken only if it has something on now; otherwise the result stays empty, which
        // requestShortEpg() reads as a reason to ask the panel.
        if (!quick.isEmpty() && quick.first().start <= t)
            found = quick;
    }
    QVariantMap out;
    if (!found.isEmpty() && found.first().start <= t) {
        out = entryOf(found.first(), streamId);
        if (found.size() > 1) {
            out.insert(QStringLiteral("nextTitle"), found.at(1).title);
            out.insert(QStringLiteral("nextStart"), found.at(1).start);
            out.insert(QStringLiteral("nextStartText"), guide_rules::clockText(found.at(1).start));
        }
    }
    return out;
}

QVariantMap Guide::nowNext(const QString &streamId)
{
    const auto hit = m_nowCache.constFind(streamId);
    // An empty map is a hit as well, so a channel without a guide is not read again on every call,
    // only after a bump.
    if (hit != m_nowCache.cend())
        return *hit;
    wantNow(streamId);
    return {};
}

void Guide::wantNow(const QString &streamId)
{
    // An id stays in the wanted set until it has been read with the guide unchanged, so it stands
    // in the queue at most once.
    if (streamId.isEmpty() || m_nowWanted.contains(streamId))
        return;
    m_nowWanted.insert(streamId);
    m_nowQueue.append(streamId);
    // The rows a view builds in one pass ask together: one read for all of them.
    if (!m_nowScheduled && !m_nowReading) {
        // No timer is needed while a read is running, because its loop keeps going until the queue
        // is empty and takes in ids added meanwhile.
        m_nowScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_nowScheduled = false;
            startDetached(readNowBatches());
        });
    }
}

QCoro::Task<> Guide::readNowBatches()
{
    if (m_nowReading)
        co_return;
    QPointer<Guide> self(this);
    m_nowReading = true;
    while (!m_nowQueue.isEmpty()) {
        // With 450 ids waiting, the passes take 200, 200 and 50.
        const QStringList ids = m_nowQueue.mid(0, kNowBatch);
        m_nowQueue.remove(0, ids.size());
        QList<std::pair<QString, QString>> keys; // stream id, guide channel key
        for (const QString &id : ids) {
            const QString key = m_map.value(id);
            // An id without a guide key is not looked up in the file but still goes through
            // nowEntry() below, where the short EPG may answer for it.
            if (!key.isEmpty())
                keys.append({id, key});
        }
        const qint64 t = now();
        // Taken before the await, so a bump() during the read shows up as a difference afterwards.
        const int asked = m_revision;
        QHash<QString, QList<GuideProgramme>> found;
        if (!keys.isEmpty()) {
            auto reading = m_db->queue([keys, t](GuideStore &store) {
                QHash<QString, QList<GuideProgramme>> out;
                for (const auto &[id, key] : keys)
                    out.insert(id, store.nowAndNext(key, t));
                return out;
            });
            try {
                found = co_await reading;
            } catch (...) {
                qCWarning(lcGuide) << "guide unreadable:" << logging::currentError();
            }
            if (!self)
                co_return;
        }
        // The guide changed while they were read: shown as read, and read again.
        const bool stale = asked != m_revision;
        for (const QString &id : ids) {
            m_nowCache.insert(id, nowEntry(id, found.value(id), t));
            // A stale id goes straight back to the queue and keeps its place in the wanted set,
            // which stops wantNow() from adding it a second time.
            if (stale)
                m_nowQueue.append(id);
            else
                m_nowWanted.remove(id);
        }
        ++m_nowRevision;
        // Sent after the cache is filled, so a slot that calls nowNext() for these ids gets the
        // new entries.
        emit nowNextRead(ids);
        emit nowNextChanged();
    }
    m_nowReading = false;
}

// Goes past m_nowCache in both directions, neither answering from it nor filling it. The id is
// taken by value because the coroutine may outlive the caller's string.
QCoro::Task<QVariantMap> Guide::readNowNext(QString streamId)
{
    QPointer<Guide> self(this);
    const QString key = m_map.value(streamId);
    const qint64 t = now();
    QList<GuideProgramme> found;
    if (!key.isEmpty()) {
        auto reading = m_db->queue([key, t](GuideStore &store) { return store.nowAndNext(key, t); });
        try {
            found = co_await reading;
        } catch (...) {
            qCWarning(lcGuide) << "guide unreadable:" << logging::currentError();
        }
        if (!self)
            co_return QVariantMap();
    }
    co_return nowEntry(streamId, found, t);
}

QVariantList Guide::programmes(const QString &streamId, qint64 from, qint64 to)
{
    const QString cacheKey = streamId + QLatin1Char('|') + QString::number(from) + QLatin1Char('|') + QString::number(to);
    const auto hit = m_programmesCache.constFind(cacheKey);
    if (hit != m_programmesCache.cend())
        return *hit;
    // The key stays in the wanted set until a read ends with the guide unchanged, so repeated
    // calls for the same span start a single read.
    if (!streamId.isEmpty() && !m_programmesWanted.contains(cacheKey)) {
        m_programmesWanted.insert(cacheKey);
        // Started from the event loop: a read that answers at once never changes the guide in
        // the middle of the binding that asked.
        QTimer::singleShot(0, this, [this, cacheKey, streamId, from, to] {
            startDetached(readProgrammesInto(cacheKey, streamId, from, to));
        });
    }
    return {};
}

QCoro::Task<> Guide::readProgrammesInto(QString cacheKey, QString streamId, qint64 from, qint64 to)
{
    QPointer<Guide> self(this);
    const int asked = m_revision;
    auto reading = readProgrammes(streamId, from, to);
    QVariantList found = co_await reading;
    if (!self)
        co_return;
    m_programmesCache.insert(cacheKey, found);
    // The key is deliberately left in the wanted set here: it keeps programmes() and bump() from
    // starting a second read beside the one scheduled now.
    if (asked != m_revision) {
        // The guide changed while it was read: read again.
        QTimer::singleShot(0, this, [this, cacheKey, streamId, from, to] {
            startDetached(readProgrammesInto(cacheKey, streamId, from, to));
        });
    } else {
        m_programmesWanted.remove(cacheKey);
    }
    ++m_programmesRevision;
    emit programmesChanged();
}

QCoro::Task<QVariantList> Guide::readProgrammes(QString streamId, qint64 from, qint64 to)
{
    QPointer<Guide> self(this);
    const QString key = m_map.value(streamId);
    QList<GuideProgramme> found;
    if (!key.isEmpty()) {
        auto reading = m_db->queue([key, from, to](GuideStore &store) { return store.between(key, from, to); });
        try {
            found = co_await reading;
        } catch (...) {
            qCWarning(lcGuide) << "guide unreadable:" << logging::currentError();
        }
        if (!self)
            co_return QVariantList();
    }
    if (found.isEmpty()) {
        for (const GuideProgramme &p : m_short.value(streamId)) {
            // Overlap with a half-open span: for 1000 to 2000, a programme from 400 to 1000 is
            // left out and one from 1999 to 2600 is included.
            if (p.start < to && p.stop > from)
                found.append(p);
        }
    }
    QVariantList out;
    out.reserve(found.size());
    for (const GuideProgramme &p : std::as_const(found))
        out.append(entryOf(p, streamId));
    co_return out;
}

bool Guide::hasArchive(const QString &streamId) const
{
    const auto it = m_channels.constFind(streamId);
    if (it == m_channels.cend() || it->archiveDays <= 0)
        return false;
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile)
        return false;
    // For a panel account the archive days alone decide; an M3U channel must also yield a catch-up
    // address.
    if (profile->type != QLatin1String("m3u"))
        return true;
    const qint64 t = now();
    // Tries a sample half hour, from 60 to 30 minutes ago, only to see whether the channel's
    // catch-up settings give an address at all.
    return !guide_rules::catchupUrl(it->catchupMode, it->catchupSource, it->url, t - 3600, t - 1800, t).isEmpty();
}

QString Guide::archiveUrl(const QString &streamId, qint64 start, qint64 stop) const
{
    const auto it = m_channels.constFind(streamId);
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    const qint64 t = now();
    // The order matters, as the iterator may be used only once it is known not to be the end. The
    // start must lie inside the archive window: with 3 days and now at 1000000, the earliest one
    // accepted is 740800.
    if (it == m_channels.cend() || !profile || it->archiveDays <= 0 || start >= t || stop <= start
        || start < t - qint64(it->archiveDays) * 86400)
        return {};
    if (profile->type == QLatin1String("m3u"))
        return guide_rules::catchupUrl(it->catchupMode, it->catchupSource, it->url, start, stop, t);
    // An entry of the account's M3U export carries the panel's id in its address.
    const QString panelId = it->url.isEmpty() ? bareXtreamId(streamId) : guide_rules::streamIdOfUrl(it->url);
    if (panelId.isEmpty())
        return {};
    const xtream::Account account(profile->host, profile->username, profile->password);
    return account.timeshiftUrl(panelId, guide_rules::timeshiftStart(start, m_panelOffset),
                                guide_rules::timeshiftMinutes(start, stop));
}
