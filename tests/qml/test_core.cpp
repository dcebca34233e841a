/*
 * Builds a real AppProvider on fake servers, a fake engine and a temporary database, so that QML
 * tests can drive it and read back what it stored. start() creates the fakes that last for the
 * whole run; make() then drops the previous provider with its engine, database and folder and
 * builds new ones from a map of options. Methods that act on the provider or its data need a
 * make() first. Asynchronous work is mostly waited for inside the call, so a QML test can check
 * the result on its next line. shutDown() takes everything down again.
 */
#include "test_core.h"

#include "common/round_trip.h"
#include "common/wait.h"
#include "detached.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_engine.h"
#include "fakes/fake_tmdb.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "guide_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

// Waits short enough that a test never sits through the app's own pauses.
PlaybackTimings quickPlayback()
{
    PlaybackTimings t;
    t.retryAfterEnd = 50ms;
    t.retryAfterError = 50ms;
    t.trackChoice = 50ms;
    t.resumeDelay = 10ms;
    t.resumeNotice = 200ms;
    t.durationWait = 200ms;
    // Unlike the others this one is long: an hour outlasts a test, so no periodic step cuts in by
    // itself.
    t.progressInterval = 1h;
    return t;
}

// The number fills both places of %1 before the base address fills %2: for 2 the entry is named
// "Sports 2" and its path is /sports/2.ts. The list holds three entries in Sports and one in
// Films.
QByteArray sportsList(const QString &base)
{
    QByteArray list = "#EXTM3U\n";
    for (int i = 1; i <= 3; ++i)
        list += QStringLiteral("#EXTINF:-1 group-title=\"Sports\",Sports %1\n%2/sports/%1.ts\n").arg(i).arg(base).toUtf8();
    list += QStringLiteral("#EXTINF:-1 group-title=\"Films\",Film (2020)\n%1/movie/film.mp4\n").arg(base).toUtf8();
    return list;
}

// Sets one setting by its name, as the settings screen would; a renamed setting fails loudly.
void writeSetting(AppSettings &settings, const QString &name, const QVariant &value)
{
    const int index = AppSettings::staticMetaObject.indexOfProperty(name.toUtf8().constData());
    if (index < 0)
        qFatal("no setting named %s", qPrintable(name));
    // The settings are a gadget, not a QObject, so the property is written through the meta object
    // onto the plain value.
    AppSettings::staticMetaObject.property(index).writeOnGadget(&settings, value);
}

} // namespace

TestCore::TestCore() = default;

// Harmless after an explicit shutDown(), since the pointers are then empty and are only reset
// again.
TestCore::~TestCore()
{
    shutDown();
}

// The order follows the dependencies: the panel is built on the server, and the TMDB service takes
// its options from the fake it talks to.
void TestCore::start()
{
    m_server = std::make_unique<FakeServer>();
    // A password that must be encoded in every address it goes into.
    m_panel = std::make_unique<FakeXtream>(*m_server, QStringLiteral("user"), QStringLiteral("P&Q"));
    m_panel->fillSample(6, 6, 3);
    m_backend = std::make_unique<FakeBackend>();
    m_tmdb = std::make_unique<FakeTmdb>();
    m_tmdbService = std::make_unique<TmdbService>(m_tmdb->options());
    m_server->route(QStringLiteral("/sports.m3u"),
                    FakeResponse::ok(sportsList(m_server->base()), "audio/x-mpegurl", "utf-8"));
}

// The provider goes first because it may hold pointers to the TMDB service and the backend client.
// After that, each user goes before what it was built on: the panel before the server, the service
// before its fake.
void TestCore::shutDown()
{
    release();
    m_panel.reset();
    m_server.reset();
    m_backend.reset();
    m_tmdbService.reset();
    m_tmdb.reset();
}

// The provider holds raw pointers to the engine and the database, so dispose() must have finished
// before they go. The folder goes last because the database file lies in it. The call mark returns
// to 0 since the next engine starts with its own list.
void TestCore::release()
{
    if (m_provider) {
        test::wait(m_provider->dispose());
        m_provider.reset();
    }
    m_engine.reset();
    m_db.reset();
    m_dir.reset();
    m_callsSeen = 0;
}

// Each option may be left out: a missing key reads as empty, 0 or false, except "start", which
// defaults to true. The returned provider lives until the next make() or shutDown(), so a test
// must not keep it longer.
AppProvider *TestCore::make(const QVariantMap &options)
{
    release();
    // The panel outlives the provider, so the delay is set on each call; a missing option gives 0
    // and clears what an earlier test left.
    const int stall = options.value(QStringLiteral("stall")).toInt();
    stallPanel(stall);

    m_dir = std::make_unique<QTemporaryDir>();
    // The database is filled before the provider exists, so the start-up finds the data as if an
    // earlier run had saved it.
    m_db = std::make_unique<DatabaseService>(m_dir->filePath(QStringLiteral("zavora_v4.db")));
    for (const QVariant &v : options.value(QStringLiteral("servers")).toList()) {
        test::wait(m_db->saveServer(profile(v.toMap())));
    }
    AppSettings settings;
    const QVariantMap changes = options.value(QStringLiteral("settings")).toMap();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        writeSetting(settings, it.key(), it.value());
    test::wait(m_db->saveSettings(settings));
    const QVariantMap identity = options.value(QStringLiteral("identity")).toMap();
    if (!identity.isEmpty()) {
        test::wait(m_db->saveSetting(QStringLiteral("device_id"), identity.value(QStringLiteral("mac")).toString()));
        test::wait(m_db->saveSetting(QStringLiteral("device_key"), identity.value(QStringLiteral("key")).toString()));
    }
    const QVariantList channels = options.value(QStringLiteral("channels")).toList();
    StreamList rows;
    for (const QVariant &c : channels) {
        // Channels are forced to be live and in News, whatever the map says, because the category
        // shown at the end relies on it. Rows under "entries" keep their own type and category.
        QVariantMap map = c.toMap();
        map.insert(QStringLiteral("streamType"), QStringLiteral("live"));
        map.insert(QStringLiteral("categoryName"), QStringLiteral("News"));
        rows.append(entry(map));
    }
    if (!rows.isEmpty())
        test::wait(m_db->saveStreams(rows));
    StreamList stored;
    for (const QVariant &e : options.value(QStringLiteral("entries")).toList())
        stored.append(entry(e.toMap()));
    if (!stored.isEmpty())
        test::wait(m_db->saveStreams(stored));
    const QStringList watched = options.value(QStringLiteral("history")).toStringList();
    // Written from the last to the first, so the first id in the list gets the newest time: for a,
    // b, c the writes are c, b, a.
    for (auto it = watched.rbegin(); it != watched.rend(); ++it) {
        test::wait(m_db->updateWatchProgress(*it, 60, 600));
        QTest::qWait(2); // distinct times, so the order is the given one
    }

    m_engine = std::make_unique<FakeEngine>();
    AppProvider::Services services;
    services.database = m_db.get();
    services.engine = m_engine.get();
    services.playbackTimings = quickPlayback();
    if (options.value(QStringLiteral("tmdb")).toBool())
        services.tmdb = m_tmdbService.get();
    // Tests for the key, not for content: an empty list still connects a backend, one that has no
    // playlists.
    if (options.contains(QStringLiteral("backend"))) {
        const QString mac = identity.value(QStringLiteral("mac")).toString();
        QJsonArray rows;
        for (const QVariant &v : options.value(QStringLiteral("backend")).toList()) {
            QJsonObject row = QJsonObject::fromVariantMap(v.toMap());
            // Each playlist is tied to the device identity given above, replacing any address in
            // the row itself.
            row.insert(QStringLiteral("mac"), mac);
            rows.append(row);
        }
        m_backend->setPlaylists(rows);
        // The fake backend is shared by the whole run, so requests of earlier tests would
        // otherwise still be on its list.
        m_backend->clearRequests();
        services.backend = m_backend->client();
    }
    m_provider = std::make_unique<AppProvider>(services, false);
    // The QML engine may garbage-collect a parentless object that a method call returns to it. The
    // unique_ptr must stay the only owner.
    QQmlEngine::setObjectOwnership(m_provider.get(), QQmlEngine::CppOwnership);
    AppProvider::CatalogueTimings catalogue;
    catalogue.backgroundDelay = 1h; // the full download is another test's business
    catalogue.sampleWait = 2s;
    m_provider->setCatalogueTimings(catalogue);

    if (options.value(QStringLiteral("start"), true).toBool()) {
        // With a slow panel the start-up is left running, so a test can look at the state in
        // between instead of sitting through the delay.
        if (stall > 0)
            startDetached(m_provider->_init());
        else
            test::wait(m_provider->_init());
    } else {
        // Without the start-up nothing reads the stored settings or profiles: hand them over.
        test::wait(m_provider->updateSettings(settings));
        const QVariantMap active = options.value(QStringLiteral("active")).toMap();
        if (!active.isEmpty())
            m_provider->serverManager()->setActive(ServerProfile::fromMap(active));
    }
    // Opens the live section with one category whose count matches the stored rows: three channels
    // give News with 3. This happens with or without the start-up.
    if (!rows.isEmpty()) {
        CatalogueBrowser *catalogue = m_provider->catalogue();
        catalogue->setCurrentType(QStringLiteral("live"));
        test::wait(catalogue->_showType(QStringLiteral("live"), {{QStringLiteral("News"), rows.size()}}));
    }
    return m_provider.get();
}

// Puts the guide into the current folder and makes the provider read it, so make() must have run.
// Returns once the guide has settled.
void TestCore::loadGuide(const QVariantList &channels, const QString &xml, qint64 now)
{
    QList<GuideChannel> list;
    for (const QVariant &v : channels) {
        const QVariantMap m = v.toMap();
        GuideChannel c;
        c.streamId = m.value(QStringLiteral("streamId")).toString();
        c.epgId = m.value(QStringLiteral("epgId")).toString();
        c.name = m.value(QStringLiteral("name")).toString();
        c.archiveDays = m.value(QStringLiteral("archiveDays")).toInt();
        list.append(c);
    }
    {
        // The block ends the lives of the import and the store before the provider is told to
        // reload, so two writers never meet on the file.
        GuideStore store(m_dir->filePath(QStringLiteral("zavora_guide.db")));
        store.setCatalogueChannels(list);
        GuideImport import(store, list);
        const QByteArray bytes = xml.toUtf8();
        import.feed(bytes.constData(), bytes.size());
        import.finish();
    }
    // Fixes the time for the guide, so results do not depend on the machine's clock. The value is
    // captured by copy because the clock is used after this call returns.
    m_provider->guide()->setClock([now] { return now; });
    m_provider->guide()->reload();
    test::wait(m_provider->guide()->settled());
}

// Lets running flows come to an end. The loop is bounded by the wait limit, so a load that never
// finishes does not hang it here.
void TestCore::drain()
{
    if (!m_provider)
        return;
    QElapsedTimer waited;
    waited.start();
    while (m_provider->isLoading() && waited.elapsed() < test::waitLimit().count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Database reads run in order on one thread: once a dashboard read started now is done, the
    // reads of the flows before it are done too.
    test::wait(m_provider->_loadDashboard());
    QCoreApplication::processEvents();
}

// Starts no new read and does not wait for loading, unlike drain(). Either part is skipped when it
// does not exist, so it may be called before make().
void TestCore::settle()
{
    if (m_db)
        test::wait(m_db->database());
    if (m_provider)
        test::wait(m_provider->guide()->settled());
}

void TestCore::setMedia(double position, double duration)
{
    m_engine->setDuration(duration);
    m_engine->setPosition(position);
}

void TestCore::setTracks(const QVariantList &tracks)
{
    m_engine->setTracks(tracks);
}

// Lists the engine calls since the last clearCalls(), without volume and hwdec calls. Reading does
// not move the mark, so a repeated call can show the same entries again.
QStringList TestCore::calls() const
{
    QStringList out;
    for (qsizetype i = m_callsSeen; i < m_engine->calls.size(); ++i) {
        const QString &call = m_engine->calls.at(i);
        if (call.startsWith(QLatin1String("volume:")) || call.startsWith(QLatin1String("hwdec:")))
            continue;
        // Cuts the address down to the file name before its first dot: an address ending in
        // /live/c1.ts is listed as "open:c1".
        if (call.startsWith(QLatin1String("open:")))
            out << QStringLiteral("open:") + QUrl(call.mid(5)).fileName().section(QLatin1Char('.'), 0, 0);
        else
            out << call;
    }
    return out;
}

void TestCore::clearCalls()
{
    m_callsSeen = m_engine->calls.size();
}

// Fills in what a short map leaves out. With only the id "a", the address ends in /live/a.ts and
// the category is empty; values that are given stay untouched.
StreamModel TestCore::entry(const QVariantMap &map) const
{
    QVariantMap full = map;
    const QString type = full.value(QStringLiteral("streamType"), QStringLiteral("live")).toString();
    if (!full.contains(QStringLiteral("url")))
        full.insert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/%1/%2.ts").arg(type, full.value(QStringLiteral("id")).toString()));
    if (!full.contains(QStringLiteral("categoryName")))
        full.insert(QStringLiteral("categoryName"), QString());
    return StreamModel::fromMap(full);
}

ServerProfile TestCore::profile(const QVariantMap &map) const
{
    ServerProfile p = ServerProfile::fromMap(map);
    // Set after fromMap(), so the password in the map holds whatever fromMap() made of it.
    if (map.contains(QStringLiteral("playlistPassword")))
        p.playlistPassword = map.value(QStringLiteral("playlistPassword")).toString();
    return p;
}

QVariantList TestCore::episodes(int count) const
{
    QVariantList out;
    for (int i = 1; i <= count; ++i)
        out << QVariantMap{{QStringLiteral("id"), QStringLiteral("e%1").arg(i)},
                           {QStringLiteral("name"), QStringLiteral("Show - Episode %1").arg(i)},
                           {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/series/e%1.ts").arg(i)}};
    return out;
}

void TestCore::play(const QVariantMap &map)
{
    test::wait(m_provider->playStream(entry(map)));
}

// Changes a copy of the current settings, so all the others keep their values.
void TestCore::setSetting(const QString &name, const QVariant &value)
{
    AppSettings s = m_provider->settings();
    writeSetting(s, name, value);
    test::wait(m_provider->updateSettings(s));
}

// Reads the database, not the provider, and so shows what was really saved. Walking the properties
// picks up a new setting without a change here.
QVariantMap TestCore::storedSettings()
{
    const AppSettings s = test::wait(m_db->loadSettings());
    QVariantMap out;
    for (int i = 0; i < AppSettings::staticMetaObject.propertyCount(); ++i) {
        const QMetaProperty p = AppSettings::staticMetaObject.property(i);
        out.insert(QString::fromLatin1(p.name()), p.readOnGadget(&s));
    }
    return out;
}

namespace {

// Uses its own read-only connection, so it sees only what has been committed, not writes still
// waiting in the service. A failed open or query gives an empty list, the same as an empty table.
// Sorting makes the result independent of row order.
QStringList firstColumn(const QString &path, const char *sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    // SQLite wants the handle closed even when opening failed; closing or finalizing a null
    // pointer does nothing.
    sqlite3_close(db);
    out.sort();
    return out;
}

} // namespace

QStringList TestCore::storedHistory() const
{
    return firstColumn(m_dir->filePath(QStringLiteral("zavora_v4.db")), "SELECT streamId FROM history");
}

// One of the two values is enough: a stream whose position is back at 0 is still listed while it
// has a duration.
QStringList TestCore::storedProgress() const
{
    return firstColumn(m_dir->filePath(QStringLiteral("zavora_v4.db")),
                       "SELECT id FROM streams WHERE lastPosition <> 0 OR totalDuration <> 0");
}

QVariantList TestCore::storedServers()
{
    QVariantList out;
    for (const ServerProfile &p : test::wait(m_db->getServers()))
        out << p.toMap();
    return out;
}

// An unknown id ends the whole run through qFatal, so callers always get a real profile.
ServerProfile TestCore::storedProfile(const QString &id)
{
    for (const ServerProfile &p : test::wait(m_db->getServers())) {
        if (p.id == id)
            return p;
    }
    qFatal("no stored profile %s", qPrintable(id));
}

bool TestCore::activate(const QString &id)
{
    return test::wait(m_provider->activateServerChecked(storedProfile(id)));
}

// setLocks() takes the whole table, so the new lock is added to a copy of the present one. A
// second lock for the same id replaces the first password.
void TestCore::lock(const QString &id, const QString &password)
{
    ServerManager *servers = m_provider->serverManager();
    QHash<QString, QString> locks = servers->locks();
    locks.insert(id, password);
    servers->setLocks(locks);
}

QVariantList TestCore::backendPlaylists() const
{
    return m_backend->playlists().toVariantList();
}

void TestCore::stallPanel(int milliseconds)
{
    m_panel->setDelay(std::chrono::milliseconds(milliseconds));
}

// This and the getters below give an empty string before start() and after shutDown().
QString TestCore::panelHost() const
{
    return m_panel ? m_panel->host() : QString();
}

QString TestCore::panelUser() const
{
    return m_panel ? m_panel->username() : QString();
}

QString TestCore::panelPassword() const
{
    return m_panel ? m_panel->password() : QString();
}

QString TestCore::playlistUrl() const
{
    return m_server ? m_server->base() + QStringLiteral("/sports.m3u") : QString();
}

QString TestCore::brokenPlaylistUrl() const
{
    return m_server ? m_server->base() + QStringLiteral("/missing.m3u") : QString();
}

void TestCore::setSeriesInfo(const QString &seriesId, int seasons, int episodes)
{
    m_panel->setSeriesInfo(seriesId, FakeXtream::makeSeriesInfo(QStringLiteral("Series %1").arg(seriesId), seasons, episodes));
}

// Any kind other than "tv" is built as a movie. Only the details are held back by the delay; the
// search answers without it, so a test can see the time between the two.
void TestCore::setTmdbTitle(const QString &kind, int id, const QString &overview, int delay)
{
    const QJsonObject found = kind == QLatin1String("tv") ? FakeTmdb::series(id, overview) : FakeTmdb::movie(id, overview);
    // The same result is set for both languages, so the search finds the title in either.
    for (const char *language : {"en-US", "ar-SA"})
        m_tmdb->setSearch(kind, QString::fromLatin1(language), FakeTmdb::page({found}));
    QJsonObject details = FakeTmdb::details(kind, id, {FakeTmdb::video(QStringLiteral("trailer%1").arg(id), QStringLiteral("Trailer"), true)});
    details.insert(QStringLiteral("overview"), overview);
    FakeResponse answer = FakeTmdb::json(details);
    answer.delay = std::chrono::milliseconds(delay);
    m_tmdb->setDetails(kind, id, answer);
}

int TestCore::tmdbRequests() const
{
    return int(m_tmdb->requests().size());
}

void TestCore::waitForTmdbAnswers()
{
    // Events keep being processed during the wait, so the provider can take in the answers as they
    // come.
    if (!QTest::qWaitFor([this] { return m_tmdb->server().delayedAnswers() == 0; }, int(test::waitLimit().count())))
        qFatal("the fake TMDB kept an answer back");
    (void)test::requestsBefore(m_tmdb->server());
}
