/*
 * Hands the season and episode rules to the detail screens as QVariant values, and loads the TMDB
 * details of one title. DetailRules keeps no state and only converts what the details functions
 * return. In TmdbMetadata a changed input schedules a load, which looks up the id, fetches the
 * details for it and reports progress through stateChanged. m_loadedKey skips a load for the same
 * title, kind and language, while tickets from m_latest discard answers that a newer load has
 * overtaken.
 */
#include "detail_screens.h"

#include "app_provider.h"
#include "detached.h"

#include <QTimer>

QVariantMap DetailRules::seasonsOf(const QVariantMap &answer) const
{
    const details::Seasons s = details::seasonsOf(answer);
    return {{QStringLiteral("seasons"), s.seasons},
            {QStringLiteral("episodes"), s.episodes},
            {QStringLiteral("seasonNumber"), s.seasonNumber}};
}

QVariant DetailRules::neighbourSeason(const QVariantList &seasons, int current, int step) const
{
    // An invalid QVariant, undefined in QML, means there is no such season; a season numbered 0
    // stays a valid answer.
    const std::optional<int> n = details::neighbourSeason(seasons, current, step);
    return n ? QVariant(*n) : QVariant();
}

QVariantMap DetailRules::moveEpisode(int key, bool arabic, int focused, int count, int columns,
                                     const QVariantList &seasons, int seasonNumber) const
{
    const details::EpisodeMove m = details::moveEpisode(key, arabic, focused, count, columns, seasons, seasonNumber);
    return {{QStringLiteral("handled"), m.handled},
            {QStringLiteral("focused"), m.focused},
            {QStringLiteral("season"), m.season ? QVariant(*m.season) : QVariant()}};
}

TmdbMetadata::TmdbMetadata(QObject *parent)
    : QObject(parent)
{
}

void TmdbMetadata::setProvider(AppProvider *provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    m_service = provider ? provider->discovery()->tmdbService() : nullptr;
    emit inputChanged();
    scheduleLoad();
}

void TmdbMetadata::setService(const TmdbService *service)
{
    m_service = service;
    scheduleLoad();
}

void TmdbMetadata::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit inputChanged();
    scheduleLoad();
}

void TmdbMetadata::setKind(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit inputChanged();
    scheduleLoad();
}

void TmdbMetadata::setArabic(bool arabic)
{
    if (m_arabic == arabic)
        return;
    m_arabic = arabic;
    emit inputChanged();
    scheduleLoad();
}

QVariantList TmdbMetadata::chips() const
{
    return m_details ? details::tmdbChips(*m_details, m_arabic) : QVariantList();
}

// The inputs are set one by one when the panel is made; one load follows them all.
void TmdbMetadata::scheduleLoad()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load starts, so an input changed while the load waits for the network
        // can schedule the next one.
        m_scheduled = false;
        startDetached(load());
    });
}

QCoro::Task<> TmdbMetadata::load()
{
    // For the title Dune, kind movie and English, the key is Dune, movie and e on separate lines.
    const QString key = m_title + QLatin1Char('\n') + m_kind + QLatin1Char('\n') + (m_arabic ? u'a' : u'e');
    if (key == m_loadedKey)
        co_return;
    m_loadedKey = key;
    // Taken before the early exit below, so clearing the title also makes a request still under
    // way outdated.
    const LatestRequest::Ticket ticket = m_latest.start();
    m_details.reset();
    const TmdbService *service = m_service;
    if (!service || service->options().apiKey.isEmpty() || m_title.trimmed().isEmpty()) {
        m_loading = false;
        emit stateChanged();
        co_return;
    }
    m_loading = true;
    // The old details are already gone here, so chips() is empty while the search runs.
    emit stateChanged();
    QPointer<TmdbMetadata> self(this);
    std::optional<TmdbDetails> found;
    try {
        auto finding = service->findTmdbId(m_title, m_kind);
        const std::optional<qint64> id = co_await finding;
        // self is tested first because m_latest is a member; an overtaken load stops here and
        // saves the second request.
        if (id && self && m_latest.isLatest(ticket)) {
            auto fetching = service->fetchDetails(m_arabic ? QStringLiteral("ar-SA") : QStringLiteral("en-US"), *id, m_kind);
            found = co_await fetching;
        }
    } catch (...) {
        // A failed search or detail leaves the panel empty; nothing is reported.
    }
    // An overtaken load must leave m_loading and m_details alone, as they now belong to the newer
    // one. After a failure, found is empty and the normal ending below still clears the loading
    // state.
    if (!self || !m_latest.isLatest(ticket))
        co_return;
    m_details = std::move(found);
    m_loading = false;
    emit stateChanged();
}
