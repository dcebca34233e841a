#include "tmdb_service.h"

#include "api_security.h"

QVariantList TmdbDetails::castValue() const
{
    QVariantList list;
    list.reserve(cast.size());
    for (const TmdbCastMember &member : cast)
        list.append(QVariant::fromValue(member));
    return list;
}

TmdbOptions TmdbOptions::fromInstallation()
{
    const ApiSecurity &s = ApiSecurity::current();
    TmdbOptions o;
    o.apiBase = s.tmdbApiBase;
    o.imageBase = s.tmdbImageBase;
    o.apiKey = s.tmdbApiKey;
    return o;
}

TmdbService::TmdbService(TmdbOptions options, HttpClient *http)
    : m_options(std::move(options)), m_http(http ? http : HttpClient::shared())
{
}

namespace {
template <typename T>
QCoro::Task<T> nothing()
{
    co_return T();
}
} // namespace

QCoro::Task<StreamList> TmdbService::fetchTrendingMovies() const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::fetchTrendingSeries() const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::fetchNetflixLatest() const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::fetchDisneyLatest() const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::fetchAmazonPrimeLatest() const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::fetchShahidLatest() const { return nothing<StreamList>(); }

QCoro::Task<std::optional<qint64>> TmdbService::findTmdbId(QString, QString) const
{
    return nothing<std::optional<qint64>>();
}

QCoro::Task<std::optional<TmdbDetails>> TmdbService::fetchDetails(QString, qint64, QString) const
{
    return nothing<std::optional<TmdbDetails>>();
}

QString TmdbService::_cleanTitleForSearch(const QString &title) { return title.trimmed(); }
QString TmdbService::_yearsAgo(const QDateTime &now) { return now.addDays(-1095).toString(QStringLiteral("yyyy-MM-dd")); }
StreamModel TmdbService::_toItem(const QJsonObject &, const QString &, const QString &) { return {}; }
std::optional<StreamList> TmdbService::_parseList(const QByteArray &, const QString &, const QString &) { return std::nullopt; }
std::optional<std::optional<qint64>> TmdbService::_parseSearch(const QByteArray &) { return std::nullopt; }
std::optional<QString> TmdbService::_chooseTrailer(const QJsonArray &) { return std::nullopt; }
std::optional<TmdbDetails> TmdbService::_parseDetails(const QJsonObject &, const QString &, const QJsonArray &, const QString &) { return std::nullopt; }
QString TmdbService::_imageUrl(const QString &, const QString &) { return {}; }
QCoro::Task<StreamList> TmdbService::_fetchFromTmdb(QString, QString) const { return nothing<StreamList>(); }
QCoro::Task<StreamList> TmdbService::_fetchProviderLatest(QString, QString, QString) const { return nothing<StreamList>(); }
