/*
 * Keeps a user's settings, favourites and history in step with one backend row, selected by m_mac.
 * Changes go out through a timer that restarts with every change; when it fires, upload builds a
 * JSON text from the database and the last known settings and posts it unless it equals the text
 * last accepted. In the other direction pullSnapshot fetches and caches the row, so that
 * pullSettings and pullAll shortly after each other share one request. m_isPushing keeps uploads
 * from overlapping, and a QPointer tells the longer coroutines whether the service was destroyed
 * while they waited.
 */
#include "user_sync_service.h"

#include "catalogue_ids.h"
#include "detached.h"
#include "json_text.h"
#include "logging.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <stdexcept>

namespace {

// One sink for the whole process, not one per service. While it is empty, lines go to stderr.
std::function<void(const QString &)> g_logSink;

void syncLog(const QString &line)
{
    // Addresses and error texts reach these lines; whatever they carry is masked.
    const QString text = QStringLiteral("[UserSync] ") + logging::redacted(line);
    if (g_logSink) {
        g_logSink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Real time and QTimer one-shots, owned by one service.
class SystemClock final : public SyncClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    quint64 callAfter(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        // Counting starts at 1, which leaves 0 free to mean "no timer" in m_pushTimer.
        const quint64 handle = ++m_next;
        auto *timer = new QTimer(&m_context);
        timer->setSingleShot(true);
        timer->setInterval(delay);
        // The handle leaves the table before the callback runs, so a callback that starts a new
        // timer finds the old one already gone. The timer is deleted later and not at once,
        // because this lambda runs inside its signal and belongs to the connection.
        QObject::connect(timer, &QTimer::timeout, &m_context, [this, handle, callback = std::move(callback)] {
            cancel(handle);
            callback();
        });
        m_timers.insert(handle, timer);
        timer->start();
        return handle;
    }

    void cancel(quint64 handle) override
    {
        // take gives a null pointer for an unknown handle or one that has already fired, so
        // cancelling twice does nothing.
        if (QTimer *timer = m_timers.take(handle))
            timer->deleteLater();
    }

private:
    // Parent of the timers: destroying the clock destroys those still waiting, and their callbacks
    // do not run.
    QObject m_context;
    QHash<quint64, QTimer *> m_timers;
    quint64 m_next = 0;
};

// One favourite or history entry, keys in their fixed order.
void appendEntry(QString &out, const StreamModel &s, bool withProgress)
{
    // Points into the entry instead of copying its texts, so the table is valid only as long as
    // the entry is. The order matters because upload compares whole texts: other key positions
    // would make unchanged data look changed.
    const std::pair<const char *, const QString *> texts[] = {
        {"id", &s.id},
        {"name", &s.name},
        {"url", &s.url},
        {"streamType", &s.streamType},
        {"categoryName", &s.categoryName},
        {"iconUrl", &s.iconUrl},
        {"rating", &s.rating},
    };
    out += QLatin1Char('{');
    for (const auto &[key, value] : texts) {
        json_text::appendKey(out, key);
        json_text::appendString(out, *value);
        out += QLatin1Char(',');
    }
    json_text::appendKey(out, "isSeries");
    out += s.isSeries ? QLatin1String("true") : QLatin1String("false");
    // Favourites are written without progress, so a new playing position changes only the history
    // part of the text.
    if (withProgress) {
        out += QLatin1Char(',');
        json_text::appendKey(out, "position");
        out += QString::number(s.lastPosition);
        out += QLatin1Char(',');
        json_text::appendKey(out, "duration");
        out += QString::number(s.totalDuration);
    }
    out += QLatin1Char('}');
}

// A snapshot value as text; null (and a missing key) gives `fallback`.
QString textOf(const QJsonValue &v, const QString &fallback = QString())
{
    return json_text::looseText(v.toVariant()).value_or(fallback);
}

// "position" / "duration": a number cut to whole seconds, 0 when null; anything else is an error.
qint64 secondsOf(const QJsonValue &v, const char *key)
{
    if (v.isNull() || v.isUndefined())
        return 0;
    if (!v.isDouble())
        throw std::runtime_error(std::string("history \"") + key + "\" is not a number");
    // The cast cuts toward zero: 12.9 becomes 12.
    return qint64(v.toDouble());
}

// The objects of a snapshot list that have an id, with it, oldest first. Both lists come newest
// first and every applied row is stamped "now": applied oldest first, they read back in the
// order they were uploaded.
QList<std::pair<QString, QJsonObject>> entriesOldestFirst(const QJsonValue &list)
{
    QList<std::pair<QString, QJsonObject>> out;
    // toArray gives an empty array for a missing key or another type, so a snapshot without the
    // list applies nothing.
    const QJsonArray array = list.toArray();
    // Walks backwards: an uploaded [C, B, A] is returned as A, B, C, and C is then stamped last.
    for (qsizetype i = array.size() - 1; i >= 0; --i) {
        const QJsonObject o = array.at(i).toObject();
        const QString id = textOf(o.value(QLatin1String("id")));
        if (array.at(i).isObject() && !id.isEmpty())
            out.append({id, o});
    }
    return out;
}

// Fills what favourites and history have in common; pullAll adds the favourite mark or the
// progress. The id it sets may differ from the one passed in, and pullAll compares the two to
// learn whether it was mended.
StreamModel entryOf(const QJsonObject &o, const QString &id)
{
    StreamModel s;
    s.name = textOf(o.value(QLatin1String("name")), QStringLiteral("Unknown"));
    s.url = textOf(o.value(QLatin1String("url")));
    s.streamType = textOf(o.value(QLatin1String("streamType")), QStringLiteral("movie"));
    s.categoryName = textOf(o.value(QLatin1String("categoryName")), QStringLiteral("عام"));
    s.iconUrl = textOf(o.value(QLatin1String("iconUrl")));
    s.rating = textOf(o.value(QLatin1String("rating")));
    const QJsonValue series = o.value(QLatin1String("isSeries"));
    // Accepts true as well as the number 1; anything else, text included, counts as false.
    s.isSeries = (series.isBool() && series.toBool()) || (series.isDouble() && series.toDouble() == 1.0);
    // Snapshots of older versions name series and episodes by the panel's bare number, which a
    // channel or a movie of the same panel may also have.
    s.id = catalogueEntryId(id, s.streamType, s.isSeries);
    return s;
}

} // namespace

// Without a clock the service makes and owns a SystemClock. A clock passed in is not owned and
// must outlive the service, because the destructor may still call it.
UserSyncService::UserSyncService(QString mac, DatabaseService *db, BackendClient backend, SyncClock *clock,
                                 QObject *parent)
    : QObject(parent),
      m_mac(std::move(mac)),
      m_db(db),
      m_backend(std::move(backend))
{
    if (!clock) {
        m_ownClock = std::make_unique<SystemClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
}

UserSyncService::~UserSyncService()
{
    // Cancels while the clock is certain to exist: an owned one is a member and is destroyed only
    // after this body.
    if (m_pushTimer)
        m_clock->cancel(m_pushTimer);
}

void UserSyncService::setLogSink(std::function<void(const QString &)> sink)
{
    g_logSink = std::move(sink);
}

// Each call drops the waiting timer and starts a full delay again, so a burst of changes ends in
// one upload, pushDelay after the last of them.
void UserSyncService::scheduleSync()
{
    if (m_pushTimer)
        m_clock->cancel(m_pushTimer);
    QPointer<UserSyncService> self(this);
    // The callback holds a QPointer because a clock passed in can outlive the service. It clears
    // m_pushTimer first, since that handle is spent and must not be cancelled later.
    m_pushTimer = m_clock->callAfter(m_timings.pushDelay, [self] {
        if (!self)
            return;
        self->m_pushTimer = 0;
        startDetached(self->pushSnapshot());
    });
}

void UserSyncService::pushSettings(const SettingsPairs &settings)
{
    // Kept in memory because the settings, unlike the two lists, are not read from the database
    // when a snapshot is built.
    m_settingsSnapshot = settings;
    scheduleSync();
}

// Uploads without the delay. The waiting timer is cancelled, as this upload already covers its
// change. If another upload is running, the call returns without sending, whereas finish waits for
// it.
QCoro::Task<> UserSyncService::pushNow()
{
    if (m_pushTimer) {
        m_clock->cancel(m_pushTimer);
        m_pushTimer = 0;
    }
    auto pushing = pushSnapshot();
    co_await pushing;
}

QCoro::Task<> UserSyncService::pushSnapshot()
{
    auto uploading = upload(m_timings.pushTimeout);
    co_await uploading;
}

// Last upload within a total time limit. It first waits for a running upload, whose snapshot may
// be older than the latest change, and then sends the current state with the time left.
QCoro::Task<> UserSyncService::finish(std::chrono::milliseconds limit)
{
    QPointer<UserSyncService> self(this);
    if (m_pushTimer) {
        m_clock->cancel(m_pushTimer);
        m_pushTimer = 0;
    }
    // A steady clock measures the wait, so setting the wall clock meanwhile does not change the
    // time left.
    const auto started = std::chrono::steady_clock::now();
    if (m_isPushing) {
        auto ending = qCoro(this, &UserSyncService::pushEnded, limit);
        co_await ending;
        // The flag is still set when the wait ran out instead of ending with the signal; upload
        // would then return at once anyway.
        if (!self || m_isPushing)
            co_return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // With a limit of 5000 ms and 2000 ms spent waiting, 3000 ms are left, or pushTimeout if that
    // is shorter.
    const auto left = std::min(limit - spent, m_timings.pushTimeout);
    if (left <= std::chrono::milliseconds(0))
        co_return;
    auto uploading = upload(left);
    co_await uploading;
}

// Writes the text by hand so that equal data gives equal text, which upload and pullAll rely on.
// The settings keep the order they have in m_settingsSnapshot, so the same pairs in another order
// count as a change. The two counts are optional and serve the log.
QCoro::Task<QString> UserSyncService::_snapshotText(int *favoriteCount, int *historyCount)
{
    auto readingFavorites = m_db->getFavorites(DatabaseService::LockScope::All);
    const StreamList favorites = co_await readingFavorites;
    auto readingHistory = m_db->getHistory(DatabaseService::LockScope::All);
    const StreamList history = co_await readingHistory;

    QString out;
    // Only an estimate to save reallocations: 10 favourites and 30 history entries reserve 256 +
    // 256 * 40 = 10496 characters. Longer texts still grow as needed.
    out.reserve(256 + 256 * int(favorites.size() + history.size()));
    out += QLatin1Char('{');
    json_text::appendKey(out, "settings");
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < m_settingsSnapshot.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        json_text::appendString(out, m_settingsSnapshot[i].first);
        out += QLatin1Char(':');
        json_text::appendString(out, m_settingsSnapshot[i].second);
    }
    out += QLatin1String("},");
    json_text::appendKey(out, "favorites");
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        appendEntry(out, favorites[i], false);
    }
    out += QLatin1String("],");
    json_text::appendKey(out, "history");
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        appendEntry(out, history[i], true);
    }
    out += QLatin1String("]}");
    if (favoriteCount)
        *favoriteCount = int(favorites.size());
    if (historyCount)
        *historyCount = int(history.size());
    co_return out;
}

QCoro::Task<> UserSyncService::upload(std::chrono::milliseconds timeout)
{
    // Overlapping uploads are not queued: the next change schedules another.
    if (m_isPushing || !m_backend.isConfigured())
        co_return;
    QPointer<UserSyncService> self(this);
    // Set before the first wait, so that no other call can pass the test above while this one is
    // reading the database.
    m_isPushing = true;
    try {
        int favorites = 0;
        int history = 0;
        auto building = _snapshotText(&favorites, &history);
        const QString snapshot = co_await building;
        if (!self)
            co_return;
        // The time stamp is added outside the snapshot, further down. Inside it, it would make
        // every text differ and nothing would ever be skipped.
        if (m_lastPushedJson == snapshot) {
            syncLog(QStringLiteral("PUSH skipped (no change)"));
        } else {
            // The snapshot is already JSON text and is inserted as it is, not quoted as a string.
            // The body is an array with one row.
            QString body = QStringLiteral("[{");
            json_text::appendKey(body, "mac");
            json_text::appendString(body, m_mac);
            body += QLatin1Char(',');
            json_text::appendKey(body, "data");
            body += snapshot;
            body += QLatin1Char(',');
            json_text::appendKey(body, "updated_at");
            json_text::appendString(body, m_clock->now().toUTC().toString(Qt::ISODateWithMs));
            body += QLatin1String("}]");
            syncLog(QStringLiteral("PUSH (favs=%1 hist=%2) %3 KB")
                        .arg(favorites)
                        .arg(history)
                        .arg(QString::number(double(body.size()) / 1024.0, 'f', 1)));

            HttpHeaders headers = m_backend.headers();
            // merge-duplicates makes the post update an existing row instead of failing on it, and
            // return=minimal asks the server not to send the row back.
            headers.append({QByteArray("Prefer"), QByteArray("resolution=merge-duplicates,return=minimal")});
            auto posting = m_backend.http()->post(m_backend.url(QStringLiteral("/rest/v1/user_data")), headers,
                                                  body.toUtf8(), timeout);
            const HttpResponse answer = co_await posting;
            if (!self)
                co_return;
            if (answer.status != 0)
                syncLog(QStringLiteral("PUSH HTTP %1").arg(answer.status));
            // The text is remembered only after a 2xx status without an error. After a failure the
            // old value stays, so the next push sends the data again even if nothing has changed
            // since.
            if (!answer.error.isEmpty())
                syncLog(QStringLiteral("PUSH error: ") + answer.error);
            else if (answer.status >= 200 && answer.status <= 299)
                m_lastPushedJson = snapshot;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        syncLog(QStringLiteral("PUSH error: ") + QString::fromUtf8(e.what()));
    }
    // The flag is cleared before the signal, because finish looks at it when it wakes up. The
    // signal also follows a skipped or failed upload, so it means "ended", not "stored".
    m_isPushing = false;
    emit pushEnded();
}

// Returns the "data" object of the first row. nullopt covers a missing configuration, a failed
// request, an unusable answer and a user without a row. The cache is set on success only, so a
// failed pull leaves the earlier copy with its own time.
QCoro::Task<std::optional<QJsonObject>> UserSyncService::pullSnapshot()
{
    if (!m_backend.isConfigured())
        co_return std::nullopt;
    QPointer<UserSyncService> self(this);
    const QUrl url = m_backend.url(QStringLiteral("/rest/v1/user_data?mac=eq.") + BackendClient::filterValue(m_mac)
                                   + QStringLiteral("&select=data"));
    syncLog(QStringLiteral("PULL ") + logging::redactedUrl(url));
    auto getting = m_backend.http()->get(url, m_backend.headers(), m_timings.pullTimeout);
    const HttpResponse answer = co_await getting;
    if (!self)
        co_return std::nullopt;
    // Status 0 is treated as "no HTTP answer", so the error text is logged in place of a status.
    if (answer.status == 0) {
        syncLog(QStringLiteral("PULL error: ") + answer.error);
        co_return std::nullopt;
    }
    syncLog(QStringLiteral("PULL HTTP %1").arg(answer.status));
    if (!answer.is(200))
        co_return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        syncLog(QStringLiteral("PULL error: the answer is not a JSON array"));
        co_return std::nullopt;
    }
    const QJsonArray rows = doc.array();
    if (rows.isEmpty())
        co_return std::nullopt;
    const QJsonValue data = rows.first().toObject().value(QLatin1String("data"));
    if (!data.isObject())
        co_return std::nullopt;
    const QJsonObject snapshot = data.toObject();
    m_cachedData = snapshot;
    m_cachedAt = m_clock->now();
    co_return snapshot;
}

std::optional<QJsonObject> UserSyncService::_freshCache() const
{
    if (!m_cachedData || !m_cachedAt)
        return std::nullopt;
    const qint64 age = m_cachedAt->msecsTo(m_clock->now());
    // Compares whole seconds: a copy aged 59,999 ms counts as 59 seconds old. A negative age means
    // the clock was set back after the pull; the copy is then not used.
    if (age < 0 || age / 1000 >= m_timings.cacheAge.count() / 1000)
        return std::nullopt;
    return m_cachedData;
}

namespace {

QMap<QString, QString> textMap(const QJsonObject &o)
{
    // A QMap sorts by key, so pullAll rebuilds the settings in the same order whatever order the
    // backend sent. A null value becomes an empty text.
    QMap<QString, QString> map;
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), textOf(it.value()));
    return map;
}

} // namespace

// Returns the settings without applying them or touching m_settingsSnapshot; pullAll does that.
// After the wait it uses only local values, so it needs no QPointer. nullopt means no snapshot or
// no settings object, while an empty map means settings without entries.
QCoro::Task<std::optional<QMap<QString, QString>>> UserSyncService::pullSettings()
{
    std::optional<QJsonObject> snapshot = _freshCache();
    if (!snapshot) {
        auto pulling = pullSnapshot();
        snapshot = co_await pulling;
    }
    if (!snapshot)
        co_return std::nullopt;
    const QJsonValue settings = snapshot->value(QLatin1String("settings"));
    if (!settings.isObject())
        co_return std::nullopt;
    co_return textMap(settings.toObject());
}

// Applies a snapshot in the order settings, favourites, history, then rebuilds the upload text
// from the result. Entries are saved over what the database holds; nothing is removed because the
// snapshot lacks it.
QCoro::Task<> UserSyncService::pullAll()
{
    if (!m_backend.isConfigured())
        co_return;
    QPointer<UserSyncService> self(this);
    std::optional<QJsonObject> snapshot = _freshCache();
    if (!snapshot) {
        auto pulling = pullSnapshot();
        snapshot = co_await pulling;
        if (!self)
            co_return;
    }
    if (!snapshot) {
        syncLog(QStringLiteral("pullAll: no snapshot"));
        co_return;
    }
    const QJsonValue settings = snapshot->value(QLatin1String("settings"));
    if (settings.isObject()) {
        const QMap<QString, QString> map = textMap(settings.toObject());
        // Replaces the remembered settings, which the text built at the end and later uploads take
        // up. A snapshot without a settings object leaves them unchanged.
        m_settingsSnapshot.clear();
        for (auto it = map.begin(); it != map.end(); ++it)
            m_settingsSnapshot.append({it.key(), it.value()});
    }

    int favoritesApplied = 0;
    bool idsMended = false; // an older version's bare series or episode numbers
    const auto favorites = entriesOldestFirst(snapshot->value(QLatin1String("favorites")));
    for (const auto &[id, o] : favorites) {
        StreamModel entry = entryOf(o, id);
        idsMended = idsMended || entry.id != id;
        entry.isFavorite = true;
        // The entry is saved before it is marked, and both steps use the mended id, so the mark
        // refers to the row just written.
        auto saving = m_db->saveStream(entry);
        co_await saving;
        auto marking = m_db->addFavorite(entry.id);
        co_await marking;
        if (!self)
            co_return;
        ++favoritesApplied;
    }
    int historyApplied = 0;
    const auto history = entriesOldestFirst(snapshot->value(QLatin1String("history")));
    for (const auto &[id, o] : history) {
        // Read before anything of this entry is saved: a value that is not a number throws out of
        // pullAll here, leaving this row unwritten and the earlier ones applied.
        const qint64 position = secondsOf(o.value(QLatin1String("position")), "position");
        const qint64 duration = secondsOf(o.value(QLatin1String("duration")), "duration");
        StreamModel entry = entryOf(o, id);
        idsMended = idsMended || entry.id != id;
        entry.lastPosition = position;
        entry.totalDuration = duration;
        auto saving = m_db->saveStream(entry);
        co_await saving;
        auto recording = m_db->updateWatchProgress(entry.id, position, duration);
        co_await recording;
        if (!self)
            co_return;
        syncLog(QStringLiteral("  history applied id=%1 pos=%2 dur=%3").arg(entry.id).arg(position).arg(duration));
        ++historyApplied;
    }
    syncLog(QStringLiteral("pullAll: applied favs=%1, history=%2").arg(favoritesApplied).arg(historyApplied));
    // Built from the database after applying, not taken from the pulled JSON, because the
    // comparison in upload needs the text this service would write itself.
    auto building = _snapshotText();
    const QString text = co_await building;
    if (!self)
        co_return;
    // A copy with mended ids is uploaded again so the backend holds them as they are kept.
    if (idsMended)
        scheduleSync();
    else
        m_lastPushedJson = text;
    emit pulled();
}
