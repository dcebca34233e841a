/*
 * Checks the rules behind the programme guide: matching channel names, decoding a panel's JSON,
 * moving through the time grid and building playback addresses for past programmes. Times are
 * seconds since the epoch in UTC; only the panel's archive address uses local time, reached by
 * adding an offset of the kind panelOffset reads from the panel's answer. Fixed instants keep the
 * results independent of the day and the machine. Rule tables run row by row through _data slots,
 * while the JSON and address checks sit in single slots that stop at their first failure.
 */
#include "guide_rules.h"
#include "xtream_json.h"

#include <QDateTime>
#include <QtTest>

using namespace guide_rules;

namespace {

// The text needs its trailing Z. Without it Qt reads the time as local, and the expected numbers
// would depend on the machine's time zone.
qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

// Lets QList<Span> travel through a test table column and QFETCH. The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(guide_rules::Span)

class TestGuideRules : public QObject {
    Q_OBJECT

private slots:
    // Names that are the same channel meet; different channels do not.
    void matchKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case and marks") << "SPORT 1"
                                        << "Sport 1 HD" << true;
        QTest::newRow("country tag") << "AR: Al Jazeera"
                                     << "Al Jazeera" << true;
        QTest::newRow("bar tag") << "|UK| BBC One FHD"
                                 << "BBC One" << true;
        QTest::newRow("bracket tag") << "[FR] TF1"
                                     << "TF1 4K" << true;
        QTest::newRow("arabic") << "قناة الجزيرة HD"
                                << "قناة الجزيرة" << true;
        // Digits stay in the key, otherwise numbered channels of one family would share a guide.
        QTest::newRow("numbers differ") << "Sport 1"
                                        << "Sport 2" << false;
        // HD is a mark only as a whole word. Cutting it out of HDTV would make both names "tv
        // movies".
        QTest::newRow("HD inside a word") << "HDTV Movies"
                                          << "TV Movies" << false;
    }

    void matchKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Two empty keys would compare equal, so a true row could pass without matching anything;
        // this rules that out.
        QVERIFY(!matchKey(a).isEmpty());
        QCOMPARE(matchKey(a) == matchKey(b), same);
        // A name made of a mark alone leaves no key. The check does not depend on the row and
        // simply runs again with each.
        QVERIFY(matchKey(QStringLiteral(" HD ")).isEmpty());
    }

    // The panel's live list: guide ids, archive flags as numbers or text, bad entries skipped.
    void liveChannels()
    {
        // Five entries go in and three come out: the one whose id is no number and the bare string
        // are dropped, and the rest keep their order. Index 2 below is therefore stream 7.
        const QList<GuideChannel> c = decodeLiveChannels(R"([
            {"stream_id":5,"num":12,"name":"News","epg_channel_id":"news.ar","tv_archive":1,"tv_archive_duration":"7"},
            {"stream_id":"6","num":"3","is_adult":"1","name":1917,"epg_channel_id":null,"tv_archive":"1"},
            {"stream_id":"x","name":"Broken"},
            "not an object",
            {"stream_id":7,"name":"Long","tv_archive":1,"tv_archive_duration":400}
        ])");
        QCOMPARE(c.size(), 3);
        QCOMPARE(c.at(0).streamId, QStringLiteral("5"));
        QCOMPARE(c.at(0).epgId, QStringLiteral("news.ar"));
        QCOMPARE(c.at(0).archiveDays, 7);
        // The name is a JSON number here and still has to arrive as text.
        QCOMPARE(c.at(1).name, QStringLiteral("1917"));
        QCOMPARE(c.at(1).epgId, QString());
        QCOMPARE(c.at(1).archiveDays, 1); // archive without a duration: a day
        // The panel claims 400 days; the decoder caps the archive at 60.
        QCOMPARE(c.at(2).archiveDays, 60);
        QCOMPARE(c.at(0).number, 12);
        QCOMPARE(c.at(1).number, 3); // a number as text
        // Stream 7 has no "num" field, and 0 stands for no number.
        QCOMPARE(c.at(2).number, 0);
        QVERIFY(!c.at(0).adult);
        QVERIFY(c.at(1).adult);
        // An object in place of the expected array gives an empty list.
        QVERIFY(decodeLiveChannels("{\"user_info\":{}}").isEmpty());
    }

    void m3uArchive_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << ""
                              << ""
                              << "" << 0;
        QTest::newRow("days") << "default"
                              << ""
                              << "5" << 5;
        // A catch-up mode without a day count still means an archive, of one day.
        QTest::newRow("no days") << "append"
                                 << "?s={utc}"
                                 << "" << 1;
        // An explicit 0 is not the same as missing text: it switches the archive off although a
        // mode is set.
        QTest::newRow("zero days") << "default"
                                   << ""
                                   << "0" << 0;
        // A day count is enough by itself, without a mode.
        QTest::newRow("days only") << ""
                                   << ""
                                   << "3" << 3;
    }

    void m3uArchive()
    {
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(QString, days);
        QFETCH(int, expected);
        QCOMPARE(m3uArchiveDays(mode, source, days), expected);
    }

    // The panel's offset from its answer's clock, to the quarter hour; nonsense gives none.
    void panelOffsets_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("offset");
        const qint64 now = utc("2026-12-17T18:00:00Z");
        // Builds a panel answer in which timestamp_now is the true instant and time_now the wall
        // clock of a panel that lies shift seconds from UTC. The skew makes the two clocks
        // disagree by a few seconds. Formatting the shifted instant as UTC keeps the machine's own
        // zone out of the text.
        const auto answer = [now](qint64 shift, qint64 skew) {
            return QStringLiteral(R"({"server_info":{"timestamp_now":%1,"time_now":"%2"}})")
                .arg(now)
                .arg(QDateTime::fromSecsSinceEpoch(now + shift + skew, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss"))
                .toUtf8();
        };
        QTest::newRow("utc") << answer(0, 0) << qint64(0);
        // The clocks differ by 7204 seconds, and the nearest multiple of 900 is 7200.
        QTest::newRow("plus two, a few seconds late") << answer(7200, 4) << qint64(7200);
        // The difference is -18003 seconds. Rounding down would give -18900, so the nearest
        // quarter hour must be taken on the negative side too.
        QTest::newRow("minus five") << answer(-5 * 3600, -3) << qint64(-5 * 3600);
        QTest::newRow("half hour zone") << answer(5 * 3600 + 1800, 0) << qint64(5 * 3600 + 1800);
        QTest::newRow("no server info") << QByteArray(R"({"user_info":{}})") << qint64(0);
        // No time zone lies 40 hours from UTC, so the answer is ignored and 0 is used.
        QTest::newRow("absurd") << answer(40 * 3600, 0) << qint64(0);
    }

    void panelOffsets()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, offset);
        QCOMPARE(panelOffset(json), offset);
    }

    // The grid's steps along a row: programmes in turn, gaps, the ends of the row, and the window
    // moved by whole half hours only when the programme would not show.
    void gridSteps_data()
    {
        QTest::addColumn<QList<Span>>("row");
        QTest::addColumn<qint64>("cursor");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("window");
        QTest::addColumn<qint64>("cursorAfter");
        QTest::addColumn<qint64>("windowAfter");
        // Spans are start and end in seconds. The row has a gap from 5400 to 7200, and the window
        // in these rows covers 7200 seconds.
        const QList<Span> abc{{0, 3600}, {3600, 5400}, {7200, 9000}};
        QTest::newRow("next, in view") << abc << qint64(100) << 1 << qint64(0) << qint64(3600) << qint64(0);
        // The next programme starts at 7200, exactly where the window from 0 ends, so it would not
        // show and the window moves to it.
        QTest::newRow("next, out of view") << abc << qint64(3700) << 1 << qint64(0) << qint64(7200) << qint64(7200);
        QTest::newRow("gap, later") << abc << qint64(6000) << 1 << qint64(0) << qint64(7200) << qint64(7200);
        // From inside the gap a step back goes to the start of the programme before it, not to the
        // gap's own edge.
        QTest::newRow("gap, earlier") << abc << qint64(6000) << -1 << qint64(0) << qint64(3600) << qint64(0);
        QTest::newRow("after the last, earlier") << abc << qint64(9500) << -1 << qint64(7200) << qint64(7200) << qint64(7200);
        // With no programme ahead the cursor moves by half-hour slots: 9500 lies in the slot from
        // 9000, and the next starts at 10800. The window from 7200 reaches 14400, so it stays.
        QTest::newRow("after the last, later") << abc << qint64(9500) << 1 << qint64(7200) << qint64(10800) << qint64(7200);
        // There is nothing before the first programme, so the cursor goes one slot back from 0 to
        // -1800 and takes the window along.
        QTest::newRow("before the first") << abc << qint64(100) << -1 << qint64(0) << qint64(-1800) << qint64(-1800);
        QTest::newRow("empty row") << QList<Span>() << qint64(100) << 1 << qint64(0) << qint64(1800) << qint64(0);
        // The earlier programme starts at -20000, far outside the view. The cursor stops at -9000,
        // inside that programme and on a half hour, so a long programme is walked through in parts
        // instead of jumped over.
        QTest::newRow("long one before") << QList<Span>{{-20000, -1000}, {-1000, 5000}} << qint64(100) << -1 << qint64(0)
                                         << qint64(-9000) << qint64(-9000);
        // The next slot would start at 86400, but the end of the range is exclusive, so the cursor
        // stops one second before it.
        QTest::newRow("end of the range") << QList<Span>() << qint64(86000) << 1 << qint64(79200) << qint64(86399) << qint64(79200);
        // The cursor's slot starts at -86400 and one more step would leave the range. The start is
        // inclusive, so the cursor rests on it.
        QTest::newRow("start of the range") << QList<Span>() << qint64(-85000) << -1 << qint64(-86400) << qint64(-86400)
                                            << qint64(-86400);
    }

    void gridSteps()
    {
        QFETCH(QList<Span>, row);
        QFETCH(qint64, cursor);
        QFETCH(int, step);
        QFETCH(qint64, window);
        QFETCH(qint64, cursorAfter);
        QFETCH(qint64, windowAfter);
        // The fixed arguments are the window length of two hours and a range of one day on either
        // side of 0.
        const GridStep moved = stepAlong(row, cursor, step, window, 7200, -86400, 86400);
        QCOMPARE(moved.cursor, cursorAfter);
        QCOMPARE(moved.windowStart, windowAfter);
    }

    // The grid's cursor, and the stream id in a panel's playback address.
    void gridCursor()
    {
        const QList<Span> row{{0, 3600}, {5400, 7200}};
        QCOMPARE(programmeAt(row, 100), 0);
        QCOMPARE(programmeAt(row, 4000), 1); // in the gap: the one after
        QCOMPARE(programmeAt(row, 9000), 1); // after the end: the last
        // An empty row has no programme to point at, so callers have to handle -1 before using the
        // index.
        QCOMPARE(programmeAt({}, 0), -1);
        QCOMPARE(slotStart(3599), qint64(1800));
        // Slots are rounded down below zero too. Plain integer division would cut -1 / 1800 to 0
        // and put the time in the wrong slot.
        QCOMPARE(slotStart(-1), qint64(-1800));
        // The programme from 1000 to 2000 already shows in the window from 0 to 7200, so the
        // window stays.
        QCOMPARE(windowToShow(0, 7200, 1000, 2000), qint64(0));
        QCOMPARE(streamIdOfUrl("http://h:8080/live/u/p/1001.ts"), QStringLiteral("1001"));
        QCOMPARE(streamIdOfUrl("http://h/u/p/77"), QStringLiteral("77"));
        // Only a number counts as a stream id; a named playlist gives an empty string.
        QCOMPARE(streamIdOfUrl("http://h/live/u/p/news.m3u8"), QString());
        QCOMPARE(streamIdOfUrl("http://h/"), QString());
        // The flags are taken in order. A false first flag or a true second one gives live.
        // Otherwise archive needs both the third and the fourth, and without the fourth the result
        // is none.
        QCOMPARE(gridAction(false, false, false, false), QStringLiteral("live"));
        QCOMPARE(gridAction(true, true, false, true), QStringLiteral("live"));
        QCOMPARE(gridAction(true, false, true, true), QStringLiteral("archive"));
        QCOMPARE(gridAction(true, false, true, false), QStringLiteral("none"));
        QCOMPARE(gridAction(true, false, false, false), QStringLiteral("none"));
    }

    void guideUrls_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("url-tvg") << R"(#EXTM3U url-tvg="http://a.example/epg.xml.gz")" << QStringList{"http://a.example/epg.xml.gz"};
        // One attribute may hold several addresses; they are split at commas and the space after
        // the comma is removed. Other attributes of the header are ignored.
        QTest::newRow("x-tvg-url, several") << R"(#EXTM3U x-tvg-url="http://a.example/1.xml, https://b.example/2.xml.gz" m3u-autoload="1")"
                                            << QStringList({"http://a.example/1.xml", "https://b.example/2.xml.gz"});
        // The address repeated in the second attribute is dropped, and the first occurrence
        // decides the order.
        QTest::newRow("both, repeats once") << R"(#EXTM3U url-tvg="http://a.example/1.xml" x-tvg-url="http://a.example/1.xml,http://c.example/3.xml")"
                                            << QStringList({"http://a.example/1.xml", "http://c.example/3.xml"});
        // Schemes other than http and https are dropped. The raw string needs its own delimiter x
        // because the text contains a closing parenthesis followed by a quote, which would end a
        // plain one.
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
        // The rows are out of order on purpose. Row 3 falls out because its start is no number,
        // row 4 because it stops before it starts. Row 1 starts at 1797534000, an hour before row
        // 2, so it has to come first in the result.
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
        // The channel comes from the second argument, since the listing itself does not name one.
        QCOMPARE(list.at(1).channel, QStringLiteral("news.tv"));
        QVERIFY(decodeShortEpg("not json", "x").isEmpty());
        QVERIFY(decodeShortEpg(R"({"epg_listings":[]})", "x").isEmpty());
        // The plain title in the listing above is lost with its bad start time, so undecoded text
        // needs a check of its own.
        QCOMPARE(decodeShortEpg(R"({"epg_listings":[{"title":"Plain words","start_timestamp":1,"stop_timestamp":2}]})", "x").first().title,
                 QStringLiteral("Plain words"));
    }

    // The archive address of a past programme on a panel, in the panel's local time, with the
    // account's encoding.
    void timeshift()
    {
        const qint64 start = utc("2026-12-17T19:00:00Z");
        // 19:00 UTC plus an offset of 3600 seconds is 20:00 on the panel's clock.
        QCOMPARE(timeshiftStart(start, 3600), QStringLiteral("2026-12-17:20-00"));
        QCOMPARE(timeshiftStart(start, -5 * 3600), QStringLiteral("2026-12-17:14-00"));
        QCOMPARE(timeshiftMinutes(start, start + 3600), 60);
        // Minutes round up, so 3601 seconds ask for 61 and the last second is not cut off. An
        // empty span below still asks for one minute.
        QCOMPARE(timeshiftMinutes(start, start + 3601), 61);
        QCOMPARE(timeshiftMinutes(start, start), 1);
        // The base address ends in a slash, which must not turn into a double slash in the built
        // path.
        const xtream::Account plain("http://panel.example:8080/", "user", "pass");
        QCOMPARE(plain.timeshiftUrl("1001", timeshiftStart(start, 3600), 60),
                 QStringLiteral("http://panel.example:8080/timeshift/user/pass/60/2026-12-17:20-00/1001.ts"));
        // The name and password contain a space, an ampersand and a slash. Unencoded, the slash
        // would split the path and the ampersand would start a new query parameter, so both the
        // path and the query forms below are checked.
        const xtream::Account odd("http://panel.example", "a b", "P&Q/1");
        QCOMPARE(odd.timeshiftUrl("7", "2026-12-17:20-00", 30),
                 QStringLiteral("http://panel.example/timeshift/a%20b/P%26Q%2F1/30/2026-12-17:20-00/7.ts"));
        QCOMPARE(odd.xmltvUrl(), QStringLiteral("http://panel.example/xmltv.php?username=a%20b&password=P%26Q%2F1"));
        QCOMPARE(odd.shortEpgUrl("7", 4),
                 QStringLiteral("http://panel.example/player_api.php?username=a%20b&password=P%26Q%2F1&action=get_short_epg&stream_id=7&limit=4"));
    }

    // Covers the catch-up modes and the placeholders in their templates. {utc} is the programme's
    // start, while {lutc} is the current time, 1797541200, and not the programme's end. The date
    // letters such as {Y} and {H} are filled in UTC.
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
        // Here the end is start + 3600 = 1797537600 and the duration is in seconds.
        QTest::newRow("default, dollar forms") << "default"
                                               << "http://a.example/x?start=${start}&end=${end}&d=${duration}&now=${now}"
                                               << "http://a.example/ch.ts"
                                               << "http://a.example/x?start=1797534000&end=1797537600&d=3600&now=1797541200";
        // The filled template is attached to the stream address, while default mode uses the
        // template as the whole address.
        QTest::newRow("append") << "append"
                                << "?utc={utc}&lutc={lutc}"
                                << "http://a.example/ch.m3u8"
                                << "http://a.example/ch.m3u8?utc=1797534000&lutc=1797541200";
        // This mode needs no template. The stream address already has a query, so the times are
        // joined with an ampersand instead of a second question mark.
        QTest::newRow("shift") << "shift"
                               << ""
                               << "http://a.example/ch.m3u8?token=1"
                               << "http://a.example/ch.m3u8?token=1&utc=1797534000&lutc=1797541200";
        // The last path part is replaced by one with the start and the duration, not the end. The
        // ending follows the stream: m3u8 here, ts for mpegts below.
        QTest::newRow("flussonic hls") << "flussonic"
                                       << ""
                                       << "http://fs.example/news/index.m3u8"
                                       << "http://fs.example/news/archive-1797534000-3600.m3u8";
        QTest::newRow("flussonic ts") << "flussonic"
                                      << ""
                                      << "http://fs.example/news/mpegts"
                                      << "http://fs.example/news/archive-1797534000-3600.ts";
        // Default mode has nothing to fill without a template; the empty result means that no
        // archive address exists.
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
        // The end and the current time are an hour apart, so a mix-up of the two shows in the
        // expected addresses.
        QCOMPARE(catchupUrl(mode, source, stream, start, start + 3600, start + 7200), url);
    }
};

QTEST_GUILESS_MAIN(TestGuideRules)
#include "test_guide_rules.moc"
