#include "guide_rules.h"
#include "xtream_json.h"

#include <QDateTime>
#include <QtTest>

using namespace guide_rules;

namespace {

qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestGuideRules : public QObject {
    Q_OBJECT

private slots:
    void guideUrls_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("url-tvg") << R"(#EXTM3U url-tvg="http://a.example/epg.xml.gz")" << QStringList{"http://a.example/epg.xml.gz"};
        QTest::newRow("x-tvg-url, several") << R"(#EXTM3U x-tvg-url="http://a.example/1.xml, https://b.example/2.xml.gz" m3u-autoload="1")"
                                            << QStringList({"http://a.example/1.xml", "https://b.example/2.xml.gz"});
        QTest::newRow("both, repeats once") << R"(#EXTM3U url-tvg="http://a.example/1.xml" x-tvg-url="http://a.example/1.xml,http://c.example/3.xml")"
                                            << QStringList({"http://a.example/1.xml", "http://c.example/3.xml"});
        QTest::newRow("not http") << R"x(#EXTM3U url-tvg="file:///etc/passwd,ftp://x/y,javascript:alert(1)")x" << QStringList();
        QTest::newRow("none") << "#EXTM3U" << QStringList();
    }

    void guideUrls()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, urls);
        QCOMPARE(guideUrlsOf(header), urls);
    }

    // Titles and descriptions in base64 (or plain), times as numbers or text, bad rows dropped,
    // in start order.
    void shortEpg()
    {
        const QByteArray json = R"({"epg_listings":[
            {"id":"2","title":"TGF0ZSBuZXdz","description":"2KfZhNij2K7YqNin2LE=","start_timestamp":"1797537600","stop_timestamp":"1797541200"},
            {"id":"1","title":"RXZlbmluZw==","description":"","start_timestamp":1797534000,"stop_timestamp":1797537600},
            {"id":"3","title":"Plain title","start_timestamp":"x","stop_timestamp":"1797544800"},
            {"id":"4","title":"QmFja3dhcmRz","start_timestamp":"1797544800","stop_timestamp":"1797541200"}]})";
        const QList<GuideProgramme> list = decodeShortEpg(json, "news.tv");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).title, QStringLiteral("Evening"));
        QCOMPARE(list.at(0).start, 1797534000);
        QCOMPARE(list.at(1).title, QStringLiteral("Late news"));
        QCOMPARE(list.at(1).description, QStringLiteral("الأخبار"));
        QCOMPARE(list.at(1).channel, QStringLiteral("news.tv"));
        QVERIFY(decodeShortEpg("not json", "x").isEmpty());
        QVERIFY(decodeShortEpg(R"({"epg_listings":[]})", "x").isEmpty());
        QCOMPARE(decodeShortEpg(R"({"epg_listings":[{"title":"Plain words","start_timestamp":1,"stop_timestamp":2}]})", "x").first().title,
                 QStringLiteral("Plain words"));
    }

    // The archive address of a past programme on a panel, in the panel's local time, with the
    // account's encoding.
    void timeshift()
    {
        const qint64 start = utc("2026-12-17T19:00:00Z");
        QCOMPARE(timeshiftStart(start, 3600), QStringLiteral("2026-12-17:20-00"));
        QCOMPARE(timeshiftStart(start, -5 * 3600), QStringLiteral("2026-12-17:14-00"));
        QCOMPARE(timeshiftMinutes(start, start + 3600), 60);
        QCOMPARE(timeshiftMinutes(start, start + 3601), 61);
        QCOMPARE(timeshiftMinutes(start, start), 1);
        const xtream::Account plain("http://panel.example:8080/", "user", "pass");
        QCOMPARE(plain.timeshiftUrl("1001", timeshiftStart(start, 3600), 60),
                 QStringLiteral("http://panel.example:8080/timeshift/user/pass/60/2026-12-17:20-00/1001.ts"));
        const xtream::Account odd("http://panel.example", "a b", "P&Q/1");
        QCOMPARE(odd.timeshiftUrl("7", "2026-12-17:20-00", 30),
                 QStringLiteral("http://panel.example/timeshift/a%20b/P%26Q%2F1/30/2026-12-17:20-00/7.ts"));
        QCOMPARE(odd.xmltvUrl(), QStringLiteral("http://panel.example/xmltv.php?username=a%20b&password=P%26Q%2F1"));
        QCOMPARE(odd.shortEpgUrl("7", 4),
                 QStringLiteral("http://panel.example/player_api.php?username=a%20b&password=P%26Q%2F1&action=get_short_epg&stream_id=7&limit=4"));
    }

    void catchup_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("url");

        // Start 2026-12-17 19:00:00 UTC = 1797534000, one hour, now = start + 2 h.
        QTest::newRow("default") << "default"
                                 << "http://a.example/ch/{utc}-{lutc}/{Y}{m}{d}{H}{M}{S}.ts"
                                 << "http://a.example/ch.ts"
                                 << "http://a.example/ch/1797534000-1797541200/20261217190000.ts";
        QTest::newRow("default, dollar forms") << "default"
                                               << "http://a.example/x?start=${start}&end=${end}&d=${duration}&now=${now}"
                                               << "http://a.example/ch.ts"
                                               << "http://a.example/x?start=1797534000&end=1797537600&d=3600&now=1797541200";
        QTest::newRow("append") << "append"
                                << "?utc={utc}&lutc={lutc}"
                                << "http://a.example/ch.m3u8"
                                << "http://a.example/ch.m3u8?utc=1797534000&lutc=1797541200";
        QTest::newRow("shift") << "shift"
                               << ""
                               << "http://a.example/ch.m3u8?token=1"
                               << "http://a.example/ch.m3u8?token=1&utc=1797534000&lutc=1797541200";
        QTest::newRow("flussonic hls") << "flussonic"
                                       << ""
                                       << "http://fs.example/news/index.m3u8"
                                       << "http://fs.example/news/archive-1797534000-3600.m3u8";
        QTest::newRow("flussonic ts") << "flussonic"
                                      << ""
                                      << "http://fs.example/news/mpegts"
                                      << "http://fs.example/news/archive-1797534000-3600.ts";
        QTest::newRow("default without source") << "default"
                                                << ""
                                                << "http://a.example/ch.ts"
                                                << "";
        QTest::newRow("unknown") << "vod"
                                 << "x"
                                 << "http://a.example/ch.ts"
                                 << "";
    }

    void catchup()
    {
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(QString, stream);
        QFETCH(QString, url);
        const qint64 start = utc("2026-12-17T19:00:00Z");
        QCOMPARE(catchupUrl(mode, source, stream, start, start + 3600, start + 7200), url);
    }
};

QTEST_GUILESS_MAIN(TestGuideRules)
#include "test_guide_rules.moc"
