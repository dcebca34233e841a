/*
 * Turns TMDB's JSON answers into stream lists, title ids and title details. A public call copies
 * the options into a Context and hands it to one of three coroutines: listIn for lists, findIn for
 * the id search, detailsIn for metadata. They send their requests through get and give the answer
 * to the static parsing methods, which do no I/O and report unusable JSON as nullopt. A caller
 * that holds only a local title goes through findTmdbId first, since fetchDetails needs an id.
 */
#include "tmdb_service.h"

#include "logging.h"
#include "api_security.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Wraps each member in its own QVariant, because the QML property is declared as a QVariantList.
// The list is built anew on every read and keeps the order of cast.
QVariantList TmdbDetails::castValue() const
{
    QVariantList list;
    list.reserve(cast.size());
    for (const TmdbCastMember &member : cast)
        list.append(QVariant::fromValue(member));
    return list;
}

// Sets the two base addresses and the key; the timeouts keep the defaults of TmdbTimeouts. The
// values are copied, so a later change of the installation settings does not reach options already
// built.
TmdbOptions TmdbOptions::fromInstallation()
{
    const ApiSecurity &s = ApiSecurity::current();
    TmdbOptions o;
    o.apiBase = s.tmdbApiBase;
    o.imageBase = s.tmdbImageBase;
    o.apiKey = s.tmdbApiKey;
    return o;
}

namespace {

// Counts positions in TMDB's cast array, not members kept: an entry that is not an object still
// uses up its place. With one such entry among the first 12, the details hold 11 members.
constexpr qsizetype castLimit = 12;
// 1095 days, so a leap day in between shifts the date: 2024-06-30 leads back to 2021-07-01, not to
// 2021-06-30.
constexpr qint64 daysBack = 3 * 365;

// What one request needs, copied into its frame so that it never reaches back into the service
// after a wait.
struct Context {
    QByteArray apiBase; // encoded, no trailing slash
    QString imageBase;
    QString apiKey;
    TmdbTimeouts timeouts;
    // Not owned. contextOf fills it from the service, whose constructor has already replaced null
    // with the shared client.
    HttpClient *http = nullptr;
};

// Encodes '&', '=' and '/' too, so a value cannot split the query or the path it is put into:
// "A&B" becomes "A%26B". Other scripts are encoded as their UTF-8 bytes.
QByteArray enc(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// "<path>?api_key=<key>" followed by more query text (which must begin with '&' when present).
QByteArray request(const QByteArray &path, const Context &ctx, const QByteArray &rest)
{
    // The rest is appended as it stands, so callers encode the values inside it themselves.
    return path + "?api_key=" + enc(ctx.apiKey) + rest;
}

// The arguments are taken by value because the coroutine frame must own them while it waits;
// references to a caller's temporaries would dangle. pathAndQuery must arrive percent-encoded,
// since it is joined to the encoded base and parsed as an encoded URL.
QCoro::Task<HttpResponse> get(Context ctx, QByteArray pathAndQuery, std::chrono::milliseconds timeout)
{
    // TMDB takes no headers of ours: the key travels in the query.
    auto pending = ctx.http->get(QUrl::fromEncoded(ctx.apiBase + pathAndQuery), HttpHeaders(), timeout);
    HttpResponse response = co_await pending;
    co_return response;
}

std::optional<QJsonObject> decodeObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON with an array at the top is refused like broken JSON, so callers can look up keys
    // without another check.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool missing(const QJsonValue &v)
{
    // An absent key reads as undefined and a written null as null; both count as "no value" here.
    return v.isUndefined() || v.isNull();
}

// A JSON number holding a whole value that fits.
std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The limit lies just below 2^53 (about 9.007e15), up to which a double holds every whole
    // number exactly, so the cast below loses nothing. 603.0 gives 603, while 603.5 and infinity
    // give nullopt.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// Text of a number the way TMDB's ids and scores read: whole values without a fraction.
QString numberText(double d)
{
    // Whole values go through qint64 because the 'g' format may write a large one with an
    // exponent. 603.0 gives "603"; 7.5 takes the other way and gives "7.5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// "results" of an answer object: missing counts as empty, another type as unusable.
std::optional<QJsonArray> resultsOf(const QJsonObject &answer)
{
    const QJsonValue results = answer.value("results"_L1);
    if (missing(results))
        return QJsonArray();
    // The type is tested before toArray, which would turn any other type into an empty array and
    // so hide an unusable answer behind an empty one.
    if (!results.isArray())
        return std::nullopt;
    return results.toArray();
}

// Reads the fields of a details answer. Missing and null fields take their defaults; a field of
// any other type than the expected one marks the whole answer unusable.
struct StrictReader {
    // Once false it stays false. Reading goes on after a bad field, so the caller has to test it
    // after the last read and then drop what it gathered.
    bool ok = true;

    // nullopt stands for a missing field as well as for a wrong type; ok is what tells the two
    // apart.
    std::optional<QString> text(const QJsonObject &o, QLatin1StringView key)
    {
        const QJsonValue v = o.value(key);
        if (missing(v))
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<double> number(const QJsonObject &o, QLatin1StringView key)
    {
        const QJsonValue v = o.value(key);
        if (missing(v))
            return std::nullopt;
        if (!v.isDouble()) {
            ok = false;
            return std::nullopt;
        }
        return v.toDouble();
    }

    // Takes a value instead of a key, because the running time sits either in a field or in the
    // first element of a list. 142 gives 142 and 0 is kept, while 42.5, -1, text or a number
    // beyond int clears ok.
    std::optional<int> minutes(const QJsonValue &v)
    {
        if (missing(v))
            return std::nullopt;
        const std::optional<qint64> whole = wholeNumber(v);
        if (!whole || *whole < 0 || *whole > std::numeric_limits<int>::max()) {
            ok = false;
            return std::nullopt;
        }
        return int(*whole);
    }

    QJsonArray array(const QJsonObject &o, QLatin1StringView key)
    {
        const QJsonValue v = o.value(key);
        if (missing(v))
            return {};
        if (!v.isArray()) {
            ok = false;
            return {};
        }
        return v.toArray();
    }

    // A missing object comes back empty, so a nested read such as "cast" inside "credits" ends in
    // an empty list and leaves ok as it was.
    QJsonObject object(const QJsonObject &o, QLatin1StringView key)
    {
        const QJsonValue v = o.value(key);
        if (missing(v))
            return {};
        if (!v.isObject()) {
            ok = false;
            return {};
        }
        return v.toObject();
    }
};

// Videos of a details answer ("videos" -> "results"); nullopt when either has the wrong type.
std::optional<QJsonArray> embeddedVideos(const QJsonObject &answer)
{
    // Missing videos give an empty list and not nullopt, because detailsIn reacts differently: an
    // empty list leads to a second request, nullopt gives up the whole answer.
    const QJsonValue videos = answer.value("videos"_L1);
    if (missing(videos))
        return QJsonArray();
    if (!videos.isObject())
        return std::nullopt;
    return resultsOf(videos.toObject());
}

// The key of a video as text; nullopt when it has none usable.
std::optional<QString> videoKey(const QJsonObject &video)
{
    const QJsonValue key = video.value("key"_L1);
    // An empty string counts as no key, so _chooseTrailer goes on to its next rule instead of
    // returning a key that names no video.
    if (key.isString() && !key.toString().isEmpty())
        return key.toString();
    if (key.isDouble())
        return numberText(key.toDouble());
    return std::nullopt;
}

// Runs one list request from start to end. A missing key, another status, an unusable body and an
// exception all become an empty list, so the caller cannot tell them from a list without entries;
// of these, the exception is what gets logged here.
QCoro::Task<StreamList> listIn(Context ctx, QByteArray pathAndQuery, QString type)
{
    if (ctx.apiKey.isEmpty())
        co_return StreamList();
    try {
        auto pending = get(ctx, pathAndQuery, ctx.timeouts.list);
        const HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return StreamList();
        co_return TmdbService::_parseList(response.body, type, ctx.imageBase).value_or(StreamList());
    } catch (...) {
        qCWarning(lcTmdb) << "list failed:" << logging::currentError();
        co_return StreamList();
    }
}

QCoro::Task<std::optional<qint64>> findIn(Context ctx, QString title, QString kind)
{
    if (ctx.apiKey.isEmpty() || title.trimmed().isEmpty())
        co_return std::nullopt;
    const QString cleaned = TmdbService::_cleanTitleForSearch(title);
    // Tested again because cleaning can use up the whole title: "4K HD" is not blank before it and
    // empty after it. An empty query is not sent.
    if (cleaned.isEmpty())
        co_return std::nullopt;
    // Arabic is asked only when English finds nothing: English titles are what most panels use.
    for (const QString &language : {u"en-US"_s, u"ar-SA"_s}) {
        // The try sits inside the loop so that an exception in the English round still leaves the
        // Arabic round its turn. Each round gets the full search timeout, so with the defaults two
        // slow rounds can add up to 20 seconds.
        try {
            const QByteArray path = "/search/" + enc(kind);
            auto pending = get(ctx,
                               request(path, ctx,
                                       "&language=" + enc(language) + "&query=" + enc(cleaned)
                                           + "&include_adult=false"),
                               ctx.timeouts.search);
            const HttpResponse response = co_await pending;
            if (!response.is(200))
                continue;
            // The outer optional decides whether the loop goes on, the inner one is the result. A
            // best match without an id therefore ends the search with nothing, and Arabic is not
            // asked.
            if (const auto found = TmdbService::_parseSearch(response.body))
                co_return *found;
        } catch (...) {
            qCWarning(lcTmdb) << "search failed:" << logging::currentError();
        }
    }
    co_return std::nullopt;
}

// Asks for details, credits and videos in one request and, when that brings no videos, for the
// English videos in a second one. The first answer must be usable or nothing is returned; a
// failure of the second costs only the trailer.
QCoro::Task<std::optional<TmdbDetails>> detailsIn(Context ctx, QString language, qint64 id,
                                                  QString kind)
{
    if (ctx.apiKey.isEmpty())
        co_return std::nullopt;
    try {
        // This is the path of the title, such as "/movie/603", not its name; the second request
        // extends it to "/movie/603/videos".
        const QByteArray title = "/" + enc(kind) + "/" + QByteArray::number(id);
        auto pending = get(ctx,
                           request(title, ctx,
                                   "&language=" + enc(language)
                                       + "&append_to_response=credits,videos"
                                         "&include_video_language=en,ar,null"),
                           ctx.timeouts.details);
        const HttpResponse response = co_await pending;
        if (!response.is(200))
            co_return std::nullopt;
        const std::optional<QJsonObject> answer = decodeObject(response.body);
        if (!answer)
            co_return std::nullopt;
        // A wrongly typed "videos" has to be caught here: _parseDetails gets the videos as a
        // separate argument and does not look at this part of the answer.
        std::optional<QJsonArray> videos = embeddedVideos(*answer);
        if (!videos)
            co_return std::nullopt;

        // Answers in some languages carry no videos; the English list usually has the trailer.
        if (videos->isEmpty()) {
            // A try of its own keeps an exception from reaching the outer handler, which would
            // throw away the details already received.
            try {
                auto fallback = get(ctx, request(title + "/videos", ctx, "&language=en-US"),
                                    ctx.timeouts.videos);
                const HttpResponse more = co_await fallback;
                if (more.is(200)) {
                    if (const auto object = decodeObject(more.body)) {
                        if (const auto results = resultsOf(*object))
                            videos = *results;
                    }
                }
            } catch (...) {
                qCWarning(lcTmdb) << "videos fallback failed:" << logging::currentError();
            }
        }
        // The videos are passed on their own because the answer still holds the empty list when
        // the second request supplied them.
        co_return TmdbService::_parseDetails(*answer, kind, *videos, ctx.imageBase);
    } catch (...) {
        qCWarning(lcTmdb) << "details failed:" << logging::currentError();
        co_return std::nullopt;
    }
}

} // namespace

TmdbService::TmdbService(TmdbOptions options, HttpClient *http)
    : m_options(std::move(options)),
      m_http(http ? http : HttpClient::shared())
{
}

// Strips every trailing slash because the request paths begin with one: "host/3//" becomes
// "host/3", and "/search/movie" then joins it with a single slash. The base is encoded here so
// that get can simply join bytes.
static Context contextOf(const TmdbOptions &o, HttpClient *http)
{
    QString base = o.apiBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return {QUrl(base).toEncoded(), o.imageBase, o.apiKey, o.timeouts, http};
}

// Not a coroutine itself: the Context is built from the members before listIn first waits.
// pathAndQuery is sent as written, so it must already contain the key and encoded values.
QCoro::Task<StreamList> TmdbService::_fetchFromTmdb(QString pathAndQuery, QString type) const
{
    return listIn(contextOf(m_options, m_http), pathAndQuery.toUtf8(), std::move(type));
}

QCoro::Task<StreamList> TmdbService::fetchTrendingMovies() const
{
    return _fetchFromTmdb(u"/trending/movie/day?api_key="_s + enc(m_options.apiKey)
                              + u"&language=en-US"_s,
                          u"movie"_s);
}

// The path says "tv", but the items get the type "series", from which _toItem also derives
// isSeries.
QCoro::Task<StreamList> TmdbService::fetchTrendingSeries() const
{
    return _fetchFromTmdb(u"/trending/tv/day?api_key="_s + enc(m_options.apiKey)
                              + u"&language=en-US"_s,
                          u"series"_s);
}

// The arguments enter the query unencoded, so they must be plain digits and letters like those
// passed below. "Latest" means released within the last 1095 days; the order within that span is
// by popularity, not by date.
QCoro::Task<StreamList> TmdbService::_fetchProviderLatest(QString provider, QString region,
                                                          QString minVotes) const
{
    return _fetchFromTmdb(u"/discover/movie?api_key="_s + enc(m_options.apiKey)
                              + u"&with_watch_providers="_s + provider + u"&watch_region="_s + region
                              + u"&sort_by=popularity.desc&primary_release_date.gte="_s + _yearsAgo()
                              + u"&vote_count.gte="_s + minVotes + u"&language=en-US"_s,
                          u"movie"_s);
}

QCoro::Task<StreamList> TmdbService::fetchNetflixLatest() const
{
    return _fetchProviderLatest(u"8"_s, u"US"_s, u"100"_s);
}

QCoro::Task<StreamList> TmdbService::fetchDisneyLatest() const
{
    return _fetchProviderLatest(u"337"_s, u"US"_s, u"100"_s);
}

QCoro::Task<StreamList> TmdbService::fetchAmazonPrimeLatest() const
{
    return _fetchProviderLatest(u"9"_s, u"US"_s, u"100"_s);
}

QCoro::Task<StreamList> TmdbService::fetchShahidLatest() const
{
    // Fewer votes: regional titles rarely reach a hundred.
    return _fetchProviderLatest(u"1715"_s, u"SA"_s, u"20"_s);
}

QCoro::Task<std::optional<qint64>> TmdbService::findTmdbId(QString title, QString kind) const
{
    return findIn(contextOf(m_options, m_http), std::move(title), std::move(kind));
}

// The kind serves twice: it is part of the request path, and in _parseDetails "movie" selects
// "runtime" while any other value selects "episode_run_time".
QCoro::Task<std::optional<TmdbDetails>> TmdbService::fetchDetails(QString language, qint64 tmdbId,
                                                                  QString kind) const
{
    return detailsIn(contextOf(m_options, m_http), std::move(language), tmdbId, std::move(kind));
}

// "EN - The Matrix (1999) 4K" loses "EN", then "4K", then "(1999)", then the dash; what is left
// collapses to "The Matrix". The result can be empty, which findIn checks.
QString TmdbService::_cleanTitleForSearch(const QString &title)
{
    // Default QRegularExpression keeps \b, \w and \d to ASCII, so Arabic letters are not word
    // characters here.
    using RE = QRegularExpression;
    // Order matters: brackets go together with their content before the punctuation step, which
    // would otherwise remove only the brackets and leave the words inside. In "OSN+ " the tag step
    // takes just "OSN", since no word boundary follows the plus, and the punctuation step removes
    // the rest.
    static const RE steps[] = {
        RE(u"\\bAR\\b|\\bEN\\b|\\bUS\\b"_s, RE::CaseInsensitiveOption),
        RE(u"\\b4K\\b|\\bHD\\b|\\bFHD\\b|\\bUHD\\b|\\bSD\\b"_s, RE::CaseInsensitiveOption),
        RE(u"\\bOSN\\+?\\b|\\bMOVIES?\\b"_s, RE::CaseInsensitiveOption),
        RE(u"[\\(\\[][^)\\]]*[\\)\\]]"_s),
        RE(u"\\b(19|20)\\d{2}\\b"_s),
        RE(u"[^\\w\\x{0600}-\\x{06FF}\\s]"_s),
    };
    static const RE spaces(u"\\s+"_s);
    QString text = title;
    // Each match becomes a space and not nothing, so that its neighbours stay separate words:
    // "Up[HD]Down" ends as "Up Down".
    for (const RE &step : steps)
        text.replace(step, u" "_s);
    text.replace(spaces, u" "_s);
    return text.trimmed();
}

QString TmdbService::_yearsAgo(const QDateTime &now)
{
    return now.addDays(-daysBack).toString(u"yyyy-MM-dd"_s);
}

QString TmdbService::_imageUrl(const QString &imageBase, const QString &path)
{
    if (path.isEmpty())
        return {};
    QString base = imageBase.trimmed();
    // Slashes go first, or "host/t/p/" would not be recognised below as ending in "/t/p". With the
    // path "/abc.jpg", both "host" and "host/t/p/" give "host/t/p/w500/abc.jpg".
    while (base.endsWith(u'/'))
        base.chop(1);
    // The installation setting may already name the "/t/p" folder.
    if (base.endsWith(u"/t/p"_s))
        base.chop(4);
    // Slashes in the path stay unencoded, and none is added in front of it, so the path has to
    // bring its leading slash.
    return base + u"/t/p/w500"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// Lenient where _parseDetails is strict: a field of the wrong type falls back to a default here,
// so one odd entry does not cost the whole list.
StreamModel TmdbService::_toItem(const QJsonObject &r, const QString &type, const QString &imageBase)
{
    StreamModel item;
    const QJsonValue id = r.value("id"_L1);
    item.id = u"tmdb_"_s + (id.isDouble() ? numberText(id.toDouble()) : id.toString());
    const QJsonValue title = r.value("title"_L1);
    const QJsonValue name = r.value("name"_L1);
    // TMDB names movies in "title" and series in "name". The first of the two that is a string
    // wins, even when it is empty.
    item.name = title.isString()  ? title.toString()
                : name.isString() ? name.toString()
                                  : u"Unknown"_s;
    item.url = QString();
    item.streamType = type;
    item.categoryName = u"TMDB"_s;
    item.iconUrl = _imageUrl(imageBase, r.value("poster_path"_L1).toString());
    const QJsonValue vote = r.value("vote_average"_L1);
    if (vote.isDouble()) {
        // The number's own text: 7 is "7", 7.25 is "7.25".
        item.rating = QString::number(vote.toDouble(), 'g', QLocale::FloatingPointShortest);
    } else {
        item.rating = u"0.0"_s;
    }
    item.isSeries = type == u"series"_s;
    item.isFavorite = false;
    item.lastPosition = 0;
    item.totalDuration = 0;
    return item;
}

std::optional<StreamList> TmdbService::_parseList(const QByteArray &body, const QString &type,
                                                  const QString &imageBase)
{
    const std::optional<QJsonObject> answer = decodeObject(body);
    if (!answer)
        return std::nullopt;
    const std::optional<QJsonArray> results = resultsOf(*answer);
    if (!results)
        return std::nullopt;
    StreamList items;
    items.reserve(results->size());
    for (const QJsonValue &r : *results) {
        // Entries that are not objects are skipped without making the list unusable, so it can be
        // shorter than "results".
        if (r.isObject())
            items.append(_toItem(r.toObject(), type, imageBase));
    }
    return items;
}

std::optional<std::optional<qint64>> TmdbService::_parseSearch(const QByteArray &body)
{
    const std::optional<QJsonObject> answer = decodeObject(body);
    if (!answer)
        return std::nullopt;
    const std::optional<QJsonArray> results = resultsOf(*answer);
    if (!results)
        return std::nullopt;
    QList<QJsonObject> found;
    for (const QJsonValue &r : *results) {
        if (r.isObject())
            found.append(r.toObject());
    }
    // No result is reported like an unusable answer, which is what sends findIn on to the next
    // language.
    if (found.isEmpty())
        return std::nullopt;
    // A missing or non-numeric popularity counts as 0.0, which places the entry behind those with
    // a positive value.
    const auto popularity = [](const QJsonObject &r) {
        const QJsonValue p = r.value("popularity"_L1);
        return p.isDouble() ? p.toDouble() : 0.0;
    };
    // Stable: among equal popularity TMDB's own order stands.
    std::stable_sort(found.begin(), found.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        return popularity(a) > popularity(b);
    });
    // Only the top entry is considered; the second is not tried when the id is bad. A missing id
    // ends the search, while text or a fraction such as 12.5 makes the answer unusable.
    const QJsonValue id = found.first().value("id"_L1);
    if (missing(id))
        return std::optional<qint64>();
    const std::optional<qint64> whole = wholeNumber(id);
    if (!whole)
        return std::nullopt;
    return std::optional<qint64>(*whole);
}

std::optional<QString> TmdbService::_chooseTrailer(const QJsonArray &videos)
{
    using Rule = bool (*)(const QJsonObject &);
    // Ordered from the most to the least wanted kind. Each rule scans the whole list before the
    // next one starts, so an official trailer at the end beats a teaser at the beginning.
    static const Rule rules[] = {
        [](const QJsonObject &v) {
            return v.value("site"_L1) == "YouTube"_L1 && v.value("type"_L1) == "Trailer"_L1
                   && v.value("official"_L1) == QJsonValue(true);
        },
        [](const QJsonObject &v) {
            return v.value("site"_L1) == "YouTube"_L1 && v.value("type"_L1) == "Trailer"_L1;
        },
        [](const QJsonObject &v) {
            return v.value("site"_L1) == "YouTube"_L1 && v.value("type"_L1) == "Teaser"_L1;
        },
        [](const QJsonObject &v) {
            // This rule tests the key itself and so passes over videos without one, which the
            // earlier rules do not.
            return v.value("site"_L1) == "YouTube"_L1 && videoKey(v).has_value();
        },
    };
    // With a keyless official trailer followed by a teaser that has a key, rules one and two both
    // stop at the trailer and yield nothing; rule three then returns the teaser's key.
    for (const Rule rule : rules) {
        for (const QJsonValue &value : videos) {
            if (!value.isObject() || !rule(value.toObject()))
                continue;
            // The first match decides the rule; without a key the next rule gets its turn.
            if (auto key = videoKey(value.toObject()))
                return key;
            break;
        }
    }
    return std::nullopt;
}

std::optional<TmdbDetails> TmdbService::_parseDetails(const QJsonObject &answer, const QString &kind,
                                                      const QJsonArray &videos,
                                                      const QString &imageBase)
{
    // One reader serves the whole answer, so a single wrongly typed field among those read rejects
    // everything, however many fields were fine.
    StrictReader read;
    TmdbDetails d;
    d.overview = read.text(answer, "overview"_L1).value_or(QString());
    d.voteAverage = read.number(answer, "vote_average"_L1).value_or(0.0);
    // Movies carry "release_date" and series "first_air_date". An empty string in the first is
    // still a value and keeps the second from being read.
    if (auto date = read.text(answer, "release_date"_L1))
        d.releaseDate = *date;
    else
        d.releaseDate = read.text(answer, "first_air_date"_L1).value_or(QString());

    if (kind == u"movie"_s) {
        d.runtime = read.minutes(answer.value("runtime"_L1));
    } else {
        const QJsonArray runTimes = read.array(answer, "episode_run_time"_L1);
        // The first entry stands for the series: [45, 60] gives 45. An empty list leaves runtime
        // absent and is no error.
        if (!runTimes.isEmpty())
            d.runtime = read.minutes(runTimes.first());
    }

    // A genre that is not an object is skipped, but an object whose name is not text clears
    // read.ok and so rejects the answer.
    for (const QJsonValue &genre : read.array(answer, "genres"_L1)) {
        const QString name = genre.isObject()
                                 ? read.text(genre.toObject(), "name"_L1).value_or(QString())
                                 : QString();
        if (!name.isEmpty())
            d.genres.append(name);
    }

    const QJsonArray cast = read.array(read.object(answer, "credits"_L1), "cast"_L1);
    // Entries past the limit are not read, so a wrong type there does not reject the answer.
    for (qsizetype i = 0; i < std::min(cast.size(), castLimit); ++i) {
        if (!cast.at(i).isObject())
            continue;
        const QJsonObject c = cast.at(i).toObject();
        TmdbCastMember member;
        member.name = read.text(c, "name"_L1).value_or(QString());
        member.character = read.text(c, "character"_L1).value_or(QString());
        member.profileUrl = _imageUrl(imageBase, read.text(c, "profile_path"_L1).value_or(QString()));
        d.cast.append(member);
    }

    d.trailerKey = _chooseTrailer(videos);
    // Must stay behind the last read, because any of the reads above may clear it.
    if (!read.ok)
        return std::nullopt;
    return d;
}
