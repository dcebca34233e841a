// The guide part against a fake panel and a fake guide server on 127.0.0.1: an M3U playlist's
// header guide, channels matched by id and by name, time offsets, catch-up addresses, a cut
// download, pruning, and an Xtream account's xmltv.php, timeshift and short EPG.

#include "database_service.h"
#include "fakes/fake_server.h"
#include "guide.h"
#include "guide_store.h"
#include "list_models.h"
#include "m3u_service.h"
#include "server_manager.h"
#include "xtream_json.h"
#include "common/holder_fixture.h"
#include "common/wait.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// 2026-03-29 is the day Europe moves its clocks: the guide gives +0100 before, +0200 after.
const qint64 kNow = utc("2026-03-29T10:30:00Z");

QByteArray guideXml(const QByteArray &extra = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="news.ar"><display-name>Al News</display-name></channel>
  <channel id="sport.guide"><display-name>Sport 1 HD</display-name></channel>
  <channel id="elsewhere"><display-name>Not Ours</display-name></channel>
  <programme start="20260329000000 +0100" stop="20260329030000 +0200" channel="news.ar"><title>Night</title></programme>
  <programme start="20260329110000 +0200" stop="20260329130000 +0200" channel="news.ar"><title>Morning news</title><desc>The day so far</desc></programme>
  <programme start="20260329073000 -0500" stop="20260329090000 -0500" channel="news.ar"><title>Noon</title></programme>
  <programme start="20260329100000 +0000" stop="20260329113000 +0000" channel="sport.guide"><title>Match</title></programme>
  <programme start="20260329100000 +0000" stop="20260329113000 +0000" channel="elsewhere"><title>Not kept</title></programme>
  <programme start="20260320100000 +0000" stop="20260320110000 +0000" channel="news.ar"><title>Long gone</title></programme>
)" + extra + "</tv>\n";
}

// Built line by line: a raw string with lines that start with "#" confuses moc.
const QByteArray kPlaylist =
    "#EXTM3U url-tvg=\"%GUIDE%\"\n"
    "#EXTINF:-1 tvg-id=\"news.ar\" catchup=\"default\" catchup-source=\"http://archive.test/news?start={utc}&end={utcend}\" catchup-days=\"2\" group-title=\"News\",News\n"
    "http://live.test/news.ts\n"
    "#EXTINF:-1 tvg-id=\"\" group-title=\"Sport\",SPORT 1\n"
    "http://live.test/sport.ts\n"
    "#EXTINF:-1 group-title=\"Misc\",Quiet Channel\n"
    "http://live.test/quiet.ts\n";

} // namespace

class TestGuide : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;

private:
    std::unique_ptr<ServerManager> m_servers;
    std::unique_ptr<FakeServer> m_server;

    QString guidePath() const { return m_data.path("zavora_guide.db"); }

    std::unique_ptr<Guide> makeGuide()
    {
        auto guide = std::make_unique<Guide>(Guide::Parts{.servers = m_servers.get(), .databasePath = guidePath()});
        guide->setClock([] { return kNow; });
        guide->setStallTimeout(test::scaled(std::chrono::milliseconds(3000)));
        return guide;
    }

    // Parses the playlist through the loader's path, so the guide hears of it as in the app.
    void loadPlaylist(Guide &guide, const QString &playlistPath)
    {
        M3uService m3u;
        m3u.setGuideHintsSink([&guide](const QString &link, M3uGuideHints hints) { guide.takeM3uHints(link, std::move(hints)); });
        const StreamList streams = test::wait(m3u.parseFromUrl(m_server->url(playlistPath).toString()));
        QCOMPARE(streams.size(), 3);
    }

    static void refreshAndWait(Guide &guide, int complete, int failed)
    {
        QSignalSpy done(&guide, &Guide::refreshed);
        guide.refresh();
        // Without anything to fetch the refresh ends before it returns.
        QVERIFY(!done.isEmpty() || done.wait(test::scaled(20000)));
        QCOMPARE(done.first().at(0).toInt(), complete);
        QCOMPARE(done.first().at(1).toInt(), failed);
        QVERIFY(!guide.busy());
    }

    void useM3u()
    {
        m_server->route("/list.m3u", FakeResponse::ok(QByteArray(kPlaylist).replace("%GUIDE%", m_server->url("/epg.xml.gz").toString().toUtf8())));
        m_server->route("/epg.xml.gz", FakeResponse::ok(gzipBytes(guideXml()), "application/gzip"));
        ServerProfile p;
        p.id = "m3u1";
        p.type = "m3u";
        p.url = m_server->url("/list.m3u").toString();
        m_servers->setActive(p);
    }

private slots:
    void init()
    {
        QVERIFY(m_data.open());
        m_servers = std::make_unique<ServerManager>(m_data.db());
        m_server = std::make_unique<FakeServer>();
    }

    void cleanup()
    {
        m_server.reset();
        m_servers.reset();
        m_data.close();
    }

    // The playlist's own guide: channels by id and by name, offsets turned to UTC (across the
    // clock change), a channel without guide, a guide channel outside the catalogue not kept,
    // old programmes pruned, and the archive address of a past programme.
    void m3uGuide()
    {
        useM3u();
        auto guide = makeGuide();
        loadPlaylist(*guide, "/list.m3u");
        refreshAndWait(*guide, 1, 0);

        const QVariantMap news = test::wait(guide->readNowNext("m3u_news.ar"));
        QCOMPARE(news.value("title").toString(), QStringLiteral("Morning news"));
        QCOMPARE(news.value("description").toString(), QStringLiteral("The day so far"));
        QCOMPARE(news.value("start").toLongLong(), utc("2026-03-29T09:00:00Z")); // 11:00 +0200
        QCOMPARE(news.value("stop").toLongLong(), utc("2026-03-29T11:00:00Z"));
        QCOMPARE(news.value("progress").toDouble(), 0.75);
        QCOMPARE(news.value("nextTitle").toString(), QStringLiteral("Noon"));
        QCOMPARE(news.value("nextStart").toLongLong(), utc("2026-03-29T12:30:00Z")); // 07:30 -0500
        const QVariantList day = test::wait(guide->readProgrammes("m3u_news.ar", utc("2026-03-28T20:00:00Z"), utc("2026-03-30T00:00:00Z")));
        QCOMPARE(day.size(), 3);
        // 00:00 +0100 is 23:00 the day before; 03:00 +0200 is 01:00.
        QCOMPARE(day.at(0).toMap().value("start").toLongLong(), utc("2026-03-28T23:00:00Z"));
        QCOMPARE(day.at(0).toMap().value("stop").toLongLong(), utc("2026-03-29T01:00:00Z"));
        QCOMPARE(day.at(1).toMap().value("title").toString(), QStringLiteral("Morning news"));
        QVERIFY(day.at(0).toMap().value("past").toBool());
        QVERIFY(day.at(1).toMap().value("live").toBool());
        QVERIFY(!day.at(2).toMap().value("past").toBool());

        // "SPORT 1" finds the guide's "Sport 1 HD" by name; "Quiet Channel" has no guide.
        QCOMPARE(test::wait(guide->readNowNext("m3u_2")).value("title").toString(), QStringLiteral("Match"));
        QVERIFY(test::wait(guide->readNowNext("m3u_3")).isEmpty());

        GuideStore store(guidePath());
        QVERIFY(store.channelNames("elsewhere").isEmpty());
        QVERIFY(store.between("elsewhere", 0, kNow * 2).isEmpty());
        QVERIFY(store.between("news.ar", utc("2026-03-20T00:00:00Z"), utc("2026-03-21T00:00:00Z")).isEmpty());

        // News keeps two days of archive through its template; Sport has none.
        QVERIFY(guide->hasArchive("m3u_news.ar"));
        QVERIFY(!guide->hasArchive("m3u_2"));
        const qint64 from = utc("2026-03-29T01:00:00Z");
        QCOMPARE(guide->archiveUrl("m3u_news.ar", from, from + 3600),
                 QStringLiteral("http://archive.test/news?start=%1&end=%2").arg(from).arg(from + 3600));
        QVERIFY(guide->archiveUrl("m3u_news.ar", kNow - 3 * 86400, kNow - 3 * 86400 + 3600).isEmpty());
        QVERIFY(guide->archiveUrl("m3u_news.ar", kNow + 60, kNow + 3600).isEmpty());
        QVERIFY(day.at(0).toMap().value("archive").toBool());
    }

    // Live rows of a list model show what is on through the guide's reads: a row asks and is
    // answered at once from memory (no query), then the rows asked in one pass are read together
    // on the guide's thread and change once; what QML asks of the grid follows the same way.
    void nowNextReachesRowsInBatches()
    {
        useM3u();
        auto guide = makeGuide();
        loadPlaylist(*guide, "/list.m3u");
        refreshAndWait(*guide, 1, 0);

        StreamListModel model;
        model.setNowNext([g = guide.get()](const StreamModel &s) { return QVariant(g->nowNext(s.id)); });
        connect(guide.get(), &Guide::nowNextRead, &model, &StreamListModel::nowNextRead);
        StreamList rows;
        for (const char *id : {"m3u_news.ar", "m3u_2", "m3u_3"}) {
            StreamModel s;
            s.id = QString::fromLatin1(id);
            s.streamType = "live";
            rows.append(s);
        }
        model.replace(rows);
        QCOMPARE(model.roleNames().value(StreamListModel::NowNextRole), QByteArray("nowNext"));
        QSignalSpy reads(guide.get(), &Guide::nowNextRead);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto nowOf = [&model](int row) { return model.data(model.index(row), StreamListModel::NowNextRole).toMap(); };
        for (int row = 0; row < 3; ++row)
            QVERIFY(nowOf(row).isEmpty());
        QVERIFY(guide->programmes("m3u_news.ar", kNow - 3600, kNow + 3600).isEmpty());
        QVERIFY(reads.isEmpty());
        test::wait(guide->settled());
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().first().toStringList().size(), 3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(nowOf(0).value("title").toString(), QStringLiteral("Morning news"));
        QCOMPARE(nowOf(1).value("title").toString(), QStringLiteral("Match"));
        QVERIFY(nowOf(2).isEmpty());
        QCOMPARE(guide->programmes("m3u_news.ar", kNow - 3600, kNow + 3600).size(), 1);

        // The guide changes: the rows keep what they show until it is read again.
        reads.clear();
        guide->reload();
        QCOMPARE(nowOf(0).value("title").toString(), QStringLiteral("Morning news"));
        test::wait(guide->settled());
        QCOMPARE(reads.size(), 1);
        QCOMPARE(nowOf(0).value("title").toString(), QStringLiteral("Morning news"));
    }

    // A cut gzip body keeps the guide stored before and adds what arrived whole; the refresh
    // says it failed. A later good guide replaces the moved programme.
    void cutGuideKeepsWhatWasRead()
    {
        useM3u();
        auto guide = makeGuide();
        loadPlaylist(*guide, "/list.m3u");
        refreshAndWait(*guide, 1, 0);

        const QByteArray extra = R"(  <programme start="20260329120000 +0000" stop="20260329130000 +0000" channel="sport.guide"><title>After the match</title></programme>
)";
        const QByteArray whole = gzipBytes(guideXml(extra + QByteArray(200000, ' ')));
        m_server->route("/epg.xml.gz", FakeResponse::ok(whole.left(whole.size() - 40), "application/gzip"));
        refreshAndWait(*guide, 0, 1);
        QCOMPARE(test::wait(guide->readNowNext("m3u_news.ar")).value("title").toString(), QStringLiteral("Morning news"));
        QCOMPARE(test::wait(guide->readNowNext("m3u_2")).value("nextTitle").toString(), QStringLiteral("After the match"));

        m_server->route("/epg.xml.gz", FakeResponse::ok(QByteArray("<tv><programme start=\"20260329103000 +0000\" stop=\"20260329110000 +0000\" "
                                                                   "channel=\"news.ar\"><title>Breaking</title></programme></tv>")));
        refreshAndWait(*guide, 1, 0);
        QCOMPARE(test::wait(guide->readNowNext("m3u_news.ar")).value("title").toString(), QStringLiteral("Breaking"));
    }

    // A dead guide server fails the refresh without touching what was stored.
    void deadServerKeepsGuide()
    {
        useM3u();
        auto guide = makeGuide();
        loadPlaylist(*guide, "/list.m3u");
        refreshAndWait(*guide, 1, 0);
        m_server->route("/epg.xml.gz", FakeResponse::status(500));
        refreshAndWait(*guide, 0, 1);
        QCOMPARE(test::wait(guide->readNowNext("m3u_2")).value("title").toString(), QStringLiteral("Match"));
    }

    // The panel: xmltv.php with the account's credentials, channels by epg_channel_id, the
    // archive through the timeshift address in the panel's local time, and the short EPG (base64)
    // for a channel the guide lacks.
    void xtreamGuide()
    {
        m_server->route("/player_api.php", [](const FakeRequest &r) {
            const QString action = r.queryValue("action");
            if (action.isEmpty()) // the panel's clock runs two hours ahead of UTC
                return FakeResponse::json(QStringLiteral(R"({"user_info":{"auth":1},"server_info":{"timestamp_now":%1,"time_now":"%2"}})")
                                              .arg(kNow)
                                              .arg(QDateTime::fromSecsSinceEpoch(kNow + 7200, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss"))
                                              .toUtf8());
            if (action == "get_live_streams")
                return FakeResponse::json(R"([{"stream_id":11,"name":"News","epg_channel_id":"news.ar","tv_archive":1,"tv_archive_duration":"3"},
                    {"stream_id":"12","name":"Other","epg_channel_id":null,"tv_archive":0}])");
            if (action == "get_short_epg" && r.queryValue("stream_id") == "12") {
                const auto b64 = [](const char *s) { return QByteArray(s).toBase64(); };
                return FakeResponse::json("{\"epg_listings\":[{\"title\":\"" + b64("Quick one") + "\",\"description\":\"" + b64("Short")
                                          + "\",\"start_timestamp\":\"" + QByteArray::number(kNow - 600) + "\",\"stop_timestamp\":\""
                                          + QByteArray::number(kNow + 600) + "\"}]}");
            }
            return FakeResponse::json("[]");
        });
        m_server->route("/xmltv.php", [](const FakeRequest &r) {
            if (r.queryValue("username") != "u s" || r.queryValue("password") != "p&w")
                return FakeResponse::status(401);
            return FakeResponse::ok(guideXml(), "application/xml");
        });
        ServerProfile p;
        p.id = "x1";
        p.type = "xtream";
        p.host = m_server->base();
        p.username = "u s";
        p.password = "p&w";
        m_servers->setActive(p);

        auto guide = makeGuide();
        // The catalogue came through the account's M3U export: its entries read the guide of the
        // panel's channel behind their address.
        const xtream::Account account(p.host, p.username, p.password);
        M3uGuideHints exported;
        M3uService::parseContent(QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"\",News\n%1\n").arg(account.liveUrl("11")), &exported);
        guide->takeM3uHints(account.m3uUrl(), exported);
        refreshAndWait(*guide, 1, 0);
        QCOMPARE(test::wait(guide->readNowNext("11")).value("title").toString(), QStringLiteral("Morning news"));
        QCOMPARE(test::wait(guide->readNowNext("m3u_1")).value("title").toString(), QStringLiteral("Morning news"));
        QVERIFY(guide->hasArchive("m3u_1"));
        QVERIFY(guide->hasArchive("11"));
        QVERIFY(!guide->hasArchive("12"));
        const qint64 start = utc("2026-03-29T09:00:00Z");
        QCOMPARE(guide->archiveUrl("11", start, start + 45 * 60),
                 m_server->base() + "/timeshift/u%20s/p%26w/45/2026-03-29:11-00/11.ts");
        QCOMPARE(guide->archiveUrl("m3u_1", start, start + 45 * 60), guide->archiveUrl("11", start, start + 45 * 60));

        QVERIFY(test::wait(guide->readNowNext("12")).isEmpty());
        QSignalSpy changed(guide.get(), &Guide::revisionChanged);
        guide->requestShortEpg("12");
        QVERIFY(changed.wait(test::scaled(10000)));
        const QVariantMap quick = test::wait(guide->readNowNext("12"));
        QCOMPARE(quick.value("title").toString(), QStringLiteral("Quick one"));
        QCOMPARE(quick.value("description").toString(), QStringLiteral("Short"));
    }

    // Another playlist starts from an empty guide: nothing of the first one shows.
    void anotherPlaylistForgetsTheGuide()
    {
        useM3u();
        {
            auto guide = makeGuide();
            loadPlaylist(*guide, "/list.m3u");
            refreshAndWait(*guide, 1, 0);
        }
        ServerProfile other;
        other.id = "m3u2";
        other.type = "m3u";
        other.url = m_server->url("/other.m3u").toString();
        m_servers->setActive(other);
        auto guide = makeGuide();
        refreshAndWait(*guide, 0, 0);
        QVERIFY(test::wait(guide->readNowNext("m3u_news.ar")).isEmpty());
        QCOMPARE(GuideStore(guidePath()).programmeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGuide)
#include "test_guide.moc"
