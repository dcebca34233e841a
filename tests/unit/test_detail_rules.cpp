/*
 * Checks the rules behind the detail pages as plain functions: panel JSON, models and key presses
 * go in, and chips, season lists, focus moves and playable entries come out. Table-driven tests
 * pair a _data() slot with the slot that runs its rows. The episode test also compares the result
 * with playback's next-episode step, because both must build the same entry for one episode.
 */
#include "detail_rules.h"
#include "playback_rules.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Gives a panel answer the shape the rules take. Text that is not a JSON object becomes an empty
// map, so a typing slip in a test shows up as missing values, not as a parse error.
QVariantMap json(const char *text)
{
    return QJsonDocument::fromJson(text).object().toVariantMap();
}

// Reduces chips to their labels in order. A chip without a "text" value becomes an empty string,
// so it still counts in the comparison.
QStringList texts(const QVariantList &chips)
{
    QStringList out;
    for (const QVariant &c : chips)
        out << c.toMap().value("text").toString();
    return out;
}

} // namespace

class TestDetailRules : public QObject {
    Q_OBJECT

private slots:
    void movieChips_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<double>("watched");
        QTest::addColumn<QStringList>("chips");

        // The watched share is cut to whole percent, not rounded: 0.456 gives 45%.
        QTest::newRow("all") << "4K"
                             << "7.5" << 0.456 << QStringList({"4K", "Drama", "⭐ 7.5", "45%"});
        // A rating of zero means not rated, whether it comes as "0.0", "0" or an empty string, and
        // gives no chip. An empty quality is left out likewise.
        QTest::newRow("rating 0.0") << ""
                                    << "0.0" << 0.0 << QStringList({"Drama"});
        QTest::newRow("rating 0") << "HD"
                                  << "0" << 0.0 << QStringList({"HD", "Drama"});
        QTest::newRow("no rating") << ""
                                   << "" << 0.0 << QStringList({"Drama"});
        // The watched chip needs more than 1 %, so exactly 0.01 shows none.
        QTest::newRow("exactly 1 %") << ""
                                     << "6" << 0.01 << QStringList({"Drama", "⭐ 6"});
    }

    void movieChips()
    {
        QFETCH(QString, quality);
        QFETCH(QString, rating);
        QFETCH(double, watched);
        QFETCH(QStringList, chips);
        StreamModel e;
        // The same category in every row, which is why each expected list has "Drama".
        e.categoryName = "Drama";
        e.rating = rating;
        QCOMPARE(texts(details::movieChips(e, quality, watched)), chips);
    }

    // The focus runs over three actions, 0 to 2, and wraps from the last to the first.
    void actionsCycleForward()
    {
        QCOMPARE(details::nextAction(0), 1);
        QCOMPARE(details::nextAction(1), 2);
        QCOMPARE(details::nextAction(2), 0);
    }

    void seasons_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("seasons");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("counts"); // episodes per season, in season order

        QTest::newRow("keys 1 and 2, no seasons")
            << QByteArray(R"({"episodes":{"1":[{"id":"11"}],"2":[{"id":"21"},{"id":"22"}]}})") << QList<int>{1, 2} << 1
            << QList<int>{1, 2};
        // An empty season stays in the list, but the selection goes to the first season that has
        // episodes: 1 here, not 0.
        QTest::newRow("empty season 0 first")
            << QByteArray(R"({"episodes":{"0":[],"1":[{"id":"11"}]}})") << QList<int>{0, 1} << 1 << QList<int>{0, 1};
        // With no episodes anywhere, the selection falls back to the first listed season, 3.
        QTest::newRow("seasons given, no episodes")
            << QByteArray(R"({"seasons":[{"season_number":3},{"season_number":4}],"episodes":{}})") << QList<int>{3, 4}
            << 3 << QList<int>{0, 0};
        // A flat list is grouped by each episode's season, and the number 2 and the string "2"
        // land in the same group, giving counts of 1 and 2.
        QTest::newRow("episodes as a list")
            << QByteArray(R"({"episodes":[{"id":"a","season":1},{"id":"b","season":2},{"id":"c","season":"2"}]})")
            << QList<int>{1, 2} << 1 << QList<int>{1, 2};
        // Episodes that name no season are all put in season 1.
        QTest::newRow("list without seasons")
            << QByteArray(R"({"episodes":[{"id":"a"},{"id":"b"}]})") << QList<int>{1} << 1 << QList<int>{2};
        // Nothing to list, yet the selected number is still 1, so it must not be taken as proof
        // that the season exists.
        QTest::newRow("no episodes key") << QByteArray(R"({"info":{}})") << QList<int>{} << 1 << QList<int>{};
    }

    void seasons()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, seasons);
        QFETCH(int, selected);
        QFETCH(QList<int>, counts);
        const details::Seasons s = details::seasonsOf(QJsonDocument::fromJson(answer).object().toVariantMap());
        QList<int> numbers;
        QList<int> sizes;
        for (const QVariant &season : s.seasons) {
            numbers << details::seasonNumberOf(season);
            // Episodes are looked up by the season number as text. A missing key gives an empty
            // list, hence the zero counts for seasons without episodes.
            sizes << int(s.episodes.value(QString::number(details::seasonNumberOf(season))).toList().size());
        }
        QCOMPARE(numbers, seasons);
        QCOMPARE(s.seasonNumber, selected);
        QCOMPARE(sizes, counts);
    }

    // The grid has five columns, so index 4 ends the first row and 5 starts the second. Up and
    // down move by five and clamp: 10 + 5 stops at 11 of 12 episodes, and 3 - 5 stops at 0.
    // Sideways moves at a row's edge change the season when there are several, and focus then
    // starts at 0.
    void moves_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("seasons");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("toFocused");
        QTest::addColumn<int>("toSeason"); // 0: unchanged

        const QList<int> two{1, 2};
        const QList<int> one{1};
        QTest::newRow("down clamps") << int(Qt::Key_Down) << false << 10 << 12 << one << 1 << 11 << 0;
        QTest::newRow("up clamps") << int(Qt::Key_Up) << false << 3 << 12 << one << 1 << 0 << 0;
        QTest::newRow("down a row") << int(Qt::Key_Down) << false << 1 << 12 << one << 1 << 6 << 0;
        QTest::newRow("en right at the last column") << int(Qt::Key_Right) << false << 4 << 12 << two << 1 << 0 << 2;
        // There is no season after 2, so focus stays on 4 instead of running on to the next row.
        QTest::newRow("en right at the last season") << int(Qt::Key_Right) << false << 4 << 12 << two << 2 << 4 << 0;
        QTest::newRow("en left at the first column") << int(Qt::Key_Left) << false << 5 << 12 << two << 2 << 0 << 1;
        QTest::newRow("en left in the grid") << int(Qt::Key_Left) << false << 3 << 12 << two << 1 << 2 << 0;
        QTest::newRow("ar left moves forward") << int(Qt::Key_Left) << true << 0 << 12 << one << 1 << 1 << 0;
        QTest::newRow("ar right moves backward") << int(Qt::Key_Right) << true << 2 << 12 << one << 1 << 1 << 0;
        // In Arabic the keys are mirrored: left goes forward, and index 9 ends the second row, so
        // this opens season 2.
        QTest::newRow("ar left at the last column") << int(Qt::Key_Left) << true << 9 << 12 << two << 1 << 0 << 2;
        // With a single season the row edge has no special meaning, and right runs on from 4 to 5.
        QTest::newRow("one season: no change at the edge") << int(Qt::Key_Right) << false << 4 << 12 << one << 1 << 5 << 0;
        QTest::newRow("forward clamps at the end") << int(Qt::Key_Right) << false << 11 << 12 << one << 1 << 11 << 0;
        // Index 2 is not in the last column, but it is the last of three episodes and so counts as
        // the edge.
        QTest::newRow("short season: the last episode is the edge")
            << int(Qt::Key_Right) << false << 2 << 3 << two << 1 << 0 << 2;
        QTest::newRow("short last season: nothing further") << int(Qt::Key_Right) << false << 2 << 3 << two << 2 << 2 << 0;
        // Season 7 is not in the list. Going forward then opens the first season, while going back
        // finds none and leaves the focus alone.
        QTest::newRow("unknown season: next is the first") << int(Qt::Key_Right) << false << 4 << 12 << two << 7 << 0 << 1;
        QTest::newRow("unknown season: no previous") << int(Qt::Key_Left) << false << 0 << 12 << two << 7 << 0 << 0;
    }

    void moves()
    {
        QFETCH(int, key);
        QFETCH(bool, arabic);
        QFETCH(int, focused);
        QFETCH(int, count);
        QFETCH(QList<int>, seasons);
        QFETCH(int, season);
        QFETCH(int, toFocused);
        QFETCH(int, toSeason);
        QVariantList list;
        for (int n : seasons)
            list << QVariantMap{{"season_number", n}};
        const details::EpisodeMove m = details::moveEpisode(key, arabic, focused, count, 5, list, season);
        QVERIFY(m.handled);
        QCOMPARE(m.focused, toFocused);
        // No season change is read as 0, so the rows must not use 0 as a real season number.
        QCOMPARE(m.season.value_or(0), toSeason);
        // Other keys are reported as not handled, whatever the focus or season.
        QVERIFY(!details::moveEpisode(Qt::Key_A, arabic, focused, count, 5, list, season).handled);
    }

    void episodes()
    {
        const QVariantMap noTitle = json(R"({"id":"901","container_extension":"mkv"})");
        // The index counts from zero, so 2 is shown as episode 3 when the panel gives no title.
        QCOMPARE(details::episodeTitle(noTitle, 2, false), QString("Ep 3"));
        QCOMPARE(details::episodeTitle(noTitle, 2, true), QString("الحلقة 3"));
        // The panel's own episode number wins over the index.
        QCOMPARE(details::episodeNumber(json(R"({"episode_num":7})"), 0), QString("7"));
        QCOMPARE(details::episodePicture(json(R"({"info":{"cover_big":"b.jpg"}})")), QString("b.jpg"));
        QCOMPARE(details::episodePicture(json(R"({"info":{"movie_image":"m.jpg","cover_big":"b.jpg"}})")), QString("m.jpg"));

        StreamModel series;
        series.name = "Show";
        series.categoryName = "Drama";
        series.iconUrl = "http://img/show.jpg";
        ServerProfile server;
        server.host = "http://panel:8080";
        server.username = "user";
        server.password = "P&Q";
        const StreamModel e = details::episodeEntry(series, noTitle, 2, server);
        // The page plays an episode under the same id as the next-episode step, never the bare
        // number a channel or a movie of the panel may also have.
        QCOMPARE(e.id, QString("episode_901"));
        QCOMPARE(details::episodeId(noTitle), e.id);
        const auto next = playback::_episodeEntry({QVariantMap{}, QVariantMap{}, noTitle}, 2, server, series.name,
                                                  series.iconUrl, series.categoryName);
        QVERIFY(next);
        QCOMPARE(next->id, e.id);
        QCOMPARE(next->name, e.name);
        QCOMPARE(next->url, e.url);
        QCOMPARE(e.name, QString("Show - الحلقة 3"));
        // The password is percent-encoded, since a raw "&" would change the address: P&Q becomes
        // P%26Q. The extension comes from container_extension, and mp4 stands in when that is
        // absent, as in the Pilot case below.
        QCOMPARE(e.url, QString("http://panel:8080/series/user/P%26Q/901.mkv"));
        QCOMPARE(e.streamType, QString("series"));
        QCOMPARE(e.iconUrl, series.iconUrl);
        // The stream type says "series" because of the address path, but the entry is a single
        // playable episode.
        QVERIFY(!e.isSeries);
        QCOMPARE(details::episodeEntry(series, json(R"({"id":5,"title":"Pilot"})"), 0, server).url,
                 QString("http://panel:8080/series/user/P%26Q/5.mp4"));
    }

    void scroll()
    {
        QCOMPARE(details::episodeScrollY(0, 5, 1000), 0.0);
        // Item 10 with five columns lies in row 2, which scrolls to 280. Item 40 lies in row 8,
        // where the given maximum of 1000 caps the offset.
        QCOMPARE(details::episodeScrollY(10, 5, 1000), 280.0);
        QCOMPARE(details::episodeScrollY(40, 5, 1000), 1000.0);
    }

    void seriesInformation()
    {
        StreamModel series;
        series.rating = "6.1";
        // The answer has no "plot", so "description" fills it, and the missing rating comes from
        // the series entry. A rating in the answer wins, as the next check shows.
        const QVariantMap a = details::seriesInfo(json(R"({"info":{"description":"D","genre":"G","cast":"C"}})"), series);
        QCOMPARE(a.value("plot").toString(), QString("D"));
        QCOMPARE(a.value("rating").toString(), QString("6.1"));
        QCOMPARE(details::seriesInfo(json(R"({"info":{"plot":"P","rating":8}})"), series).value("rating").toString(),
                 QString("8"));
    }

    void tmdbChips()
    {
        TmdbDetails d;
        d.releaseDate = "2019-05-01";
        d.runtime = 128;
        d.genres = {"A", "B", "C", "D", "E", "F"};
        d.voteAverage = 7.26;
        // Only the year of the date is used, the genres stop after four of the six, and 7.26 is
        // rounded to 7.3.
        QCOMPARE(texts(details::tmdbChips(d, false)), QStringList({"2019", "128 min", "A", "B", "C", "D", "★ 7.3"}));
        QCOMPARE(texts(details::tmdbChips(d, true)).at(1), QString("128 دقيقة"));
        // Too short to hold a year, so it gives no chip. Zero runtime, no genres and a zero vote
        // give none either, which leaves the list empty.
        d.releaseDate = "201";
        d.runtime = 0;
        d.genres.clear();
        d.voteAverage = 0;
        QVERIFY(details::tmdbChips(d, false).isEmpty());
        // The key is encoded whole, so "&" and "=" stay part of the v parameter instead of
        // starting another one.
        QCOMPARE(details::trailerUrl("a&b=c d"), QString("https://www.youtube.com/watch?v=a%26b%3Dc%20d"));
    }
};

QTEST_GUILESS_MAIN(TestDetailRules)
#include "test_detail_rules.moc"
