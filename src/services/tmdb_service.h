#pragma once

#include "http_client.h"
#include "stream_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// One member of a title's cast.
struct TmdbCastMember {
    Q_GADGET
    QML_VALUE_TYPE(tmdbCastMember)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString character MEMBER character)
    Q_PROPERTY(QString profileUrl MEMBER profileUrl)

public:
    QString name;
    QString character;
    QString profileUrl; // "" when TMDB has no photo

    bool operator==(const TmdbCastMember &) const = default;
};

// Metadata of one title for the detail screens. From QML the optional fields read as
// undefined when absent.
struct TmdbDetails {
    Q_GADGET
    QML_VALUE_TYPE(tmdbDetails)
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(double voteAverage MEMBER voteAverage)
    Q_PROPERTY(QString releaseDate MEMBER releaseDate)
    Q_PROPERTY(QVariant runtime READ runtimeValue)
    Q_PROPERTY(QStringList genres MEMBER genres)
    Q_PROPERTY(QVariantList cast READ castValue)
    Q_PROPERTY(QVariant trailerKey READ trailerKeyValue)

public:
    QString overview;
    double voteAverage = 0;
    QString releaseDate;        // as TMDB writes it, year first
    std::optional<int> runtime; // minutes
    QStringList genres;
    QList<TmdbCastMember> cast;        // at most 12
    std::optional<QString> trailerKey; // YouTube video key

    QVariant runtimeValue() const { return runtime ? QVariant(*runtime) : QVariant(); }
    QVariant trailerKeyValue() const { return trailerKey ? QVariant(*trailerKey) : QVariant(); }
    QVariantList castValue() const;

    bool operator==(const TmdbDetails &) const = default;
};

Q_DECLARE_METATYPE(TmdbCastMember)
Q_DECLARE_METATYPE(TmdbDetails)

struct TmdbTimeouts {
    std::chrono::milliseconds list{10'000};
    std::chrono::milliseconds search{10'000};
    std::chrono::milliseconds details{10'000};
    std::chrono::milliseconds videos{8'000};
};

// Where and how the client talks to TMDB. The defaults are the installation settings.
struct TmdbOptions {
    QString apiBase;   // API v3 base, e.g. "https://api.themoviedb.org/3"
    QString imageBase; // image service host; a trailing "/t/p" is accepted and not doubled
    QString apiKey;    // empty: no request is ever made
    TmdbTimeouts timeouts;

    static TmdbOptions fromInstallation();
};

// The only client of TMDB: dashboard lists (TMDB items are StreamModels with id "tmdb_<id>",
// category "TMDB" and no URL) and the metadata of one title.
//
// Every operation turns a failure (no key, no answer, time-out, other status, malformed or
// hostile JSON) into its empty value and never throws. The service holds no state besides its
// options; an operation keeps copies of what it needs, so the service may be destroyed while one
// runs (the HttpClient must outlive it; the shared one does).
class TmdbService {
public:
    explicit TmdbService(TmdbOptions options = TmdbOptions::fromInstallation(),
                         HttpClient *http = nullptr);

    const TmdbOptions &options() const { return m_options; }
    bool hasKey() const { return !m_options.apiKey.isEmpty(); }

    // Dashboard lists; empty on any failure.
    QCoro::Task<StreamList> fetchTrendingMovies() const;    // items of type "movie"
    QCoro::Task<StreamList> fetchTrendingSeries() const;    // items of type "series"
    QCoro::Task<StreamList> fetchNetflixLatest() const;     // provider 8, US
    QCoro::Task<StreamList> fetchDisneyLatest() const;      // provider 337, US
    QCoro::Task<StreamList> fetchAmazonPrimeLatest() const; // provider 9, US
    QCoro::Task<StreamList> fetchShahidLatest() const;      // provider 1715, SA

    // TMDB id of the most popular match for a local title; kind is "movie" or "tv". Searches in
    // English, then in Arabic only when English finds nothing.
    QCoro::Task<std::optional<qint64>> findTmdbId(QString title, QString kind) const;

    // Metadata of one title in a language ("en-US" or "ar-SA"); kind is "movie" or "tv".
    QCoro::Task<std::optional<TmdbDetails>> fetchDetails(QString language, qint64 tmdbId,
                                                         QString kind) const;

    // --- Pure rules, public so they can be checked on their own. ---

    // The title as it is searched for: language and quality tags, bracketed parts, years and
    // punctuation removed, white space collapsed.
    static QString _cleanTitleForSearch(const QString &title);
    // now minus 1095 days as "yyyy-MM-dd".
    static QString _yearsAgo(const QDateTime &now = QDateTime::currentDateTime());

    // One list entry as a TMDB item of type "movie" or "series".
    static StreamModel _toItem(const QJsonObject &result, const QString &type,
                               const QString &imageBase);
    // Every object of a list answer's "results", in order; nullopt when the body is not a JSON
    // object or "results" is not a list.
    static std::optional<StreamList> _parseList(const QByteArray &body, const QString &type,
                                                const QString &imageBase);
    // The id of the most popular search result. Outer nullopt: the answer is unusable (go on
    // with the next language); inner nullopt: the best result has no id.
    static std::optional<std::optional<qint64>> _parseSearch(const QByteArray &body);
    // YouTube key chosen by the four trailer rules, or nullopt.
    static std::optional<QString> _chooseTrailer(const QJsonArray &videos);
    // The fields of a details answer; nullopt when a field read has an unexpected type. The
    // trailer is chosen from `videos`, not from the answer.
    static std::optional<TmdbDetails> _parseDetails(const QJsonObject &answer, const QString &kind,
                                                    const QJsonArray &videos,
                                                    const QString &imageBase);
    // image base + "/t/p/w500" + path, or "" when the path is empty.
    static QString _imageUrl(const QString &imageBase, const QString &path);

private:
    QCoro::Task<StreamList> _fetchFromTmdb(QString pathAndQuery, QString type) const;
    QCoro::Task<StreamList> _fetchProviderLatest(QString provider, QString region,
                                                 QString minVotes) const;

    TmdbOptions m_options;
    HttpClient *m_http;
};
