#include "guide.h"

#include "catalogue_ids.h"
#include "detached.h"
#include "guide_store.h"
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

} // namespace

Guide::Guide(const Parts &parts, QObject *parent)
    : QObject(parent),
      m_servers(parts.servers),
      m_http(parts.http ? parts.http : HttpClient::shared()),
      m_path(parts.databasePath),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    try {
        m_store = std::make_unique<GuideStore>(m_path);
        reloadIndex();
    } catch (...) {
        // Without its file the player simply has no guide.
        qCWarning(lcGuide) << "guide file unusable:" << logging::currentError();
        m_store.reset();
    }
    connect(&m_fetcher, &GuideFetcher::progress, this, [this](qint64 read, qint64 total, int source, int sources) {
        const double share = total > 0 ? double(read) / double(total) : -1;
        m_progress = share < 0 ? -1 : (source + std::min(share, 1.0)) / std::max(sources, 1);
        emit progressChanged();
    });
    connect(&m_fetcher, &GuideFetcher::finished, this, [this](const GuideResult &result) {
        if (m_store && result.complete > 0) {
            try {
                m_store->setMeta(kRefreshedAt, QString::number(now()));
            } catch (...) {
                qCWarning(lcGuide) << "guide refresh time not stored:" << logging::currentError();
            }
        }
        reloadIndex();
        bump();
        setBusy(false);
        emit refreshed(result.complete, result.failed, result.programmes);
    });
    m_minute.setInterval(60s);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        bump();
        refreshIfStale();
    });
    m_minute.start();
}

Guide::~Guide() = default;

QString Guide::sourceId() const
{
    const auto &profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile)
        return {};
    if (profile->type == QLatin1String("m3u"))
        return profile->id + QLatin1String("|m3u|") + profile->url;
    return profile->id + QLatin1String("|xtream|") + profile->host + QLatin1Char('|') + profile->username;
}

void Guide::reloadIndex()
{
    m_channels.clear();
    m_map.clear();
    if (!m_store)
        return;
    try {
        for (const GuideChannel &c : m_store->catalogueChannels())
            m_channels.insert(c.streamId, c);
        m_map = m_store->mapping();
        m_panelOffset = m_store->meta(kPanelOffset).toLongLong();
    } catch (...) {
        qCWarning(lcGuide) << "guide index unreadable:" << logging::currentError();
    }
}

void Guide::bump()
{
    m_nowCache.clear();
    ++m_revision;
    emit revisionChanged();
}

void Guide::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_progress = -1;
    emit busyChanged();
    emit progressChanged();
}

void Guide::refresh()
{
    startDetached(run(true));
}

void Guide::refreshIfStale()
{
    if (m_auto && !m_busy)
        startDetached(run(false));
}

void Guide::takeM3uHints(const QString &link, M3uGuideHints hints)
{
    m_hintsLink = link;
    m_hints = std::move(hints);
}

QCoro::Task<> Guide::run(bool force)
{
    QPointer<Guide> self(this);
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (m_busy || !m_store || !profile)
        co_return;
    try {
        const QString source = sourceId();
        if (m_store->meta(kSource) != source) {
            // Another playlist: its guide starts from nothing.
            m_store->clear();
            m_store->setMeta(kSource, source);
            m_short.clear();
            reloadIndex();
            bump();
            force = true;
        }
        const qint64 refreshedAt = m_store->meta(kRefreshedAt).toLongLong();
        if (!force && refreshedAt > 0 && now() - refreshedAt < qint64(m_interval.count()))
            co_return;
    } catch (...) {
        qCWarning(lcGuide) << "guide file unusable:" << logging::currentError();
        co_return;
    }
    setBusy(true);
    try {
        GuideJob job;
        job.databasePath = m_path;
        job.stallTimeout = m_stallTimeout;
        if (profile->type == QLatin1String("m3u")) {
            if (m_hintsLink == profile->url) {
                job.urls = m_hints.guideUrls;
                job.channels = m_hints.channels;
                m_store->setMeta(kGuideUrls, job.urls.join(QLatin1Char('\n')));
            } else {
                // A start from the stored catalogue: what the last parse said.
                job.urls = m_store->meta(kGuideUrls).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                job.channels = m_store->catalogueChannels();
            }
        } else {
            const xtream::Account account(profile->host, profile->username, profile->password);
            auto checking = m_http->get(QUrl(account.baseUrl()), {}, 20s);
            const HttpResponse check = co_await checking;
            if (!self)
                co_return;
            if (check.is(200)) {
                m_panelOffset = guide_rules::panelOffset(check.body);
                m_store->setMeta(kPanelOffset, QString::number(m_panelOffset));
            }
            auto listing = m_http->get(QUrl(account.actionUrl(QStringLiteral("get_live_streams"))), {}, 120s);
            HttpResponse list = co_await listing;
            if (!self)
                co_return;
            if (list.is(200)) {
                auto decoding = QtConcurrent::run([body = std::move(list.body)] { return guide_rules::decodeLiveChannels(body); });
                job.channels = co_await decoding;
                if (!self)
                    co_return;
            } else {
                job.channels = m_store->catalogueChannels();
                job.channels.removeIf([](const GuideChannel &c) { return c.streamId.startsWith(QLatin1String("m3u_")); });
            }
            // A catalogue loaded through the account's M3U export names its channels by the
            // export's entries: they read the guide of the panel's channel behind each address.
            QList<GuideChannel> exported;
            if (m_hintsLink.startsWith(account.host() + QLatin1Char('/'))) {
                exported = m_hints.channels;
            } else {
                for (const GuideChannel &c : m_store->catalogueChannels()) {
                    if (c.streamId.startsWith(QLatin1String("m3u_")))
                        exported.append(c);
                }
            }
            QHash<QString, qsizetype> byId;
            for (qsizetype i = 0; i < job.channels.size(); ++i)
                byId.insert(job.channels.at(i).streamId, i);
            for (GuideChannel c : std::as_const(exported)) {
                const auto it = byId.constFind(guide_rules::streamIdOfUrl(c.url));
                if (it != byId.cend()) {
                    const GuideChannel &panel = job.channels.at(*it);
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
        if (job.urls.isEmpty() || job.channels.isEmpty() || sourceId() != m_store->meta(kSource)) {
            setBusy(false);
            emit refreshed(0, 0, 0);
            co_return;
        }
        int archiveDays = 0;
        for (const GuideChannel &c : std::as_const(job.channels))
            archiveDays = std::max(archiveDays, c.archiveDays);
        job.pruneBefore = now() - qint64(archiveDays) * 86400 - kKeptPast;
        if (!m_fetcher.start(job)) {
            setBusy(false);
            co_return;
        }
    } catch (...) {
        qCWarning(lcGuide) << "guide refresh failed:" << logging::currentError();
        setBusy(false);
        emit refreshed(0, 1, 0);
    }
}

void Guide::requestShortEpg(const QString &streamId)
{
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile || profile->type == QLatin1String("m3u") || streamId.isEmpty() || !nowNext(streamId).isEmpty())
        return;
    const xtream::Account account(profile->host, profile->username, profile->password);
    const QUrl url(account.shortEpgUrl(bareXtreamId(streamId), 4));
    const QString source = sourceId();
    QPointer<Guide> self(this);
    startDetached([](QPointer<Guide> self, HttpClient *http, QUrl url, QString streamId, QString source) -> QCoro::Task<> {
        auto fetching = http->get(url, {}, 15s);
        const HttpResponse response = co_await fetching;
        if (!self || !response.is(200) || self->sourceId() != source)
            co_return;
        const QList<GuideProgramme> programmes = guide_rules::decodeShortEpg(response.body, streamId);
        if (programmes.isEmpty())
            co_return;
        self->m_short.insert(streamId, programmes);
        self->bump();
    }(self, m_http, url, streamId, source));
}

QVariantMap Guide::entryOf(const GuideProgramme &p, const QString &streamId) const
{
    const qint64 t = now();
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

QVariantMap Guide::nowNext(const QString &streamId)
{
    if (const auto hit = m_nowCache.constFind(streamId); hit != m_nowCache.cend())
        return *hit;
    const qint64 t = now();
    QList<GuideProgramme> found;
    const QString key = m_map.value(streamId);
    if (m_store && !key.isEmpty()) {
        try {
            found = m_store->nowAndNext(key, t);
        } catch (...) {
            qCWarning(lcGuide) << "guide unreadable:" << logging::currentError();
        }
    }
    if (found.isEmpty() || found.first().start > t) {
        // The short EPG stands in until the guide has this channel.
        QList<GuideProgramme> quick;
        for (const GuideProgramme &p : m_short.value(streamId)) {
            if (p.stop > t && quick.size() < 2)
                quick.append(p);
        }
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
    m_nowCache.insert(streamId, out);
    return out;
}

QVariantList Guide::programmes(const QString &streamId, qint64 from, qint64 to)
{
    QVariantList out;
    const QString key = m_map.value(streamId);
    QList<GuideProgramme> found;
    if (m_store && !key.isEmpty()) {
        try {
            found = m_store->between(key, from, to);
        } catch (...) {
            qCWarning(lcGuide) << "guide unreadable:" << logging::currentError();
        }
    }
    if (found.isEmpty()) {
        for (const GuideProgramme &p : m_short.value(streamId)) {
            if (p.start < to && p.stop > from)
                found.append(p);
        }
    }
    out.reserve(found.size());
    for (const GuideProgramme &p : std::as_const(found))
        out.append(entryOf(p, streamId));
    return out;
}

bool Guide::hasArchive(const QString &streamId) const
{
    const auto it = m_channels.constFind(streamId);
    if (it == m_channels.cend() || it->archiveDays <= 0)
        return false;
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    if (!profile)
        return false;
    if (profile->type != QLatin1String("m3u"))
        return true;
    const qint64 t = now();
    return !guide_rules::catchupUrl(it->catchupMode, it->catchupSource, it->url, t - 3600, t - 1800, t).isEmpty();
}

QString Guide::archiveUrl(const QString &streamId, qint64 start, qint64 stop) const
{
    const auto it = m_channels.constFind(streamId);
    const auto profile = m_servers ? m_servers->activeServer() : std::nullopt;
    const qint64 t = now();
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
