/*
 * Answers requests from a table of canned responses, keyed by path plus one query value. The set
 * methods fill the table on the caller's thread and the fallback handler, installed by the
 * constructor, reads it on the server's thread, both under the mutex in State. A request finds its
 * answer when the setter and selectorOf() form the same key. The static builders touch none of
 * this state and just make JSON for those answers.
 */
#include "fake_tmdb.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

struct FakeTmdb::State {
    QMutex mutex;
    // "<path>|<selector>" -> answer; the selector is the provider or language where one applies.
    QHash<QString, FakeResponse> answers;
};

namespace {

// The two numbers go to different places: code becomes the HTTP status, statusCode goes into the
// JSON body. A wrong key, for example, gives HTTP 401 with "status_code" 7.
FakeResponse tmdbError(int code, int statusCode, const char *message)
{
    QJsonObject body{{"success", false}, {"status_code", statusCode}, {"status_message", message}};
    FakeResponse r = FakeResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    r.code = code;
    return r;
}

// "/3/search/tv" with "ar-SA" gives "/3/search/tv|ar-SA"; without a selector the key still ends in
// the bar, as in "/3/movie/5|".
QString keyOf(const QString &path, const QString &selector)
{
    return path + u'|' + selector;
}

// Must agree with the setters: a path that takes a selector here needs the same one in its put()
// call, otherwise the lookup misses and the request gets 404.
QString selectorOf(const FakeRequest &request)
{
    if (request.path == QLatin1String("/3/discover/movie"))
        return request.queryValue("with_watch_providers");
    if (request.path.startsWith(QLatin1String("/3/search/")))
        return request.queryValue("language");
    return {};
}

} // namespace

FakeTmdb::FakeTmdb()
    : m_state(std::make_shared<State>())
{
    // The handler holds its own shared_ptr because m_state is declared after m_server and so is
    // destroyed first. The copy keeps the table alive until the server has gone.
    m_server.setFallback([state = m_state](const FakeRequest &request) {
        // Checked before the table, so a missing key, which reads as "", gets 401 even for a path
        // that has no answer.
        if (request.queryValue("api_key") != kApiKey)
            return tmdbError(401, 7, "Invalid API key: You must be granted a valid key.");
        QMutexLocker lock(&state->mutex);
        // A find rather than value(), which would turn a missing entry into a default
        // FakeResponse, that is, a 200 with an empty body.
        const auto it = state->answers.constFind(keyOf(request.path, selectorOf(request)));
        if (it == state->answers.cend())
            return tmdbError(404, 34, "The resource you requested could not be found.");
        // The copy is made before the lock is released, so a setter cannot replace the entry
        // halfway through.
        return *it;
    });
}

FakeTmdb::~FakeTmdb() = default;

QString FakeTmdb::apiBase() const
{
    return m_server.base() + QStringLiteral("/3");
}

TmdbOptions FakeTmdb::options(TmdbTimeouts timeouts) const
{
    TmdbOptions o;
    o.apiBase = apiBase();
    o.imageBase = kImageBase;
    o.apiKey = kApiKey;
    o.timeouts = timeouts;
    return o;
}

// Inserting under an existing key replaces the earlier answer, so the last call for a route wins.
static void put(FakeTmdb::State &state, const QString &key, const FakeResponse &response)
{
    QMutexLocker lock(&state.mutex);
    state.answers.insert(key, response);
}

void FakeTmdb::setTrending(const QString &kind, const FakeResponse &response)
{
    put(*m_state, keyOf("/3/trending/" + kind + "/day", {}), response);
}

void FakeTmdb::setDiscover(const QString &provider, const FakeResponse &response)
{
    put(*m_state, keyOf("/3/discover/movie", provider), response);
}

void FakeTmdb::setSearch(const QString &kind, const QString &language, const FakeResponse &response)
{
    put(*m_state, keyOf("/3/search/" + kind, language), response);
}

void FakeTmdb::setDetails(const QString &kind, qint64 id, const FakeResponse &response)
{
    put(*m_state, keyOf("/3/" + kind + "/" + QString::number(id), {}), response);
}

void FakeTmdb::setVideos(const QString &kind, qint64 id, const FakeResponse &response)
{
    put(*m_state, keyOf("/3/" + kind + "/" + QString::number(id) + "/videos", {}), response);
}

void FakeTmdb::reset()
{
    {
        // The inner block releases the lock before the server is called, so the state mutex is not
        // held during clearRequests().
        QMutexLocker lock(&m_state->mutex);
        m_state->answers.clear();
    }
    m_server.clearRequests();
}

QJsonObject FakeTmdb::movie(qint64 id, const QString &title, const QString &posterPath, double vote,
                            double popularity)
{
    QJsonObject o{{"id", id},
                  {"title", title},
                  {"original_title", title},
                  {"media_type", "movie"},
                  {"overview", "An overview."},
                  {"release_date", "2021-05-04"},
                  {"vote_average", vote},
                  {"vote_count", 1200},
                  {"popularity", popularity},
                  {"adult", false}};
    // An empty path becomes JSON null and not "". Both branches are wrapped in QJsonValue to give
    // the conditional one type.
    o.insert("poster_path", posterPath.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(posterPath));
    return o;
}

QJsonObject FakeTmdb::series(qint64 id, const QString &name, const QString &posterPath, double vote,
                             double popularity)
{
    QJsonObject o{{"id", id},
                  {"name", name},
                  {"original_name", name},
                  {"media_type", "tv"},
                  {"first_air_date", "2019-09-01"},
                  {"vote_average", vote},
                  {"popularity", popularity}};
    o.insert("poster_path", posterPath.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(posterPath));
    return o;
}

FakeResponse FakeTmdb::page(const QJsonArray &results)
{
    // total_pages stays 1 and total_results follows the array, so the object describes a complete
    // single-page list, also when results is empty.
    return json(QJsonObject{{"page", 1},
                            {"results", results},
                            {"total_pages", 1},
                            {"total_results", results.size()}});
}

QJsonObject FakeTmdb::video(const QString &key, const QString &type, bool official, const QString &site)
{
    return QJsonObject{{"iso_639_1", "en"}, {"name", type + " " + key}, {"key", key}, {"site", site}, {"size", 1080}, {"type", type}, {"official", official}};
}

// Any kind other than "movie" gets the series fields. The embedded videos are independent of what
// setVideos() serves at the separate path.
QJsonObject FakeTmdb::details(const QString &kind, qint64 id, const QJsonArray &videos, int castSize)
{
    QJsonArray cast;
    // Ids start at 100 and order at 0: a castSize of 3 gives ids 100 to 102, and 0 leaves an empty
    // cast array.
    for (int i = 0; i < castSize; ++i) {
        cast.append(QJsonObject{{"id", 100 + i},
                                {"name", QStringLiteral("Actor %1").arg(i)},
                                {"character", QStringLiteral("Role %1").arg(i)},
                                {"profile_path", QStringLiteral("/p%1.jpg").arg(i)},
                                {"order", i}});
    }
    QJsonObject o{{"id", id},
                  {"overview", "A long overview."},
                  {"vote_average", 7.8},
                  {"genres", QJsonArray{QJsonObject{{"id", 18}, {"name", "Drama"}},
                                        QJsonObject{{"id", 53}, {"name", "Thriller"}}}},
                  {"credits", QJsonObject{{"cast", cast}, {"crew", QJsonArray()}}},
                  {"videos", QJsonObject{{"results", videos}}}};
    if (kind == QLatin1String("movie")) {
        o.insert("title", "A Movie");
        o.insert("release_date", "2021-05-04");
        o.insert("runtime", 128);
    } else {
        o.insert("name", "A Series");
        o.insert("first_air_date", "2019-09-01");
        o.insert("episode_run_time", QJsonArray{45, 50});
    }
    return o;
}

FakeResponse FakeTmdb::json(const QJsonObject &object)
{
    return FakeResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
