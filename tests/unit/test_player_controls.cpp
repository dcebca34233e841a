/*
 * Checks the decisions behind the player's controls as plain functions of numbers and flags,
 * without a window or a running player. The tables cover which buttons appear and in what order,
 * when the next episode and the intro skip are offered, how channel stepping wraps, how a menu
 * item changes the subtitle style, and how a time is written. Many rows sit directly on a limit,
 * so they fix whether the limit itself is included.
 */
#include "player_controls.h"

#include <QtTest>

using controls::SubtitleStyle;

class TestPlayerControls : public QObject {
    Q_OBJECT

private slots:
    // The id and icon lists are compared in order, so moving a button fails a row just as removing
    // one does. Ids name the action and icons the current state: playPause shows pause while
    // playing and play while paused, and fit shows cropFree while cover is on and fitScreen
    // otherwise.
    void buttons_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("icons");

        QTest::newRow("live playing")
            << true << false << true << false
            << QStringList{"subtitles", "previous", "playPause", "next", "fit", "fullscreen"}
            << QStringList{"subtitles", "skipPrevious", "pause", "skipNext", "fitScreen", "fullscreen"};
        QTest::newRow("movie paused, cover")
            << false << false << false << true
            << QStringList{"subtitles", "back30", "playPause", "forward30", "fit", "fullscreen"}
            << QStringList{"subtitles", "replay30", "play", "forward30", "cropFree", "fullscreen"};
        // The episode flag adds nextEpisode after forward30. It shares the skipNext icon with the
        // live next button, so only the id tells the two apart.
        QTest::newRow("episode")
            << false << true << true << false
            << QStringList{"subtitles", "back30", "playPause", "forward30", "nextEpisode", "fit", "fullscreen"}
            << QStringList{"subtitles", "replay30", "pause", "forward30", "skipNext", "fitScreen", "fullscreen"};
        // A live entry never offers a next episode, whatever list is loaded.
        QTest::newRow("live with episodes")
            << true << true << true << false
            << QStringList{"subtitles", "previous", "playPause", "next", "fit", "fullscreen"}
            << QStringList{"subtitles", "skipPrevious", "pause", "skipNext", "fitScreen", "fullscreen"};
    }

    void buttons()
    {
        QFETCH(bool, live);
        QFETCH(bool, episode);
        QFETCH(bool, playing);
        QFETCH(bool, cover);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, icons);
        const auto list = controls::controlButtons(live, episode, playing, cover);
        QStringList gotIds, gotIcons;
        for (const auto &b : list) {
            gotIds << b.id;
            gotIcons << b.icon;
            // Compared for each button, so playPause must be primary and no other button may be.
            QCOMPARE(b.isPrimary, b.id == "playPause");
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotIcons, icons);
    }

    // A past programme plays like a recording, with a way back to the channel live.
    void archiveButtons()
    {
        // The fifth argument marks a past programme. With live off, it puts the live button second
        // and keeps the 30 second jumps.
        QStringList ids;
        for (const auto &b : controls::controlButtons(false, false, true, false, true))
            ids << b.id;
        QCOMPARE(ids, QStringList({"subtitles", "live", "back30", "playPause", "forward30", "fit", "fullscreen"}));
        ids.clear();
        // With live already on, the same fifth argument must not bring up the button that returns
        // to live.
        for (const auto &b : controls::controlButtons(true, false, true, false, true))
            ids << b.id;
        QVERIFY(!ids.contains("live"));
    }

    // The last-channel button: live only, and only once there is a channel to go back to.
    void lastChannelButton()
    {
        // Only the two flags that matter here vary; the archive argument stays false and the sixth
        // argument says whether a last channel exists.
        const auto ids = [](bool live, bool last) {
            QStringList out;
            for (const auto &b : controls::controlButtons(live, false, true, false, false, last))
                out << b.id;
            return out;
        };
        QCOMPARE(ids(true, true),
                 QStringList({"subtitles", "previous", "playPause", "next", "lastChannel", "fit", "fullscreen"}));
        QVERIFY(!ids(true, false).contains("lastChannel"));
        QVERIFY(!ids(false, true).contains("lastChannel"));
    }

    // The offer needs a length above 180 seconds, a position after the start, and a remainder
    // above 0 and up to 90 seconds. For example, 1200 - 1110 leaves 90 and is due, while 1200 -
    // 1109 leaves 91 and is not.
    void nextEpisode_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("due");
        QTest::newRow("last 90 s") << 1200.0 << 1110.0 << true;
        QTest::newRow("91 s left") << 1200.0 << 1109.0 << false;
        QTest::newRow("at the end") << 1200.0 << 1200.0 << false;
        // Half a second is left, which still counts as before the end.
        QTest::newRow("fraction before the end") << 1200.4 << 1199.9 << true;
        // Only 10 seconds are left, yet nothing is offered, because the length must exceed three
        // minutes. The next row, at 181 seconds, passes with 11 left.
        QTest::newRow("three minutes exactly") << 180.0 << 170.0 << false;
        QTest::newRow("just over three minutes") << 181.0 << 170.0 << true;
        QTest::newRow("not started") << 1200.0 << 0.0 << false;
        QTest::newRow("unknown length") << 0.0 << 10.0 << false;
    }

    void nextEpisode()
    {
        QFETCH(double, duration);
        QFETCH(double, position);
        QFETCH(bool, due);
        QCOMPARE(controls::nextEpisodeDue(duration, position), due);
    }

    void episodesAndIntro()
    {
        QVERIFY(controls::hasNextEpisode(0, 2));
        QVERIFY(!controls::hasNextEpisode(1, 2));
        // An index of -1 needs its own check: a bare index + 1 < count would read 0 < 2 and claim
        // a next episode.
        QVERIFY(!controls::hasNextEpisode(-1, 2));
        QVERIFY(!controls::hasNextEpisode(0, 0));

        // The intro skip is shown from 3 seconds inclusive up to 90 exclusive.
        QVERIFY(!controls::skipIntroShown(2.9));
        QVERIFY(controls::skipIntroShown(3));
        QVERIFY(controls::skipIntroShown(89.9));
        QVERIFY(!controls::skipIntroShown(90));
    }

    void zapping_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << 1 << 1 << 3 << 2;
        QTest::newRow("wraps at the end") << 2 << 1 << 3 << 0;
        // 0 - 1 has to become 2. In C++ the remainder of -1 by 3 is -1, so a bare remainder would
        // not wrap here.
        QTest::newRow("wraps at the start") << 0 << -1 << 3 << 2;
        QTest::newRow("single channel") << 0 << 1 << 1 << 0;
        // An unknown current channel is treated as position 0, so one step forward gives 1; adding
        // the step to -1 would give 0.
        QTest::newRow("not in the list: from the first") << -1 << 1 << 3 << 1;
        // With no channels there is no valid position, and a remainder by a count of 0 must not be
        // taken; the answer is -1.
        QTest::newRow("empty list") << 0 << 1 << 0 << -1;
    }

    void zapping()
    {
        QFETCH(int, current);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(controls::neighbourIndex(current, step, count), expected);
    }

    // Items are menu positions. 0 and 1 change the size by 2 within 14 to 48, 3 and 4 set a
    // colour, 5 and 7 set a background. An item at its size limit or outside the menu reports no
    // change instead of returning an equal style.
    void appearance_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<double>("newSize");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        QTest::newRow("smaller") << 0 << 32.0 << true << 30.0 << "white"
                                 << "semi";
        QTest::newRow("smallest stays") << 0 << 14.0 << false << 14.0 << "white"
                                        << "semi";
        QTest::newRow("larger") << 1 << 32.0 << true << 34.0 << "white"
                                << "semi";
        QTest::newRow("largest stays") << 1 << 48.0 << false << 48.0 << "white"
                                       << "semi";
        QTest::newRow("yellow") << 3 << 32.0 << true << 32.0 << "yellow"
                                << "semi";
        QTest::newRow("green") << 4 << 32.0 << true << 32.0 << "green"
                               << "semi";
        QTest::newRow("no background") << 5 << 32.0 << true << 32.0 << "white"
                                       << "none";
        QTest::newRow("black background") << 7 << 32.0 << true << 32.0 << "white"
                                          << "black";
        QTest::newRow("no such item") << 8 << 32.0 << false << 32.0 << "white"
                                      << "semi";
    }

    void appearance()
    {
        QFETCH(int, item);
        QFETCH(double, size);
        QFETCH(bool, changes);
        QFETCH(double, newSize);
        QFETCH(QString, color);
        QFETCH(QString, background);
        // Each row starts from white on semi, so a colour or background that differs in the table
        // was set by the item itself.
        const auto next = controls::appearanceAfter(item, SubtitleStyle{size, "white", "semi"});
        QCOMPARE(next.has_value(), changes);
        // When nothing changes there is no style to compare, so the last three columns of those
        // rows are not checked.
        if (next)
            QCOMPARE(*next, (SubtitleStyle{newSize, color, background}));
    }

    // Fractions are cut off, not rounded: 65.9 gives 01:05. Hours appear only when needed and
    // without a leading zero, so 3600 gives 1:00:00, and 36061 is 10 hours and 61 seconds,
    // 10:01:01. Negative times read as zero.
    void clock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("fraction") << 65.9 << "01:05";
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        QTest::newRow("long") << 36061.0 << "10:01:01";
    }

    void clock()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(controls::clockText(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
