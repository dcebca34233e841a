/*
 * Answers REST requests for two in-memory tables by installing one fallback handler on a fake HTTP
 * server. The handler takes each request through the path check, a canned failure, the key check
 * and the content type check, then hands it to the function for its table. Handlers run on the
 * server's thread while tests read and change the same tables from theirs, so the handler and the
 * accessors that touch the tables take one mutex.
 */
#include "fake_backend.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

// Held by shared pointer so that the request handler can keep it alive by itself. The mutex guards
// every other field.
struct FakeBackend::State {
    mutable QMutex mutex;
    QJsonArray playlists;
    qint64 nextId = 1;
    QHash<QString, QJsonObject> userData;
    QHash<QString, FakeResponse> failures;
    // Applied to answers that got as far as the table functions; canned failures and refused
    // requests skip it.
    QHash<QString, std::chrono::milliseconds> delays;
    QList<QByteArray> uploads;
};

namespace {

const QString kRoot = QStringLiteral("/rest/v1/");

// The message travels as a JSON object, e.g. {"message":"not found"}, with the given status code.
FakeResponse errorAnswer(int code, const QString &message)
{
    FakeResponse r = FakeResponse::json(QJsonDocument(QJsonObject{{"message", message}}).toJson(QJsonDocument::Compact));
    r.code = code;
    return r;
}

// The value of an "eq." filter on a column, or nothing when the query has none.
std::optional<QString> eqFilter(const FakeRequest &request, const QString &column)
{
    if (!request.query.hasQueryItem(column))
        return std::nullopt;
    const QString value = request.query.queryItemValue(column, QUrl::FullyDecoded);
    // Another operator, such as "neq.", counts as no filter on the column. "eq.12" gives "12".
    if (!value.startsWith(QLatin1String("eq.")))
        return std::nullopt;
    return value.mid(3);
}

// Filters arrive as text while ids are stored as JSON numbers, so both sides are compared as text:
// 7 becomes "7". A null or missing value becomes an empty string, which lets hand-made rows pass
// through without an error.
QString textOf(const QJsonValue &v)
{
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

// All the filters present must match. Without a filter on id, mac or name no row matches, so an
// unfiltered GET answers an empty array.
bool rowMatches(const QJsonObject &row, const FakeRequest &request)
{
    bool any = false;
    for (const char *name : {"id", "mac", "name"}) {
        const QString column = QLatin1String(name);
        const std::optional<QString> wanted = eqFilter(request, column);
        if (!wanted)
            continue;
        any = true;
        if (textOf(row.value(column)) != *wanted)
            return false;
    }
    return any;
}

FakeResponse answerPlaylists(FakeBackend::State &s, const FakeRequest &request)
{
    if (request.method == "GET") {
        QJsonArray out;
        for (const QJsonValue &row : std::as_const(s.playlists)) {
            if (rowMatches(row.toObject(), request))
                out.append(row);
        }
        return FakeResponse::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }
    if (request.method == "POST") {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isObject())
            return errorAnswer(400, QStringLiteral("body is not a JSON object"));
        QJsonObject row = doc.object();
        // Overwrites an id sent by the client, so that inserted rows take theirs from the shared
        // counter.
        row.insert(QStringLiteral("id"), s.nextId++);
        row.insert(QStringLiteral("playlist_password"), QJsonValue::Null);
        s.playlists.append(row);
        return FakeResponse::status(201);
    }
    if (request.method == "DELETE") {
        // A delete without a filter would empty the table; the real service refuses it too.
        if (!eqFilter(request, QStringLiteral("id")) && !eqFilter(request, QStringLiteral("mac")))
            return errorAnswer(400, QStringLiteral("DELETE requires a filter"));
        // Builds the list of survivors instead of removing in place, which keeps the rows in
        // insertion order. The answer is 204 even when nothing matched.
        QJsonArray kept;
        for (const QJsonValue &row : std::as_const(s.playlists)) {
            if (!rowMatches(row.toObject(), request))
                kept.append(row);
        }
        s.playlists = kept;
        return FakeResponse::status(204);
    }
    return errorAnswer(405, QStringLiteral("method not allowed"));
}

FakeResponse answerUserData(FakeBackend::State &s, const FakeRequest &request)
{
    if (request.method == "GET") {
        const std::optional<QString> mac = eqFilter(request, QStringLiteral("mac"));
        QJsonArray out;
        // An unknown mac, or a query without that filter, leaves the array empty and still answers
        // 200.
        if (mac && s.userData.contains(*mac))
            out.append(QJsonObject{{"data", s.userData.value(*mac)}});
        return FakeResponse::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }
    if (request.method == "POST") {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            return errorAnswer(400, QStringLiteral("body is not a JSON array"));
        // Looks for the preference inside the header, since Prefer may carry several at once.
        const bool merge = request.header("Prefer").contains("resolution=merge-duplicates");
        for (const QJsonValue &v : doc.array()) {
            const QJsonObject row = v.toObject();
            const QString mac = row.value(QLatin1String("mac")).toString();
            if (mac.isEmpty() || !row.value(QLatin1String("data")).isObject()
                || !row.value(QLatin1String("updated_at")).isString())
                return errorAnswer(400, QStringLiteral("row lacks mac, data or updated_at"));
            if (s.userData.contains(mac) && !merge)
                return errorAnswer(409, QStringLiteral("duplicate key value violates unique constraint"));
            // Replaces the stored object as a whole; keys of the old data are not merged into the
            // new.
            s.userData.insert(mac, row.value(QLatin1String("data")).toObject());
        }
        // Reached once every row has been accepted, so a rejected body does not show up in
        // uploads().
        s.uploads.append(request.body);
        return FakeResponse::status(201);
    }
    return errorAnswer(405, QStringLiteral("method not allowed"));
}

} // namespace

FakeBackend::FakeBackend()
    : m_state(std::make_shared<State>())
{
    // Captures the shared state, not `this`: m_state is declared after m_server and so destroyed
    // before it, and a request may still arrive in between.
    m_server.setFallback([state = m_state](const FakeRequest &request) {
        if (!request.path.startsWith(kRoot))
            return errorAnswer(404, QStringLiteral("not found"));
        const QString table = request.path.mid(kRoot.size());
        // Held until the answer is built. The table functions rely on this and take no lock
        // themselves; calling a locking accessor from them would deadlock.
        QMutexLocker lock(&state->mutex);
        // Comes before the key check, so a canned answer is given to unauthorised requests too,
        // with the delay it carries itself.
        if (const auto failure = state->failures.constFind(table); failure != state->failures.cend())
            return *failure;
        if (request.header("apikey") != kKey.toUtf8() || request.header("Authorization") != "Bearer " + kKey.toUtf8())
            return errorAnswer(401, QStringLiteral("Invalid API key"));
        if (request.method == "POST" && request.header("Content-Type") != "application/json")
            return errorAnswer(415, QStringLiteral("Content-Type must be application/json"));
        FakeResponse answer = errorAnswer(404, QStringLiteral("relation does not exist"));
        if (table == QLatin1String("playlists"))
            answer = answerPlaylists(*state, request);
        else if (table == QLatin1String("user_data"))
            answer = answerUserData(*state, request);
        // The table has already changed by now; the delay holds back just the answer.
        answer.delay = state->delays.value(table, std::chrono::milliseconds(0));
        return answer;
    });
}

FakeBackend::~FakeBackend() = default;

QJsonObject FakeBackend::addPlaylist(QJsonObject row)
{
    QMutexLocker lock(&m_state->mutex);
    if (!row.contains(QLatin1String("id")))
        row.insert(QStringLiteral("id"), m_state->nextId++);
    // Keeps later ids clear of one chosen by the caller: a row with id 10 moves the counter to at
    // least 11. A null id reads as 0 and changes nothing.
    m_state->nextId = std::max(m_state->nextId, qint64(row.value("id").toDouble()) + 1);
    m_state->playlists.append(row);
    return row;
}

// Stores the rows exactly as given, adding no ids. The counter can rise here but not fall, so ids
// already handed out are not assigned again.
void FakeBackend::setPlaylists(const QJsonArray &rows)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->playlists = rows;
    for (const QJsonValue &row : rows)
        m_state->nextId = std::max(m_state->nextId, qint64(row.toObject().value("id").toDouble()) + 1);
}

QJsonArray FakeBackend::playlists() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->playlists;
}

std::optional<QJsonObject> FakeBackend::userData(const QString &mac) const
{
    QMutexLocker lock(&m_state->mutex);
    const auto it = m_state->userData.constFind(mac);
    return it == m_state->userData.cend() ? std::nullopt : std::optional<QJsonObject>(*it);
}

void FakeBackend::setUserData(const QString &mac, const QJsonObject &data)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->userData.insert(mac, data);
}

// A second call for the same table replaces the earlier canned answer.
void FakeBackend::fail(const QString &table, std::optional<FakeResponse> response)
{
    QMutexLocker lock(&m_state->mutex);
    if (response)
        m_state->failures.insert(table, *response);
    else
        m_state->failures.remove(table);
}

// The request log belongs to the server, which has its own lock, so the state mutex is not needed
// here.
QList<FakeRequest> FakeBackend::requests(const QString &table) const
{
    return m_server.requests(kRoot + table);
}

QList<QByteArray> FakeBackend::uploads() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->uploads;
}

void FakeBackend::delay(const QString &table, std::chrono::milliseconds delay)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->delays.insert(table, delay);
}
