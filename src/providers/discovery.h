#pragma once

#include "list_models.h"
#include "stream_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcoroqmltask.h>

#include <chrono>
#include <optional>

class DatabaseService;
class Library;
class TmdbService;

// The home dashboard: local rows of the catalogue, TMDB's trending and provider lists with
// their local matches, and the discovery operations the home screen offers on a title (resolve
// a TMDB title to a playable one, similar titles, a smart pick).
class Discovery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Discovery belongs to AppProvider")

    Q_PROPERTY(StreamListModel *featuredMovies READ featuredMovies CONSTANT)
    Q_PROPERTY(StreamListModel *dashboardLive READ dashboardLive CONSTANT)
    Q_PROPERTY(StreamListModel *dashboardMovies READ dashboardMovies CONSTANT)
    Q_PROPERTY(StreamListModel *trendingMovies READ trendingMovies CONSTANT)
    Q_PROPERTY(StreamListModel *trendingSeries READ trendingSeries CONSTANT)
    Q_PROPERTY(StreamListModel *netflixLatest READ netflixLatest CONSTANT)
    Q_PROPERTY(StreamListModel *disneyLatest READ disneyLatest CONSTANT)
    Q_PROPERTY(StreamListModel *amazonPrimeLatest READ amazonPrimeLatest CONSTANT)
    Q_PROPERTY(StreamListModel *shahidLatest READ shahidLatest CONSTANT)
    Q_PROPERTY(StreamListModel *localTrendingMovies READ localTrendingMovies CONSTANT)
    Q_PROPERTY(StreamListModel *localTrendingSeries READ localTrendingSeries CONSTANT)
    Q_PROPERTY(StreamListModel *topRatedMovies READ topRatedMovies CONSTANT)
    Q_PROPERTY(StreamListModel *topRatedSeries READ topRatedSeries CONSTANT)

public:
    // `tmdb` may be null: the TMDB rows then stay empty.
    Discovery(DatabaseService *db, Library *library, const TmdbService *tmdb, QObject *parent = nullptr);
    ~Discovery() override;

    // Local rows first (rowsChanged), then the TMDB lists and their local matches (rowsChanged).
    QCoro::Task<> _loadDashboard();
    // Re-reads the local rows a download of `type` ("movie" or "series") changes.
    QCoro::Task<> _refreshDashboardRows(QString type);
    // Local entries of `type` whose titles match the TMDB items, in TMDB order.
    QCoro::Task<StreamList> _matchTrendingLocal(QString type, StreamList tmdbItems);
    // The playable local entry behind a TMDB item; a local entry is returned unchanged.
    QCoro::Task<std::optional<StreamModel>> resolveTmdbToLocal(StreamModel entry);
    // At most 8 local entries with titles close to the entry's, best first.
    QCoro::Task<StreamList> findSimilarLocal(StreamModel entry);
    // One random but sensible entry of the type, not repeating itself until the pool is used up.
    QCoro::Task<std::optional<StreamModel>> smartPick(QString type);
    // What a tapped poster leads to: the local entry to open (the poster's own, or the one behind
    // a TMDB item), else the close local titles to choose from (empty: nothing to offer).
    struct PosterChoice {
        std::optional<StreamModel> local;
        StreamList similar;
    };
    QCoro::Task<PosterChoice> _onPosterTap(StreamModel entry);
    // titles::_matchTitles on a worker thread.
    static QCoro::Task<StreamList> _matchTitlesOffThread(StreamList local, StreamList tmdbItems);

    // The same for QML: an entry or null, a list of entries.
    Q_INVOKABLE QCoro::QmlTask smartPickQml(const QString &type);
    Q_INVOKABLE QCoro::QmlTask resolveTmdbToLocalQml(const StreamModel &entry);
    Q_INVOKABLE QCoro::QmlTask findSimilarLocalQml(const StreamModel &entry);
    // A map of "local" (an entry or null) and "similar" (a list of entries).
    Q_INVOKABLE QCoro::QmlTask posterTapQml(const StreamModel &entry);
    // "8K", "4K", "FHD", "HD", "SD" or "".
    Q_INVOKABLE QString qualityOf(const QString &name) const;

    const TmdbService *tmdbService() const { return m_tmdb; }
    // How long a load waits for the six TMDB lists together (tests shorten it).
    void setTmdbListWait(std::chrono::milliseconds wait) { m_tmdbListWait = wait; }
    const QSet<QString> &recentlyPicked() const { return m_recentlyPicked; }

    StreamListModel *featuredMovies() const { return m_featuredMovies.get(); }
    StreamListModel *dashboardLive() const { return m_dashboardLive.get(); }
    StreamListModel *dashboardMovies() const { return m_dashboardMovies.get(); }
    StreamListModel *trendingMovies() const { return m_trendingMovies.get(); }
    StreamListModel *trendingSeries() const { return m_trendingSeries.get(); }
    StreamListModel *netflixLatest() const { return m_netflixLatest.get(); }
    StreamListModel *disneyLatest() const { return m_disneyLatest.get(); }
    StreamListModel *amazonPrimeLatest() const { return m_amazonPrimeLatest.get(); }
    StreamListModel *shahidLatest() const { return m_shahidLatest.get(); }
    StreamListModel *localTrendingMovies() const { return m_localTrendingMovies.get(); }
    StreamListModel *localTrendingSeries() const { return m_localTrendingSeries.get(); }
    StreamListModel *topRatedMovies() const { return m_topRatedMovies.get(); }
    StreamListModel *topRatedSeries() const { return m_topRatedSeries.get(); }

signals:
    void rowsChanged();

private:
    DatabaseService *m_db;
    Library *m_library;
    const TmdbService *m_tmdb;
    std::chrono::milliseconds m_tmdbListWait{12'000};
    QSet<QString> m_recentlyPicked;

    std::unique_ptr<StreamListModel> m_featuredMovies = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_dashboardLive = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_dashboardMovies = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_trendingMovies = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_trendingSeries = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_netflixLatest = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_disneyLatest = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_amazonPrimeLatest = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_shahidLatest = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_localTrendingMovies = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_localTrendingSeries = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_topRatedMovies = std::make_unique<StreamListModel>();
    std::unique_ptr<StreamListModel> m_topRatedSeries = std::make_unique<StreamListModel>();
};
