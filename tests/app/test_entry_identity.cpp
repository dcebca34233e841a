// One id per entry. A panel numbers its episodes apart from its channels and movies, so episode 7
// and channel 7 (or movie 207 and episode 207) both exist. Through every path that plays, stores
// or syncs an episode, it keeps a row, a place, a history line and a favourite of its own, and
// the channel or movie beside it is left as it was: on a real database file, a scripted engine
// and a fake backend on 127.0.0.1.
#include "app_provider.h"
#include "detail_rules.h"

#include "common/wait.h"
#include "fakes/fake_backend.h"
#include "fakes/fake_engine.h"
#include "fakes/manual_clock.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kMac = QStringLiteral("0F:2C:9D:7E:1A:2B");

StreamModel catalogueEntry(const QString &id, const QString &type, const QString &name, bool isSeries = false)
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = "http://127.0.0.1:1/" + type + "/u/p/" + id + ".ts";
    s.streamType = isSeries ? QStringLiteral("series") : type;
    s.categoryName = "Tests";
    s.isSeries = isSeries;
    return s;
}

ServerProfile panel()
{
    ServerProfile server;
    server.id = "panel";
    server.name = "Panel";
    server.type = "xtream";
    server.host = "http://127.0.0.1:1";
    server.username = "u";
    server.password = "p";
    return server;
}

// The panel's season: episodes 5, 7 and 207; a channel and a movie also carry 7 and 207. The
// panel sends some ids as numbers, some as text.
QVariantList season()
{
    return {QVariantMap{{"id", 5}, {"episode_num", 1}, {"title", "Ep 5"}},
            QVariantMap{{"id", 7}, {"episode_num", 2}, {"title", "Ep 7"}},
            QVariantMap{{"id", "207"}, {"episode_num", 3}, {"title", "Ep 207"}}};
}

QStringList idsOf(const QList<StreamModel> &rows)
{
    QStringList out;
    for (const StreamModel &s : rows)
        out << s.id;
    return out;
}

QJsonObject entryIn(const QJsonArray &list, const QString &id)
{
    for (const QJsonValue &v : list) {
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    }
    return {};
}

} // namespace

class TestEntryIdentity : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<ManualClock> m_clock;

    QString machineFile()
    {
        const QString path = m_dir->filePath("machine-id");
        if (!QFile::exists(path)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write("0f2c9d7e1a2b4c3d8e9f00112233445a\n");
        }
        return path;
    }

    // A catalogue where channel 7, movie 207, series 7 and the season's episodes all exist.
    std::unique_ptr<DatabaseService> catalogue(const QString &file)
    {
        auto db = std::make_unique<DatabaseService>(m_dir->filePath(file));
        test::wait(db->saveStreams({catalogueEntry("7", "live", "Live 7"), catalogueEntry("207", "movie", "Movie 207"),
                                    catalogueEntry("series_7", "series", "Show", true)}));
        return db;
    }

    std::unique_ptr<AppProvider> start(DatabaseService *db, FakeEngine *engine)
    {
        auto p = std::make_unique<AppProvider>(
            AppProvider::Services{
                .database = db, .engine = engine, .backend = m_backend->client(), .syncClock = m_clock.get()},
            false);
        p->identity()->setMachineIdSource({.regProgram = {}, .idFiles = {machineFile()}});
        test::wait(p->_init());
        p->playback()->setServer(panel());
        return p;
    }

    // The channel or movie that shares the episode's number is as the catalogue wrote it.
    static void checkUntouched(DatabaseService &db, const QString &id, const QString &type, const QString &name)
    {
        const auto row = test::wait(db.getStreamById(id));
        QVERIFY(row);
        QCOMPARE(row->streamType, type);
        QCOMPARE(row->name, name);
        QCOMPARE(row->lastPosition, qint64(0));
        QCOMPARE(test::wait(db.getWatchProgress(id)).value("position").toLongLong(), qint64(0));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_backend = std::make_unique<FakeBackend>();
        m_clock = std::make_unique<ManualClock>();
    }

    void cleanup()
    {
        m_clock.reset();
        m_backend.reset();
        m_dir.reset();
    }

    void episodeKeepsItsOwnIdentity_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");      // in season()
        QTest::addColumn<QString>("sharer"); // the catalogue entry with the episode's number
        QTest::addColumn<QString>("sharerType");
        QTest::addColumn<QString>("sharerName");
        const QList<std::tuple<const char *, int, const char *, const char *, const char *>> sharers{
            {"beside channel 7", 1, "7", "live", "Live 7"}, {"beside movie 207", 2, "207", "movie", "Movie 207"}};
        for (const char *path : {"series page", "next episode", "older snapshot restored"}) {
            for (const auto &[what, index, id, type, name] : sharers) {
                QTest::addRow("%s, %s", path, what) << QString::fromLatin1(path) << index << QString::fromLatin1(id)
                                                    << QString::fromLatin1(type) << QString::fromUtf8(name);
            }
        }
    }

    // Each path brings the episode in; the checks after it walk every other path: history,
    // continue watching, favourites, the upload, and a restore of that upload on another device.
    void episodeKeepsItsOwnIdentity()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        QFETCH(QString, sharer);
        QFETCH(QString, sharerType);
        QFETCH(QString, sharerName);
        const QVariantMap record = season().at(index).toMap();
        const QString bare = record.value("id").toString();
        const QString id = "episode_" + bare;
        const QString name = "Show - Ep " + bare;

        auto db = catalogue("zavora_v4.db");
        FakeEngine engine;
        auto p = start(db.get(), &engine);
        const StreamModel series = *test::wait(db->getStreamById("series_7"));

        if (path == "series page") {
            const StreamModel episode = details::episodeEntry(series, record, index, panel());
            QCOMPARE(episode.id, id);
            test::wait(p->playStream(episode));
        } else if (path == "next episode") {
            p->playback()->setEpisodeList(season(), index - 1, series.name, series.iconUrl, series.categoryName);
            test::wait(p->playback()->playNextEpisode());
        } else {
            // An older version uploaded the episode under the panel's bare number.
            QJsonObject old{{"id", bare},
                            {"name", name},
                            {"url", "http://127.0.0.1:1/series/u/p/" + bare + ".mp4"},
                            {"streamType", "series"},
                            {"categoryName", "Tests"},
                            {"iconUrl", ""},
                            {"rating", ""},
                            {"isSeries", false}};
            QJsonObject watched = old;
            watched["position"] = 600;
            watched["duration"] = 2700;
            m_backend->setUserData(kMac, QJsonObject{{"settings", QJsonObject{}},
                                                     {"favorites", QJsonArray{old}},
                                                     {"history", QJsonArray{watched}}});
            test::wait(p->syncService()->pullAll());
            test::wait(p->library()->reloadHistory());
            test::wait(p->library()->reloadFavorites());
        }
        if (path != "older snapshot restored") {
            QCOMPARE(p->playback()->currentStream()->id, id);
            engine.setDuration(2700);
            engine.setPosition(600);
            test::wait(p->stopPlayback());
            test::wait(p->toggleFavorite(*test::wait(db->getStreamById(id))));
        }

        // The catalogue and the place.
        checkUntouched(*db, sharer, sharerType, sharerName);
        const auto own = test::wait(db->getStreamById(id));
        QVERIFY(own);
        QCOMPARE(own->name, name);
        QCOMPARE(own->streamType, QString("series"));
        QCOMPARE(test::wait(db->getWatchProgress(id)).value("position").toLongLong(), qint64(600));

        // History, continue watching and favourites show the episode, never the sharer.
        QCOMPARE(idsOf(p->history()->rows()), QStringList{id});
        QCOMPARE(p->history()->rows().first().name, name);
        QCOMPARE(idsOf(p->continueWatching()->rows()), QStringList{id});
        QCOMPARE(idsOf(test::wait(db->getFavorites())), QStringList{id});
        QVERIFY(p->library()->isFavorite(id));
        QVERIFY(!p->library()->isFavorite(sharer));

        // The upload carries the episode under its own id (after the one stopping started).
        QTRY_VERIFY_WITH_TIMEOUT(!p->syncService()->isPushing(), test::scaled(5000));
        test::wait(p->syncService()->pushNow());
        QTRY_VERIFY_WITH_TIMEOUT(!p->syncService()->isPushing(), test::scaled(5000));
        const QJsonObject uploaded = *m_backend->userData(kMac);
        for (const char *list : {"history", "favorites"}) {
            const QJsonObject e = entryIn(uploaded[list].toArray(), id);
            QCOMPARE(e["name"].toString(), name);
            QCOMPARE(e["streamType"].toString(), QString("series"));
            QVERIFY(entryIn(uploaded[list].toArray(), sharer).isEmpty());
        }
        QCOMPARE(entryIn(uploaded["history"].toArray(), id)["position"].toInt(), 600);
        test::wait(p->dispose());
        p.reset();

        // Another device with the same catalogue restores it beside the sharer.
        auto other = catalogue("other.db");
        FakeEngine otherEngine;
        auto q = start(other.get(), &otherEngine);
        test::wait(q->syncService()->pullAll());
        checkUntouched(*other, sharer, sharerType, sharerName);
        QCOMPARE(test::wait(other->getWatchProgress(id)).value("position").toLongLong(), qint64(600));
        QCOMPARE(idsOf(test::wait(other->getFavorites())), QStringList{id});
        test::wait(q->dispose());
    }
};

QTEST_GUILESS_MAIN(TestEntryIdentity)
#include "test_entry_identity.moc"
