// TMDB answers: list, search and details readers, and the trailer choice.
#include "tmdb_service.h"

#include <QByteArray>
#include <QJsonDocument>

// The list and search readers take the raw bytes, so they also meet input that is not JSON. The
// trailer, details and title steps need a parsed object and run only past the check below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString imageBase = QStringLiteral("https://img.example/t/p/");

    (void)TmdbService::_parseList(body, QStringLiteral("movie"), imageBase);
    (void)TmdbService::_parseSearch(body);

    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return 0;
    const QJsonObject answer = doc.object();
    // A missing "videos" or "results", or one of another type, gives an empty array, so the
    // trailer choice also runs with no candidates.
    const QJsonArray videos = answer.value(QLatin1StringView("videos")).toObject().value(QLatin1StringView("results")).toArray();
    (void)TmdbService::_chooseTrailer(videos);
    (void)TmdbService::_parseDetails(answer, QStringLiteral("movie"), videos, imageBase);
    (void)TmdbService::_parseDetails(answer, QStringLiteral("tv"), videos, imageBase);
    (void)TmdbService::_cleanTitleForSearch(answer.value(QLatin1StringView("title")).toString());
    return 0;
}
