#pragma once

#include "app_provider.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class FakeEngine;
class FakeServer;
class FakeXtream;
class FakeBackend;
class FakeTmdb;

// The real state holder for the screen tests, one per test: a database file of its own, the
// scripted engine at the media boundary and a fake panel on 127.0.0.1 at the network boundary.
// A renamed operation or property of the holder fails these tests as it would fail the app.
class TestCore : public QObject {
    Q_OBJECT
    // The fake panel: its address and the account the sample profiles use.
    Q_PROPERTY(QString panelHost READ panelHost CONSTANT)
    Q_PROPERTY(QString panelUser READ panelUser CONSTANT)
    Q_PROPERTY(QString panelPassword READ panelPassword CONSTANT)
    // Playlist links on the same server: one that loads, one that answers 404.
    Q_PROPERTY(QString playlistUrl READ playlistUrl CONSTANT)
    Q_PROPERTY(QString brokenPlaylistUrl READ brokenPlaylistUrl CONSTANT)

public:
    TestCore();
    ~TestCore() override;

    // A fresh holder; the previous one is disposed. Options, all optional:
    //   servers:  stored profiles (their stored form; "playlistPassword" sets the backend lock)
    //   settings: setting name -> value, stored before start
    //   channels: live entries (id, name) of the category "News", stored and shown
    //   entries:  catalogue entries (id, name, streamType, ...) stored before start
    //   identity: { mac, key } stored as the device's id and key
    //   history:  entry ids stored as watched (position 60 of 600 s), the first most recent
    //   start:    run the start-up sequence (default true) and wait until it is ready
    //   active:   without the start-up, the profile (stored form) taken as the active one
    //   backend:  the device's playlists on the backend (rows as the backend gives them, "mac"
    //             filled in); the holder then talks to a fake backend (otherwise to none)
    //   tmdb:     true: the holder's TMDB client asks the fake TMDB (otherwise none)
    //   stall:    the panel answers each request this many milliseconds late, and make() does
    //             not wait for the start-up (it stays on the splash meanwhile). Keep it short:
    //             a stalled request holds one of the few connections the HTTP client opens to
    //             the panel until it is answered, even after its holder is gone.
    Q_INVOKABLE AppProvider *make(const QVariantMap &options = {});

    // Lets the flows still running end while the QML engine of the test file exists: their QML
    // tasks call back into it. Each test file calls it when it ends.
    Q_INVOKABLE void drain();
    // A quiet point before a check that something did not happen: every read and write queued
    // on the holder's database so far has answered, and every event posted before its answer
    // has been handled (both are handled in order).
    Q_INVOKABLE void settle();

    // --- the media engine's script and what was asked of it
    Q_INVOKABLE void setMedia(double position, double duration);
    Q_INVOKABLE void setTracks(const QVariantList &tracks);
    // The requests since the last clearCalls(), without volume and hardware decoding; an opened
    // address is given as the entry id it ends with ("open:c1").
    Q_INVOKABLE QStringList calls() const;
    Q_INVOKABLE void clearCalls();

    // An entry as the holder takes it: id, name, streamType, categoryName; the address is made up.
    Q_INVOKABLE StreamModel entry(const QVariantMap &map) const;
    // A profile from its stored form; "playlistPassword" sets the backend's lock.
    Q_INVOKABLE ServerProfile profile(const QVariantMap &map) const;
    // Episodes as a series screen hands them to the player: maps with id, name and url.
    Q_INVOKABLE QVariantList episodes(int count) const;
    // Plays an entry and waits until the engine has it open.
    Q_INVOKABLE void play(const QVariantMap &map);

    // --- stored state
    // Changes one setting the way the settings screen does (a changed copy handed back).
    Q_INVOKABLE void setSetting(const QString &name, const QVariant &value);
    // The settings row as stored.
    Q_INVOKABLE QVariantMap storedSettings();
    // The entry ids of the history table's rows, read from the database file itself, and the
    // entries whose own progress columns are not zero.
    Q_INVOKABLE QStringList storedHistory() const;
    Q_INVOKABLE QStringList storedProgress() const;
    // The stored profile with this id, as the holder takes it.
    Q_INVOKABLE ServerProfile storedProfile(const QString &id);
    // The profiles as stored (their stored form).
    Q_INVOKABLE QVariantList storedServers();
    // Makes the stored profile with this id the active one, as the servers screen's connect does.
    Q_INVOKABLE bool activate(const QString &id);
    // Locks a listed profile the way a load of the backend's playlists does (in memory only).
    Q_INVOKABLE void lock(const QString &id, const QString &password);
    // The backend's playlist rows as they stand now.
    Q_INVOKABLE QVariantList backendPlaylists() const;

    // --- the fake panel's series and the fake TMDB (a holder made with `tmdb: true` asks it)
    // The panel's answer for a series: `seasons` seasons of `episodes` episodes.
    Q_INVOKABLE void setSeriesInfo(const QString &seriesId, int seasons, int episodes);
    // TMDB finds every title of `kind` ("movie" or "tv") as `id`, whose details carry this
    // overview, a trailer and three cast members, answered after `delay` ms.
    Q_INVOKABLE void setTmdbTitle(const QString &kind, int id, const QString &overview, int delay = 0);
    // Requests that reached the fake TMDB.
    Q_INVOKABLE int tmdbRequests() const;
    // Waits until the fake TMDB has sent every answer it held back, and then for one more
    // request of the test's own through the same client: the held answers reached the client
    // before that one did.
    Q_INVOKABLE void waitForTmdbAnswers();
    // Delays each answer of the panel (0: answers at once).
    Q_INVOKABLE void stallPanel(int milliseconds);

    // Stores a guide for the holder: `channels` as {streamId, epgId, name, archiveDays}, the
    // programmes of an XMLTV text, and the guide's clock stopped at `now` (seconds, UTC).
    Q_INVOKABLE void loadGuide(const QVariantList &channels, const QString &xml, qint64 now);

    QString panelHost() const;
    QString panelUser() const;
    QString panelPassword() const;
    QString playlistUrl() const;
    QString brokenPlaylistUrl() const;

    // Starts the fake panel; the application object must exist.
    void start();
    // Disposes the holder and stops the servers while the application still exists.
    void shutDown();

private:
    void release();

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeXtream> m_panel;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<FakeTmdb> m_tmdb;
    std::unique_ptr<TmdbService> m_tmdbService;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<FakeEngine> m_engine;
    std::unique_ptr<AppProvider> m_provider;
    qsizetype m_callsSeen = 0;
};
