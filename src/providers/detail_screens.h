#pragma once

#include "detail_rules.h"
#include "latest_request.h"
#include "tmdb_service.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

class AppProvider;

// The movie and series pages' decisions, for QML: each call hands over to a rule of
// detail_rules.h, where they are tested.
class DetailRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DetailRules(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    Q_INVOKABLE QVariantList movieChips(const StreamModel &entry, const QString &quality, double watched) const
    {
        return details::movieChips(entry, quality, watched);
    }
    Q_INVOKABLE bool showsRating(const QString &rating) const { return details::showsRating(rating); }
    Q_INVOKABLE bool showsProgress(double watched) const { return details::showsProgress(watched); }
    Q_INVOKABLE int nextAction(int action) const { return details::nextAction(action); }

    // A map of seasons, episodes and seasonNumber.
    Q_INVOKABLE QVariantMap seasonsOf(const QVariantMap &answer) const;
    Q_INVOKABLE QVariantMap seriesInfo(const QVariantMap &answer, const StreamModel &series) const
    {
        return details::seriesInfo(answer, series);
    }
    Q_INVOKABLE int seasonNumberOf(const QVariant &season) const { return details::seasonNumberOf(season); }
    // The neighbouring season's number, or undefined.
    Q_INVOKABLE QVariant neighbourSeason(const QVariantList &seasons, int current, int step) const;
    // A map of handled, focused and season (undefined when the season stays).
    Q_INVOKABLE QVariantMap moveEpisode(int key, bool arabic, int focused, int count, int columns,
                                        const QVariantList &seasons, int seasonNumber) const;
    Q_INVOKABLE double episodeScrollY(int index, int columns, double maxY) const
    {
        return details::episodeScrollY(index, columns, maxY);
    }
    Q_INVOKABLE QString episodeNumber(const QVariantMap &record, int index) const
    {
        return details::episodeNumber(record, index);
    }
    Q_INVOKABLE QString episodeTitle(const QVariantMap &record, int index, bool arabic) const
    {
        return details::episodeTitle(record, index, arabic);
    }
    Q_INVOKABLE QString episodePicture(const QVariantMap &record) const { return details::episodePicture(record); }
    Q_INVOKABLE QString episodeId(const QVariantMap &record) const { return details::episodeId(record); }
    Q_INVOKABLE StreamModel episodeEntry(const StreamModel &series, const QVariantMap &record, int index,
                                         const ServerProfile &server) const
    {
        return details::episodeEntry(series, record, index, server);
    }
    Q_INVOKABLE QString trailerUrl(const QString &key) const { return details::trailerUrl(key); }
};

// The TMDB panel's data: finds a local title on TMDB and holds its details. A newer title's load
// wins; an answer of an older one that comes back later is dropped. Without a TMDB key (or a
// service) it stays empty and asks nothing.
class TmdbMetadata : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY inputChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY inputChanged)
    Q_PROPERTY(bool arabic READ arabic WRITE setArabic NOTIFY inputChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY stateChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY stateChanged)
    Q_PROPERTY(QString trailerKey READ trailerKey NOTIFY stateChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY stateChanged)
    Q_PROPERTY(QVariantList cast READ cast NOTIFY stateChanged)

public:
    explicit TmdbMetadata(QObject *parent = nullptr);

    AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    bool arabic() const { return m_arabic; }
    void setArabic(bool arabic);

    bool isLoading() const { return m_loading; }
    bool hasDetails() const { return m_details.has_value(); }
    QVariantList chips() const;
    QString trailerKey() const { return m_details ? m_details->trailerKey.value_or(QString()) : QString(); }
    QString overview() const { return m_details ? m_details->overview : QString(); }
    QVariantList cast() const { return m_details ? m_details->castValue() : QVariantList(); }

    // Tests (and anything without a holder) hand a service directly.
    void setService(const TmdbService *service);

signals:
    void inputChanged();
    void stateChanged();

private:
    void scheduleLoad();
    QCoro::Task<> load();

    QPointer<AppProvider> m_provider;
    const TmdbService *m_service = nullptr;
    QString m_title;
    QString m_kind = QStringLiteral("movie");
    bool m_arabic = true;
    bool m_loading = false;
    bool m_scheduled = false;
    QString m_loadedKey;
    std::optional<TmdbDetails> m_details;
    LatestRequest m_latest;
};
