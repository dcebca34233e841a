// The device's playlists on the backend and the local profiles: the load, the sync, the locks,
// the upload and the delete, against a fake backend and a fake panel on 127.0.0.1 and a real
// database file.
#include "app_provider.h"

#include "common/holder_fixture.h"
#include "common/round_trip.h"
#include "common/wait.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Drives the playlist load, sync, upload and delete of an AppProvider over loopback, then compares
// the profiles in the database, the rows held in memory and the requests the fake backend
// recorded. init() sets up fresh fakes and a database for a test, row() and deviceProfile() make
// the data for the two sides, and holder() fixes the device identity before any playlist request
// is made. The backend row with id N appears locally as the profile "server_N". The address here
// follows from the machine-id text that holder() writes: its first twelve hex digits,
// 0f2c9d7e1a2b, upper-cased in pairs.
const QString kMac = QStringLiteral("0F:2C:9D:7E:1A:2B");

// Builds a backend row with its optional columns present as null, so a test names just the columns
// it cares about. The name is a JSON value rather than a text, which lets row 6 of
// rowsBecomeProfiles() carry the number 42.
QJsonObject row(qint64 id, const QJsonValue &name, const QJsonObject &fields = {})
{
    QJsonObject r{{"id", id}, {"mac", kMac}, {"name", name}, {"type", QJsonValue::Null}, {"host", QJsonValue::Null}, {"username", QJsonValue::Null}, {"password", QJsonValue::Null}, {"url", QJsonValue::Null}, {"playlist_password", QJsonValue::Null}};
    // insert() replaces the value of an existing key, so the given fields win over the nulls
    // above.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Host, username and password stay at their defaults; locks() turns one such profile into an
// xtream account by overwriting the fields.
ServerProfile deviceProfile(const QString &id, const QString &name, const QString &url)
{
    ServerProfile p;
    p.id = id;
    p.name = name;
    p.type = "m3u";
    p.url = url;
    return p;
}

// The result points into the given list, so it holds no longer than that list does. An unknown id
// gives nullptr, which the deletion test uses to show that a profile is gone.
const ServerProfile *find(const QList<ServerProfile> &list, const QString &id)
{
    for (const ServerProfile &p : list) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

// Returns a list instead of the first hit, so comparing it with one id shows both which profile is
// active and that no second one is.
QStringList activeIds(const QList<ServerProfile> &list)
{
    QStringList out;
    for (const ServerProfile &p : list) {
        if (p.isActive)
            out << p.id;
    }
    return out;
}

} // namespace

// The panel is built on a reference to its server, so the server is created first and destroyed
// last.
class TestRemotePlaylists : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<FakeServer> m_panelServer;
    std::unique_ptr<FakeXtream> m_panel;

    // Makes a provider whose device id comes from the machine-id file. The file has to exist and
    // be named as the source before _ensureDeviceIdentity() runs, or the requests would not carry
    // the address the tests expect.
    std::unique_ptr<AppProvider> holder(const BackendClient &backend)
    {
        const QString machine = m_data.path("machine-id");
        QFile f(machine);
        if (f.open(QIODevice::WriteOnly))
            f.write("0f2c9d7e1a2b4c3d8e9f00112233445a\n");
        f.close();
        auto p = m_data.holder({.backend = backend});
        p->identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machine}});
        test::wait(p->identity()->_ensureDeviceIdentity());
        // The silent row of failuresChangeNothing() runs into this limit, well inside the 5 s that
        // test waits.
        p->remotePlaylists()->setTimeout(1s);
        return p;
    }

    std::unique_ptr<AppProvider> holder() { return holder(m_backend->client()); }

    // Reads the database, not the provider's memory. The two differ on purpose in the lock, which
    // is not stored.
    QList<ServerProfile> stored() { return test::wait(m_data.db()->getServers()); }

private slots:
    void init()
    {
        QVERIFY(m_data.open());
        m_backend = std::make_unique<FakeBackend>();
        m_panelServer = std::make_unique<FakeServer>();
        m_panel = std::make_unique<FakeXtream>(*m_panelServer);
        // This catalogue is what deletionOnThePortal() finds in the database once the next profile
        // has taken over.
        m_panel->fillSample(3, 4, 2);
    }

    // Providers are locals of the test functions, so they are gone before the fakes and the
    // database they talk to.
    void cleanup()
    {
        m_panel.reset();
        m_panelServer.reset();
        m_backend.reset();
        m_data.close();
    }

    // Each row's form, read into a profile or skipped on its own.
    void rowsBecomeProfiles()
    {
        // Seven of the fourteen entries become profiles. Dropped are the ftp link and ftp host,
        // the numeric name, the null id, the numeric lock password, the row of another device and
        // the entry that is no object; none of them stops the rows after it.
        m_backend->setPlaylists({
            row(1, "Full", {{"type", "xtream"}, {"host", "http://h1:8080"}, {"username", "a"}, {"password", "b"}}),
            row(2, "GetPhp", {{"url", "http://host:8080/get.php?username=u&password=p&type=m3u_plus"}}),
            row(3, "Stream", {{"url", "https://host/live/u/p/123.ts"}}),
            row(4, "Port80", {{"url", "http://host:80/get.php?username=u&password=p"}}),
            row(5, "Ftp", {{"url", "ftp://host/list.m3u"}}),
            row(6, 42, {{"url", "http://127.0.0.1/list.m3u"}}),
            row(7, "Plain", {{"type", "m3u"}, {"url", "http://127.0.0.1/list.m3u"}}),
            QJsonObject{{"id", QJsonValue::Null}, {"mac", kMac}, {"name", "NoId"}, {"url", "http://x/list.m3u"}},
            row(8, "BadHost", {{"host", "ftp://x"}, {"username", "u"}}),
            row(9, "Locked", {{"url", "http://lock/get.php?username=x&password=y"}, {"playlist_password", "1234"}}),
            row(10, "BadLock", {{"url", "http://x/list.m3u"}, {"playlist_password", 5}}),
            row(11, "PlayerApi", {{"url", "http://api:2095/player_api.php?username=n%40m&password=p%26q"}}),
            QJsonObject{{"id", 12}, {"mac", "00:1A:79:00:00:01"}, {"name", "Other device"}, {"url", "http://o/l.m3u"}},
            QJsonValue("not a row"),
        });
        auto p = holder();
        test::wait(p->remotePlaylists()->_loadPlaylistsFromServer());

        const FakeRequest request = m_backend->requests("playlists").first();
        // The comparison is on raw bytes, so the colons of the address have to go out unescaped.
        QCOMPARE(request.rawQuery, QByteArray("mac=eq.0F:2C:9D:7E:1A:2B&select=*"));
        QCOMPARE(request.header("apikey"), FakeBackend::kKey.toUtf8());
        QCOMPARE(request.header("Authorization"), "Bearer " + FakeBackend::kKey.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));

        const QList<ServerProfile> profiles = stored();
        QStringList ids;
        for (const ServerProfile &s : profiles)
            ids << s.id;
        // Sorting is by text, which puts "server_11" before "server_2".
        ids.sort();
        QCOMPARE(ids, QStringList({"server_1", "server_11", "server_2", "server_3", "server_4", "server_7", "server_9"}));

        struct Expect {
            const char *id, *type, *host, *user, *password;
        };
        const Expect expected[] = {
            {"server_1", "xtream", "http://h1:8080", "a", "b"},
            {"server_2", "xtream", "http://host:8080", "u", "p"},
            {"server_3", "xtream", "https://host", "u", "p"},
            {"server_4", "xtream", "http://host", "u", "p"},
            {"server_7", "m3u", "", "", ""},
            {"server_9", "xtream", "http://lock", "x", "y"},
            {"server_11", "xtream", "http://api:2095", "n@m", "p&q"},
        };
        for (const Expect &e : expected) {
            const ServerProfile *s = find(profiles, e.id);
            // Checked before the fields are read, since a missing profile gives a null pointer.
            QVERIFY2(s, e.id);
            QCOMPARE(s->type, QString(e.type));
            QCOMPARE(s->host, QString(e.host));
            QCOMPARE(s->username, QString(e.user));
            QCOMPARE(s->password, QString(e.password));
        }
        // The lock lives in memory only; with no profiles before, exactly one ends up active, an
        // unlocked one.
        QVERIFY(find(p->servers()->rows(), "server_9")->isLocked());
        QVERIFY(!find(p->servers()->rows(), "server_1")->isLocked());
        QVERIFY(!find(profiles, "server_9")->isLocked());
        QCOMPARE(activeIds(profiles), QStringList({"server_1"}));
        QCOMPARE(activeIds(p->servers()->rows()), QStringList({"server_1"}));
        QCOMPARE(p->activeServer()->id, QString("server_1"));
        QVERIFY(p->xtreamService());
    }

    // A playlist deleted on the portal leaves the device at the next sync; the active one takes
    // its catalogue with it, and an unlocked profile takes over with its own catalogue.
    void deletionOnThePortal()
    {
        // Points at the fake panel, so a profile with this account can really load a catalogue;
        // the other account below is locked and uses a different address.
        const QJsonObject account{{"type", "xtream"}, {"host", m_panel->host()}, {"username", m_panel->username()}, {"password", m_panel->password()}};
        const QJsonObject otherAccount{{"type", "xtream"}, {"host", "http://127.0.0.1:1"}, {"username", "z"}, {"password", "z"}, {"playlist_password", "pw"}};
        m_backend->setPlaylists({row(1, "Kept locked", otherAccount),
                                 row(2, "Goes away", account), row(3, "Next", account)});
        auto p = holder();
        test::wait(p->remotePlaylists()->_loadPlaylistsFromServer());
        // server_1 comes first in the list but is locked, so the choice passes over it.
        QCOMPARE(p->activeServer()->id, QString("server_2"));
        // A marker in the catalogue of the active profile: if it can still be found after the
        // sync, the old catalogue was not removed.
        test::wait(m_data.db()->saveStreams({StreamModel{.id = "old", .name = "Old", .streamType = "movie"}}));

        QJsonArray rows = m_backend->playlists();
        // Index 1 is row 2, the active playlist.
        rows.removeAt(1);
        m_backend->setPlaylists(rows);
        test::wait(p->remotePlaylists()->_syncPlaylistsFromServer());

        QCOMPARE(p->activeServer()->id, QString("server_3"));
        const QList<ServerProfile> profiles = stored();
        QVERIFY(!find(profiles, "server_2"));
        QCOMPARE(activeIds(profiles), QStringList({"server_3"}));
        // The marker is gone while movies and live channels exist, so the catalogue was replaced,
        // not merely emptied or added to.
        QVERIFY(test::wait(m_data.db()->searchStreams("movie", "Old")).isEmpty());
        QVERIFY(test::wait(m_data.db()->hasStreams("movie")));
        QVERIFY(test::wait(m_data.db()->hasStreams("live")));
        QCOMPARE(p->currentType(), QString("dashboard"));
    }

    // A protected playlist locks every profile of its account, the device's own ones too; a
    // re-read of the profiles keeps the locks, and the portal lifting the password unlocks.
    void locks()
    {
        auto p = holder();
        ServerProfile sameAccount = deviceProfile("1700000000001", "Mine", "");
        sameAccount.type = "xtream";
        sameAccount.host = "HTTP://Lock:8080 ";
        sameAccount.username = "x";
        test::wait(p->addServer(sameAccount));
        test::wait(p->addServer(deviceProfile("1700000000002", "Link", " http://lists/a.m3u")));
        test::wait(p->addServer(deviceProfile("1700000000003", "Free", "http://lists/free.m3u")));
        // The uploads run on after addServer() returns. They must have arrived before
        // setPlaylists() replaces the rows, or a late one would be added to the new set.
        QTRY_COMPARE(m_backend->requests("playlists").size(), 3); // the uploads of the three
        m_backend->setPlaylists({row(1, "Protected", {{"host", "http://lock:8080"}, {"username", "x"}, {"playlist_password", "pw"}}),
                                 row(2, "Protected link", {{"url", "http://lists/a.m3u"}, {"playlist_password", "pw"}})});
        test::wait(p->remotePlaylists()->_loadPlaylistsFromServer());
        // Reads the rows anew at each call, so it also sees the state after a later reload.
        auto locked = [&](const QString &id) { return find(p->servers()->rows(), id)->isLocked(); };
        QVERIFY(locked("server_1"));
        QVERIFY(locked("1700000000001"));
        QVERIFY(locked("server_2"));
        QVERIFY(locked("1700000000002"));
        QVERIFY(!locked("1700000000003"));
        // The new active profile is an unlocked one.
        QCOMPARE(p->activeServer()->id, QString("1700000000003"));

        test::wait(p->addServer(deviceProfile("1700000000004", "Another", "http://lists/b.m3u")));
        // Three uploads, one load and this upload make five. Waiting for it also means the rows
        // read below already contain the new playlist.
        QTRY_COMPARE(m_backend->requests("playlists").size(), 5);
        QVERIFY(locked("server_1"));
        QVERIFY(locked("1700000000001"));

        QJsonArray rows = m_backend->playlists();
        // An empty password text counts as no protection. Row 2 keeps its password, so its lock
        // has to survive the same load.
        rows[0] = row(1, "Protected", {{"host", "http://lock:8080"}, {"username", "x"}, {"playlist_password", ""}});
        m_backend->setPlaylists(rows);
        test::wait(p->remotePlaylists()->_loadPlaylistsFromServer());
        QVERIFY(!locked("server_1"));
        QVERIFY(!locked("1700000000001"));
        QVERIFY(locked("server_2"));
    }

    // What the user adds here is uploaded once; what the user deletes goes on the backend too.
    void uploadAndDelete()
    {
        auto p = holder();
        // The ampersand, blanks and quotes in the name test two encodings: JSON escapes in the
        // upload and percent escapes in the delete.
        test::wait(p->addServer(deviceProfile("1700000000001", "Living room & \"kids\"", "http://lists/a.m3u")));
        QTRY_COMPARE(m_backend->requests("playlists").size(), 1);
        const FakeRequest post = m_backend->requests("playlists").first();
        QCOMPARE(post.method, QByteArray("POST"));
        // Compared byte for byte, so the key order counts. A QJsonObject would write its keys
        // sorted by name, with "host" before "mac", and would not match.
        const QByteArray expected = "{\"mac\":\"0F:2C:9D:7E:1A:2B\",\"name\":\"Living room & \\\"kids\\\"\",\"type\":\"m3u\","
                                    "\"host\":\"\",\"username\":\"\",\"password\":\"\",\"url\":\"http://lists/a.m3u\"}";
        QCOMPARE(post.body, expected);
        QCOMPARE(post.header("Prefer"), QByteArray("return=minimal"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(m_backend->playlists().size(), 1);

        // A profile that came from the backend is not sent back.
        test::wait(p->addServer(deviceProfile("server_40", "From the portal", "http://lists/c.m3u")));
        // Collects what arrived ahead of a request of the test's own, so a wrongly sent upload
        // would show up here without a fixed sleep.
        const QList<FakeRequest> asked = test::requestsBefore(m_backend->server());
        QCOMPARE(int(std::count_if(asked.begin(), asked.end(), [](const FakeRequest &r) { return r.path.endsWith("/playlists"); })),
                 1);

        // Puts the row on the backend by hand, so that the first delete has a neighbour it must
        // leave alone and the second has something to remove.
        m_backend->addPlaylist(row(40, "From the portal", {{"url", "http://lists/c.m3u"}}));
        test::wait(p->deleteServer("1700000000001"));
        QTRY_COMPARE(m_backend->requests("playlists").size(), 2);
        const FakeRequest byName = m_backend->requests("playlists").last();
        QCOMPARE(byName.method, QByteArray("DELETE"));
        // A profile made on the device has no backend id, so the row is found by address and name.
        // Unescaped, the ampersand would end the name parameter early.
        QCOMPARE(byName.rawQuery, QByteArray("mac=eq.0F:2C:9D:7E:1A:2B&name=eq.Living%20room%20%26%20%22kids%22"));
        QVERIFY(!byName.hasHeader("Content-Type"));
        QCOMPARE(byName.header("apikey"), FakeBackend::kKey.toUtf8());
        QCOMPARE(m_backend->playlists().size(), 1);

        test::wait(p->deleteServer("server_40"));
        QTRY_COMPARE(m_backend->requests("playlists").size(), 3);
        // Here the number in "server_40" is the row's id, and that alone selects it.
        QCOMPARE(m_backend->requests("playlists").last().rawQuery, QByteArray("id=eq.40"));
        QCOMPARE(m_backend->playlists().size(), 0);
    }

    // The 500 answer carries "[]", a valid empty list, so the status has to be judged before the
    // body. The object is valid JSON too, but not a list of rows.
    void failuresChangeNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("401") << "401";
        QTest::newRow("500") << "500";
        QTest::newRow("not JSON") << "html";
        QTest::newRow("object") << "object";
        QTest::newRow("time-out") << "silent";
    }

    void failuresChangeNothing()
    {
        QFETCH(QString, failure);
        auto p = holder();
        m_backend->setPlaylists({row(1, "One", {{"url", "http://lists/one.m3u"}})});
        test::wait(p->remotePlaylists()->_loadPlaylistsFromServer());
        QCOMPARE(stored().size(), 1);

        // With the rows gone, a sync that took the answer for a real one would delete server_1.
        m_backend->setPlaylists({});
        if (failure == "401")
            m_backend->fail("playlists", FakeResponse::status(401, R"({"message":"Invalid API key"})"));
        else if (failure == "500")
            m_backend->fail("playlists", FakeResponse::status(500, "[]"));
        else if (failure == "html")
            m_backend->fail("playlists", FakeResponse::ok("<html>", "text/html"));
        else if (failure == "object")
            m_backend->fail("playlists", FakeResponse::json(R"({"rows":[]})"));
        else
            m_backend->fail("playlists", FakeResponse{.silent = true});
        test::wait(p->remotePlaylists()->_syncPlaylistsFromServer(), 5s);
        QCOMPARE(stored().size(), 1);
        QCOMPARE(p->activeServer()->id, QString("server_1"));
    }

    // Without a configured backend nothing is asked, sent or deleted, and nothing waits.
    void noBackendNoRequests()
    {
        // An empty base address is enough to leave the client unconfigured, even with a key.
        auto p = holder(BackendClient(QString(), FakeBackend::kKey));
        test::wait(p->remotePlaylists()->_syncPlaylistsFromServer());
        test::wait(p->addServer(deviceProfile("1700000000001", "Mine", "http://lists/a.m3u")));
        test::wait(p->deleteServer("1700000000001"));
        QVERIFY(test::requestsBefore(m_backend->server()).isEmpty());
    }

    // A second request shows that the sync repeats; one alone could come from the start itself.
    void hourlySync()
    {
        auto p = holder();
        p->remotePlaylists()->setHourlyInterval(100ms);
        p->remotePlaylists()->_startHourlySync();
        QTRY_VERIFY(m_backend->requests("playlists").size() >= 2);
        p->remotePlaylists()->stop();
    }
};

// Runs on a QCoreApplication: sockets and timers get their event loop without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRemotePlaylists)
#include "test_remote_playlists.moc"
