/*
 * Answers two paths on a FakeServer that the caller owns: the JSON API, where the action query
 * item picks the answer, and the playlist export. The constructor routes both to handlers that
 * lock the shared State, build the answer from its categories, entries and series details, and
 * record when they did so. Setters change that State under the same mutex, so a test can alter the
 * content between requests. An override replaces the answer for its key before credentials or
 * content are looked at. The generated functions build large catalogues as text, and
 * serveGenerated() installs them as overrides.
 */
#include "fake_xtream.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QMutexLocker>

using xtream::EntryKind;

namespace {

const QString kApiPath = QStringLiteral("/player_api.php");
const QString kExportPath = QStringLiteral("/get.php");

// Anything that is not an array is written as an object, so a null value comes out as "{}".
QByteArray compact(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Gives the numeric list that goes beside the text category_id: "3" becomes [3], while "" or "abc"
// becomes an empty array.
QJsonArray categoryIds(const QString &categoryId)
{
    bool ok = false;
    const int n = categoryId.toInt(&ok);
    return ok ? QJsonArray{n} : QJsonArray{};
}

} // namespace

// Shared between the FakeXtream object and the two route handlers. Its methods take no lock
// themselves: the caller has to hold the mutex for the whole call, as the answers combine several
// fields.
struct FakeXtream::State {
    mutable QMutex mutex;
    QString host;
    quint16 port = 0;
    QString username;
    QString password;
    QJsonObject userInfoExtra;
    // 200 means a refusal is told in the body alone ("auth" 0); another value is sent as the HTTP
    // status with the same body.
    int rejectStatus = 200;
    // Keyed by int(EntryKind), as is entries. A kind that was never filled reads as an empty array
    // and is served as "[]".
    QHash<int, QJsonArray> categories;
    QHash<int, QJsonArray> entries;
    // Keyed by the series id as decimal text, the form idText() gives and the series_id query item
    // arrives in.
    QHash<QString, QJsonObject> seriesInfo;
    bool gzip = false;
    std::chrono::milliseconds delay{0};
    // Keyed by action name, by kAccountCheck for an API request without an action, or by kExport
    // for the playlist.
    QHash<QString, FakeResponse> overrides;
    QList<FakeXtream::Answered> answered;

    // Uses the same keys as overrides. Just two paths lead here, so a request that is not for the
    // API is an export. The time is taken when the answer has been built, before the server waits
    // out any delay.
    void stamp(const FakeRequest &request)
    {
        QString key = kExport;
        if (request.path == kApiPath) {
            const QString action = request.queryValue(QStringLiteral("action"));
            key = action.isEmpty() ? kAccountCheck : action;
        }
        answered.append({key, std::chrono::steady_clock::now()});
    }

    // Everything below runs with the mutex held.
    FakeResponse finish(FakeResponse response) const
    {
        // Overwrites both fields whatever the response held. Overrides are returned without
        // passing through here, so they keep their own gzip and delay.
        response.gzip = gzip;
        response.delay = delay;
        return response;
    }

    bool accepts(const FakeRequest &request) const
    {
        return request.queryValue(QStringLiteral("username")) == username
               && request.queryValue(QStringLiteral("password")) == password;
    }

    QJsonObject accountAnswer() const
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject user{
            {"username", username},
            {"password", password},
            {"message", "Welcome"},
            {"auth", 1},
            {"status", "Active"},
            {"exp_date", "1893456000"},
            {"is_trial", "0"},
            {"active_cons", "0"},
            {"created_at", "1700000000"},
            {"max_connections", "1"},
            {"allowed_output_formats", QJsonArray{"m3u8", "ts", "rtmp"}},
        };
        // Runs after the defaults, so an extra field with a known name replaces it: {"status":
        // "Expired"} changes the status and leaves the other fields alone.
        for (auto it = userInfoExtra.begin(); it != userInfoExtra.end(); ++it)
            user.insert(it.key(), it.value());
        // Both time fields come from the one reading of now, so they cannot differ by a second
        // within an answer.
        const QJsonObject server{
            {"url", "127.0.0.1"},
            {"port", QString::number(port)},
            {"https_port", "443"},
            {"server_protocol", "http"},
            {"rtmp_port", "8880"},
            {"timezone", "UTC"},
            {"timestamp_now", now},
            {"time_now", QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss")},
        };
        return QJsonObject{{"user_info", user}, {"server_info", server}};
    }

    // The order of the checks decides the result: override, credentials, account check, lists,
    // series details. An override therefore answers even when the username or password is wrong.
    FakeResponse api(const FakeRequest &request) const
    {
        const QString action = request.queryValue(QStringLiteral("action"));
        const QString key = action.isEmpty() ? kAccountCheck : action;
        if (overrides.contains(key))
            return overrides.value(key);
        if (!accepts(request)) {
            const QByteArray denied = R"({"user_info":{"auth":0}})";
            if (rejectStatus != 200)
                return finish(FakeResponse::status(rejectStatus, denied));
            return finish(FakeResponse::json(denied));
        }
        if (action.isEmpty())
            return finish(FakeResponse::json(compact(accountAnswer())));
        for (EntryKind kind : {EntryKind::Live, EntryKind::Movie, EntryKind::Series}) {
            if (action == xtream::categoriesAction(kind))
                return finish(FakeResponse::json(compact(categories.value(int(kind)))));
            if (action == xtream::streamsAction(kind))
                return finish(FakeResponse::json(compact(entries.value(int(kind)))));
        }
        if (action == kSeriesInfo) {
            const QString id = request.queryValue(QStringLiteral("series_id"));
            // An id without details still gets a 200. Here "episodes" is an empty array, whereas
            // makeSeriesInfo() writes an object keyed by season, so a client meets both shapes.
            const QJsonObject unknown{{"seasons", QJsonArray{}},
                                      {"info", QJsonObject{{"name", QJsonValue::Null}}},
                                      {"episodes", QJsonArray{}}};
            return finish(FakeResponse::json(compact(seriesInfo.value(id, unknown))));
        }
        // An action that matches none of the above gets an empty list, not an error status.
        return finish(FakeResponse::json("[]"));
    }

    // Compares ids as text, so a numeric 3 matches a stored "3" and the other way round. The first
    // match wins; without one the result is empty and the playlist entry gets an empty
    // group-title.
    QString categoryName(EntryKind kind, const QJsonValue &id) const
    {
        const QString wanted = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        for (const QJsonValue &c : categories.value(int(kind))) {
            const QJsonValue cid = c.toObject().value("category_id");
            const QString text = cid.isDouble() ? QString::number(cid.toInteger()) : cid.toString();
            if (text == wanted)
                return c.toObject().value("category_name").toString();
        }
        return {};
    }

    static QString idText(const QJsonValue &id)
    {
        return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    }

    QByteArray m3u() const
    {
        const xtream::Account account(host, username, password);
        QString out = QStringLiteral("#EXTM3U\n");
        auto add = [&out](const QString &name, const QString &logo, const QString &group,
                          const QString &url, const QString &guideId = QString()) {
            // The five values go in through one arg() call, which replaces all markers in a single
            // pass. With chained calls, a name that contains "%2" would have the next value put
            // into it.
            out += QStringLiteral("#EXTINF:-1 tvg-id=\"%5\" tvg-name=\"%1\" tvg-logo=\"%2\" group-title=\"%3\",%1\n%4\n")
                       .arg(name, logo, group, url, guideId);
        };
        // Live entries carry their guide id, as panels write it.
        for (const QJsonValue &v : entries.value(int(EntryKind::Live))) {
            const QJsonObject e = v.toObject();
            add(e.value("name").toString(), e.value("stream_icon").toString(),
                categoryName(EntryKind::Live, e.value("category_id")),
                account.liveUrl(idText(e.value("stream_id"))), e.value("epg_channel_id").toString());
        }
        for (const QJsonValue &v : entries.value(int(EntryKind::Movie))) {
            const QJsonObject e = v.toObject();
            add(e.value("name").toString(), e.value("stream_icon").toString(),
                categoryName(EntryKind::Movie, e.value("category_id")),
                account.movieUrl(idText(e.value("stream_id")), e.value("container_extension").toString()));
        }
        const QString seriesPrefix = account.playbackPrefix(u"series");
        for (const QJsonValue &v : entries.value(int(EntryKind::Series))) {
            const QJsonObject e = v.toObject();
            // A series without details yields an empty object here and so adds no lines to the
            // playlist; the list of series alone is not enough to export it.
            const QJsonObject info = seriesInfo.value(idText(e.value("series_id")));
            const QJsonObject seasons = info.value("episodes").toObject();
            // The seasons are object keys and come in text order, so season "10" is written before
            // season "2".
            for (auto season = seasons.begin(); season != seasons.end(); ++season) {
                for (const QJsonValue &ep : season.value().toArray()) {
                    const QJsonObject episode = ep.toObject();
                    add(episode.value("title").toString(), e.value("cover").toString(),
                        categoryName(EntryKind::Series, e.value("category_id")),
                        seriesPrefix + xtream::Account::encode(idText(episode.value("id"))) + '.'
                            + episode.value("container_extension").toString());
                }
            }
        }
        return out.toUtf8();
    }

    // Wrong credentials give 401 here whatever rejectStatus holds; that setting affects the API
    // path alone.
    FakeResponse exportAnswer(const FakeRequest &request) const
    {
        if (overrides.contains(kExport))
            return overrides.value(kExport);
        if (!accepts(request))
            return finish(FakeResponse::status(401));
        return finish(FakeResponse::ok(m3u(), "audio/x-mpegurl", "utf-8"));
    }
};

// The server is kept by reference, so it must outlive this object, and it should be listening
// already, since its address and port are read once here.
FakeXtream::FakeXtream(FakeServer &server, QString username, QString password)
    : m_server(server),
      m_state(std::make_shared<State>())
{
    // Filled without the lock because no handler can see the state until the routes are added
    // below.
    m_state->host = server.base();
    m_state->port = server.port();
    m_state->username = std::move(username);
    m_state->password = std::move(password);
    std::shared_ptr<State> state = m_state;
    // The handler captures the shared_ptr and not this, so a request still running while the fake
    // is destroyed has valid state to work on.
    server.route(kApiPath, [state](const FakeRequest &request) {
        QMutexLocker lock(&state->mutex);
        FakeResponse response = state->api(request);
        // Stamped under the same lock that built the answer, so the order of the log is the order
        // in which answers were made.
        state->stamp(request);
        return response;
    });
    server.route(kExportPath, [state](const FakeRequest &request) {
        QMutexLocker lock(&state->mutex);
        FakeResponse response = state->exportAnswer(request);
        state->stamp(request);
        return response;
    });
}

// Takes the paths off the server, which may go on serving other routes. The State is freed once
// the last handler copy is gone.
FakeXtream::~FakeXtream()
{
    m_server.unroute(kApiPath);
    m_server.unroute(kExportPath);
}

QString FakeXtream::host() const
{
    // Needs no lock: host is written in the constructor, before the handlers exist, and not
    // changed afterwards.
    return m_state->host;
}

QString FakeXtream::username() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->username;
}

QString FakeXtream::password() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->password;
}

void FakeXtream::setCredentials(const QString &username, const QString &password)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->username = username;
    m_state->password = password;
}

// Replaces the whole set of extra fields from an earlier call; it does not merge with it. An empty
// object brings back the defaults.
void FakeXtream::setUserInfo(const QJsonObject &extra)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->userInfoExtra = extra;
}

void FakeXtream::setRejectStatus(int status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->rejectStatus = status;
}

// Replaces the full list for the kind, while addCategory() appends to it. setEntries() and the add
// methods for entries divide the work the same way.
void FakeXtream::setCategories(EntryKind kind, const QJsonArray &categories)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->categories.insert(int(kind), categories);
}

void FakeXtream::setEntries(EntryKind kind, const QJsonArray &entries)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->entries.insert(int(kind), entries);
}

QJsonArray FakeXtream::entries(EntryKind kind) const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->entries.value(int(kind));
}

void FakeXtream::addCategory(EntryKind kind, const QString &id, const QString &name)
{
    QMutexLocker lock(&m_state->mutex);
    // operator[] creates an empty array on first use, and the reference must not be used after the
    // lock is released.
    QJsonArray &list = m_state->categories[int(kind)];
    list.append(QJsonObject{{"category_id", id}, {"category_name", name}, {"parent_id", 0}});
}

// Returns a copy of the stored entry, so changing the result does not change what is served;
// setEntries() does that. Ids are not checked for duplicates.
QJsonObject FakeXtream::addLive(int streamId, const QString &name, const QString &categoryId)
{
    QMutexLocker lock(&m_state->mutex);
    QJsonArray &list = m_state->entries[int(EntryKind::Live)];
    const QJsonObject entry{
        {"num", list.size() + 1},
        {"name", name},
        {"stream_type", "live"},
        {"stream_id", streamId},
        {"stream_icon", QStringLiteral("http://img.example/live/%1.png").arg(streamId)},
        {"epg_channel_id", QJsonValue::Null},
        {"added", "1700000000"},
        {"is_adult", "0"},
        {"category_id", categoryId},
        {"category_ids", categoryIds(categoryId)},
        {"custom_sid", ""},
        {"tv_archive", 0},
        {"direct_source", ""},
        {"tv_archive_duration", 0},
    };
    list.append(entry);
    return entry;
}

// rating is a QJsonValue and is stored as given, so a test can pass text, a number or null to try
// how a client copes with each.
QJsonObject FakeXtream::addMovie(int streamId, const QString &name, const QString &categoryId,
                                 const QString &extension, const QJsonValue &rating)
{
    QMutexLocker lock(&m_state->mutex);
    QJsonArray &list = m_state->entries[int(EntryKind::Movie)];
    const QJsonObject entry{
        {"num", list.size() + 1},
        {"name", name},
        {"stream_type", "movie"},
        {"stream_id", streamId},
        {"stream_icon", QStringLiteral("http://img.example/vod/%1.jpg").arg(streamId)},
        {"rating", rating},
        {"rating_5based", 3.8},
        {"added", "1700000000"},
        {"is_adult", "0"},
        {"category_id", categoryId},
        {"category_ids", categoryIds(categoryId)},
        {"container_extension", extension},
        {"custom_sid", ""},
        {"direct_source", ""},
    };
    list.append(entry);
    return entry;
}

// Adds the list entry alone. Until setSeriesInfo() is called with the same id as text, a details
// request gets the unknown-series answer and the playlist has no episodes for it.
QJsonObject FakeXtream::addSeries(int seriesId, const QString &name, const QString &categoryId)
{
    QMutexLocker lock(&m_state->mutex);
    QJsonArray &list = m_state->entries[int(EntryKind::Series)];
    const QJsonObject entry{
        {"num", list.size() + 1},
        {"name", name},
        {"series_id", seriesId},
        {"cover", QStringLiteral("http://img.example/series/%1.jpg").arg(seriesId)},
        {"plot", "A plot."},
        {"cast", ""},
        {"director", ""},
        {"genre", "Drama"},
        {"releaseDate", "2020-01-01"},
        {"last_modified", "1700000000"},
        {"rating", "8"},
        {"rating_5based", 4},
        {"backdrop_path", QJsonArray{}},
        {"youtube_trailer", ""},
        {"episode_run_time", "45"},
        {"category_id", categoryId},
        {"category_ids", categoryIds(categoryId)},
    };
    list.append(entry);
    return entry;
}

void FakeXtream::setSeriesInfo(const QString &seriesId, const QJsonObject &info)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->seriesInfo.insert(seriesId, info);
}

// Builds the object without storing it; setSeriesInfo() does that. With seasons 0 the season list
// and the episode map are both empty.
QJsonObject FakeXtream::makeSeriesInfo(const QString &name, int seasons, int episodes,
                                       int firstEpisodeId)
{
    int nextId = firstEpisodeId;
    QJsonArray seasonList;
    QJsonObject episodeMap;
    for (int s = 1; s <= seasons; ++s) {
        seasonList.append(QJsonObject{{"air_date", "2020-01-01"},
                                      {"episode_count", episodes},
                                      {"id", s},
                                      {"name", QStringLiteral("Season %1").arg(s)},
                                      {"overview", ""},
                                      {"season_number", s},
                                      {"cover", ""}});
        QJsonArray list;
        for (int e = 1; e <= episodes; ++e) {
            list.append(QJsonObject{
                {"id", QString::number(firstEpisodeId > 0 ? nextId++ : s * 1000 + e)},
                {"episode_num", e},
                {"title", QStringLiteral("%1 - S%2E%3").arg(name).arg(s, 2, 10, QChar('0')).arg(e, 2, 10, QChar('0'))},
                {"container_extension", "mp4"},
                {"info", QJsonObject{{"duration_secs", 2700}, {"duration", "00:45:00"}, {"movie_image", ""}}},
                {"custom_sid", ""},
                {"added", "1700000000"},
                {"season", s},
                {"direct_source", ""},
            });
        }
        // The season number as text is the key, and m3u() walks this same object to find the
        // episodes.
        episodeMap.insert(QString::number(s), list);
    }
    const QJsonObject info{{"name", name}, {"cover", ""}, {"plot", "A plot."}, {"cast", ""}, {"director", ""}, {"genre", "Drama"}, {"releaseDate", "2020-01-01"}, {"rating", "8"}, {"backdrop_path", QJsonArray{}}, {"youtube_trailer", ""}, {"episode_run_time", "45"}, {"category_id", "1"}};
    return QJsonObject{{"seasons", seasonList}, {"info", info}, {"episodes", episodeMap}};
}

// Takes no lock itself, because each method called here locks the mutex and QMutex is not
// recursive. A request that arrives meanwhile can see part of the sample, and a second call
// appends to the first.
void FakeXtream::fillSample(int live, int movies, int series, Numbering numbering)
{
    const bool overlapping = numbering == Numbering::Overlapping;
    // Overlapping with 5 live entries gives live ids 1 to 5, movies from 6 and series from 1, so a
    // series shares its id with a channel. Otherwise the three ranges stay apart for up to 1000
    // entries each.
    const int firstLive = overlapping ? 1 : 1001;
    const int firstMovie = overlapping ? live + 1 : 2001;
    const int firstSeries = overlapping ? 1 : 3001;
    constexpr int seasons = 2;
    constexpr int episodes = 3;
    const QStringList names{QStringLiteral("أخبار / News"), QStringLiteral("رياضة / Sports"),
                            QStringLiteral("أطفال / Kids")};
    for (EntryKind kind : {EntryKind::Live, EntryKind::Movie, EntryKind::Series}) {
        for (int c = 0; c < names.size(); ++c)
            addCategory(kind, QString::number(c + 1), names.at(c));
    }
    // The category cycles through the three added above: i = 1 goes to "2", i = 2 to "3" and i = 3
    // to "1".
    for (int i = 1; i <= live; ++i)
        addLive(firstLive + i - 1, QStringLiteral("قناة %1 | Channel %1").arg(i), QString::number(i % 3 + 1));
    for (int i = 1; i <= movies; ++i)
        addMovie(firstMovie + i - 1, QStringLiteral("فيلم %1 | Movie %1").arg(i), QString::number(i % 3 + 1));
    for (int i = 1; i <= series; ++i) {
        const int id = firstSeries + i - 1;
        // Each series takes the next block of six episode ids: 1 to 6 for the first, 7 to 12 for
        // the second. The 0 makes makeSeriesInfo() derive them from the season instead.
        const int firstEpisode = overlapping ? (i - 1) * seasons * episodes + 1 : 0;
        addSeries(id, QStringLiteral("مسلسل %1 | Series %1").arg(i), QString::number(i % 3 + 1));
        setSeriesInfo(QString::number(id), makeSeriesInfo(QStringLiteral("Series %1").arg(i), seasons,
                                                          episodes, firstEpisode));
    }
}

void FakeXtream::setGzip(bool on)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->gzip = on;
}

// Read when an answer is built, so a request already answered by its handler keeps the earlier
// delay. Overrides ignore it.
void FakeXtream::setDelay(std::chrono::milliseconds delay)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->delay = delay;
}

// Stays in force until clearOverride() is called with the same key; a second call for that key
// replaces the first. The key is matched exactly and an unknown one simply never gets used.
void FakeXtream::override(const QString &key, const FakeResponse &response)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->overrides.insert(key, response);
}

void FakeXtream::clearOverride(const QString &key)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->overrides.remove(key);
}

// Built from the current entries and credentials, without regard to an override for kExport, so
// after serveGenerated() it differs from what the server sends.
QByteArray FakeXtream::exportM3u() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->m3u();
}

QList<FakeXtream::Answered> FakeXtream::answered() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->answered;
}

// Filters the server's own log, which also holds requests for other routes. Clearing that log
// empties this list but leaves answered() as it is.
QList<FakeRequest> FakeXtream::requests() const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_server.requests()) {
        if (r.path == kApiPath || r.path == kExportPath)
            out.append(r);
    }
    return out;
}

namespace {

// The starting points keep generated ids unique across kinds up to 900000 channels and 4000000
// movies. generatedEntries() and generatedM3u() both count from here, so an entry has one id in
// either form.
int firstGeneratedId(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Live:
        return 100000;
    case EntryKind::Movie:
        return 1000000;
    case EntryKind::Series:
        return 5000000;
    }
    return 0;
}

// Ids run from "1" to count, the same numbers the generated entries refer to. A count of 0 gives
// "[]".
QByteArray generatedCategories(EntryKind kind, int count)
{
    QByteArray out = "[";
    for (int c = 1; c <= count; ++c) {
        if (c > 1)
            out += ',';
        out += R"({"category_id":")" + QByteArray::number(c) + R"(","category_name":")"
               + xtream::kindName(kind).toUtf8() + " " + QByteArray::number(c) + R"(","parent_id":0})";
    }
    out += ']';
    return out;
}

} // namespace

QByteArray FakeXtream::generatedEntries(EntryKind kind, int count, int categories)
{
    QByteArray out;
    // The cast comes before the multiplication so that a large count is multiplied in qsizetype
    // and not in int. 260 is a size estimate per entry and 2 covers the brackets; longer text
    // still fits by growing.
    out.reserve(qsizetype(count) * 260 + 2);
    out += '[';
    const int first = firstGeneratedId(kind);
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(first + i);
        const QByteArray n = QByteArray::number(i + 1);
        // Categories repeat in turn: with 3 of them, i = 0, 1, 2, 3 gives 1, 2, 3, 1. std::max()
        // avoids a remainder by zero, so with 0 categories each entry names category 1.
        const QByteArray category = QByteArray::number(i % std::max(1, categories) + 1);
        if (i > 0)
            out += ',';
        switch (kind) {
        case EntryKind::Live:
            out += R"({"num":)" + n + R"(,"name":"Channel )" + n + R"( HD","stream_type":"live","stream_id":)" + id
                   + R"(,"stream_icon":"http://img.example/live/)" + id
                   + R"(.png","epg_channel_id":null,"added":"1700000000","category_id":")" + category
                   + R"(","tv_archive":0})";
            break;
        case EntryKind::Movie:
            // The j delimiter is needed because the text contains a closing bracket followed by a
            // quote after 2021, which would end a plain raw string there.
            out += R"({"num":)" + n + R"(,"name":"Movie )" + n + R"j( (2021)","stream_type":"movie","stream_id":)j" + id
                   + R"(,"stream_icon":"http://img.example/vod/)" + id + R"(.jpg","rating":")"
                   + QByteArray::number(i % 10) + R"(.5","added":"1700000000","category_id":")" + category
                   + R"(","container_extension":"mkv"})";
            break;
        case EntryKind::Series:
            out += R"({"num":)" + n + R"(,"name":"Series )" + n + R"(","series_id":)" + id
                   + R"(,"cover":"http://img.example/series/)" + id + R"(.jpg","plot":"A plot.","rating":")"
                   + QByteArray::number(i % 10) + R"(","category_id":")" + category + R"("})";
            break;
        }
    }
    out += ']';
    return out;
}

QByteArray FakeXtream::generatedM3u(const xtream::Account &account, int live, int movies,
                                    int series, int categories)
{
    QByteArray m3u = "#EXTM3U\n";
    m3u.reserve(qsizetype(live + movies + series) * 200);
    const auto add = [&](const QByteArray &name, const QByteArray &group, const QString &url) {
        m3u += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + name + "\" tvg-logo=\"\" group-title=\"" + group
               + "\"," + name + '\n' + url.toUtf8() + '\n';
    };
    const std::pair<EntryKind, int> kinds[] = {
        {EntryKind::Live, live}, {EntryKind::Movie, movies}, {EntryKind::Series, series}};
    for (const auto &[kind, count] : kinds) {
        const QByteArray kindText = xtream::kindName(kind).toUtf8();
        const int first = firstGeneratedId(kind);
        for (int i = 0; i < count; ++i) {
            const QString id = QString::number(first + i);
            // Spells the group the way generatedCategories() spells category_name and picks the
            // number as generatedEntries() does, so playlist and API place an item in the same
            // category.
            const QByteArray group = kindText + ' ' + QByteArray::number(i % std::max(1, categories) + 1);
            const QByteArray n = QByteArray::number(i + 1);
            if (kind == EntryKind::Live)
                add("Channel " + n + " HD", group, account.liveUrl(id));
            else if (kind == EntryKind::Movie)
                add("Movie " + n + " (2021)", group, account.movieUrl(id, QStringLiteral("mkv")));
            else
                add("Series " + n + " S01 E01", group, account.playbackPrefix(u"series") + id + QStringLiteral(".mp4"));
        }
    }
    return m3u;
}

// Works through overrides: the lists and the playlist are served whatever the credentials, and
// setGzip() and setDelay() do not affect them. Account check and series details still come from
// the State. The text is built before override() takes the lock, so the handlers are not held up
// meanwhile.
void FakeXtream::serveGenerated(int live, int movies, int series, int categories)
{
    const std::pair<EntryKind, int> kinds[] = {
        {EntryKind::Live, live}, {EntryKind::Movie, movies}, {EntryKind::Series, series}};
    for (const auto &[kind, count] : kinds) {
        override(xtream::categoriesAction(kind), FakeResponse::json(generatedCategories(kind, categories)));
        override(xtream::streamsAction(kind), FakeResponse::json(generatedEntries(kind, count, categories)));
    }
    // The credentials are written into the URLs now; a later setCredentials() does not change this
    // playlist.
    const QByteArray m3u = generatedM3u(xtream::Account(host(), username(), password()), live, movies,
                                        series, categories);
    override(kExport, FakeResponse::ok(m3u, "audio/x-mpegurl", "utf-8"));
}
