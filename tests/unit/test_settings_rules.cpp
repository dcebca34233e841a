/*
 * Tests for the rules behind the settings screen, called as free functions from the settings_rules
 * namespace. They take the present state as arguments and return the new value, position or set of
 * texts, so each test builds its own AppSettings in memory and touches no stored settings. The
 * tables cover tile navigation, scrolling and PIN entry; the plain slots cover pickers, hidden
 * categories, subtitle sizes and wording in both languages.
 */
#include "settings_rules.h"

#include <QtTest>

using namespace settings_rules;

class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    // Positions run from 0 to 15. Left and right swap meaning in Arabic, where the layout reads
    // from right to left.
    void moves_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");

        QTest::newRow("ar left goes forward") << int(Qt::Key_Left) << true << 0 << 1;
        QTest::newRow("ar right stops at 0") << int(Qt::Key_Right) << true << 0 << 0;
        QTest::newRow("en right goes forward") << int(Qt::Key_Right) << false << 0 << 1;
        QTest::newRow("en left stops at 0") << int(Qt::Key_Left) << false << 0 << 0;
        // A vertical step that would leave the grid lands on the nearest end instead of being
        // refused: down from 13 gives 15, up from 2 gives 0.
        QTest::newRow("down from 13 clamps to 15") << int(Qt::Key_Down) << false << 13 << 15;
        QTest::newRow("up from 2 clamps to 0") << int(Qt::Key_Up) << true << 2 << 0;
        QTest::newRow("right on the last tile") << int(Qt::Key_Right) << false << 15 << 15;
        // The result -1 is not a position but says the key moves nothing, so a caller has to check
        // for it before using the result as an index.
        QTest::newRow("other key") << int(Qt::Key_A) << false << 5 << -1;
    }

    void moves()
    {
        QFETCH(int, key);
        QFETCH(bool, arabic);
        QFETCH(int, from);
        QFETCH(int, to);
        QCOMPARE(move(key, arabic, from), to);
    }

    // A stored value outside the picker's list selects nothing; the PiP picker works on text.
    void pickers()
    {
        AppSettings s;
        s.liveStreamFormat = QStringLiteral("mkv");
        s.pipEnabled = false;
        QCOMPARE(picker("format", false, s).value("current").toString(), QStringLiteral("mkv"));
        // The switch is a bool in AppSettings but "true" or "false" as picker text, so it is
        // converted on the way out here and on the way back in withPick.
        QCOMPARE(picker("pip", true, s).value("current").toString(), QStringLiteral("false"));
        QCOMPARE(picker("pip", true, s).value("labels").toStringList(), QStringList({"مفعّل", "معطّل"}));
        // The language title is the same bilingual text in either language, so it can be read by
        // someone who is in the wrong one.
        QCOMPARE(picker("language", true, s).value("title").toString(), QStringLiteral("Language / اللغة"));
        // An unknown picker id yields an empty map and no error.
        QVERIFY(picker("nothing", false, s).isEmpty());
        QVERIFY(withPick(s, "pip", "true").pipEnabled);
        // Text other than "true" does not switch the option on.
        QVERIFY(!withPick(s, "pip", "yes").pipEnabled);
        QCOMPARE(withPick(s, "time", "12").timeFormat, QStringLiteral("12"));
    }

    void hiddenCategories()
    {
        AppSettings s;
        s = withHidden(s, "live", {"News"});
        s = withHidden(s, "movie", {"Drama"});
        // A type that is neither "live" nor "movie" falls to the series list, so "anything" and
        // "series" below read the same entry.
        s = withHidden(s, "anything", {"Kids"});
        QCOMPARE(hiddenOf(s, "live"), QStringList{"News"});
        QCOMPARE(hiddenOf(s, "movie"), QStringList{"Drama"});
        QCOMPARE(hiddenOf(s, "series"), QStringList{"Kids"});
        QCOMPARE(s.hiddenSeriesCategories, QStringList{"Kids"});

        // Toggling twice gives the list back; a name not among the categories stays.
        const QStringList start{"Gone", "A"};
        // A name that is absent is appended at the end, which is why the second toggle can restore
        // the original order.
        QCOMPARE(toggled(start, "B"), QStringList({"Gone", "A", "B"}));
        QCOMPARE(toggled(toggled(start, "B"), "B"), start);
        QCOMPARE(toggled(start, "A"), QStringList{"Gone"});
    }

    void categoryScrolling_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<double>("offset");

        QTest::newRow("top rows stay at 0") << 2 << 1000.0 << 0.0;
        QTest::newRow("a little below the top") << 10 << 1000.0 << 320.0;
        QTest::newRow("clamped to the end") << 40 << 500.0 << 500.0;
        // With a list shorter than its view the upper limit is negative. The lower limit of 0 has
        // to win, or the list would be shifted by -20.
        QTest::newRow("list shorter than its view") << 5 << -20.0 << 0.0;
    }

    void categoryScrolling()
    {
        QFETCH(int, cursor);
        QFETCH(double, maxOffset);
        QFETCH(double, offset);
        // QCOMPARE on doubles allows a relative difference, so an expected 0.0 still demands
        // exactly zero.
        QCOMPARE(categoryScroll(cursor, maxOffset), offset);
    }

    // Steps of two between 12 and 50; the preview between 14 and 30.
    void subtitleSizes()
    {
        double size = 16;
        QList<double> down;
        // Each result is the input of the next step: 16 gives 14, then 12, then stays at 12.
        for (int i = 0; i < 4; ++i)
            down << (size = subtitleStep(size, -1));
        // The outer parentheses keep the commas of the braced list inside one macro argument.
        QCOMPARE(down, (QList<double>{14, 12, 12, 12}));
        size = 46;
        QList<double> up;
        for (int i = 0; i < 4; ++i)
            up << (size = subtitleStep(size, 1));
        QCOMPARE(up, (QList<double>{48, 50, 50, 50}));
        // A stored odd size keeps its parity until it meets a limit.
        QCOMPARE(subtitleStep(25, 1), 27.0);
        // 13 minus 2 would be 11, so the lower limit makes it 12, and the size is even from then
        // on.
        QCOMPARE(subtitleStep(13, -1), 12.0);
        // The preview has narrower limits than the stored size: 12 is shown as 14 and 50 as 30,
        // while 22 passes unchanged.
        QCOMPARE(subtitlePreviewSize(12), 14.0);
        QCOMPARE(subtitlePreviewSize(22), 22.0);
        QCOMPARE(subtitlePreviewSize(50), 30.0);
    }

    // An empty inForce means a PIN is being set and both entries count; otherwise the PIN is being
    // switched off and first is checked against it. The pin column is the PIN in force afterwards.
    void pins_data()
    {
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");

        QTest::newRow("set") << ""
                             << "1234"
                             << "1234" << true << "1234"
                             << "تم تفعيل الرقابة ✓";
        // The two entries agree but are too short; the answer is the same message as for a
        // mismatch.
        QTest::newRow("three digits") << ""
                                      << "123"
                                      << "123" << false << ""
                                      << "الرمز غير متطابق";
        QTest::newRow("different") << ""
                                   << "1234"
                                   << "1243" << false << ""
                                   << "الرمز غير متطابق";
        // Two empty entries are equal, yet must not pass, since an empty PIN means no PIN at all.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false << ""
                               << "الرمز غير متطابق";
        QTest::newRow("disable") << "4321"
                                 << "4321"
                                 << "" << true << ""
                                 << "تم إلغاء الرقابة ✓";
        // A wrong entry leaves 4321 in force, so the returned pin can be stored whether or not the
        // attempt succeeded.
        QTest::newRow("wrong") << "4321"
                               << "1234"
                               << "" << false << "4321"
                               << "رمز خاطئ";
    }

    void pins()
    {
        QFETCH(QString, inForce);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, done);
        QFETCH(QString, pin);
        QFETCH(QString, message);
        const QVariantMap outcome = confirmPin(inForce, first, second, true);
        QCOMPARE(outcome.value("done").toBool(), done);
        QCOMPARE(outcome.value("pin").toString(), pin);
        QCOMPARE(outcome.value("message").toString(), message);
    }

    // The wording in the language not covered by the pins table, along with titles that vary by
    // kind or state.
    void texts()
    {
        QCOMPARE(confirmPin("", "12", "12", false).value("message").toString(), QStringLiteral("PINs do not match"));
        QCOMPARE(confirmPin("1111", "2222", "", false).value("message").toString(), QStringLiteral("Wrong PIN"));
        QCOMPARE(parentalTexts(true, false).value("title").toString(), QStringLiteral("Disable PIN"));
        // Switching off asks for one entry and setting a PIN asks for two, so the number of hints
        // also gives the number of fields.
        QCOMPARE(parentalTexts(true, true).value("hints").toStringList(), QStringList{"الرمز الحالي"});
        QCOMPARE(parentalTexts(false, false).value("hints").toStringList(), QStringList({"New PIN", "Confirm PIN"}));
        QCOMPARE(clearHistoryTitle("live", true), QStringLiteral("مسح سجل البث"));
        QCOMPARE(clearHistoryTitle("movie", false), QStringLiteral("Clear Movies"));
        QCOMPARE(clearHistoryTitle("series", true), QStringLiteral("مسح تاريخ المسلسلات"));
        // Index 15 is the last tile, the same upper end that move clamps to. Its label carries the
        // current state, so the tiles have to be rebuilt when that state changes.
        QCOMPARE(tiles(false).at(15).toMap().value("labelEn").toString(), QStringLiteral("Auto-Play: OFF"));
        QCOMPARE(tiles(true).at(15).toMap().value("labelAr").toString(), QStringLiteral("التشغيل التلقائي: مفعّل"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "test_settings_rules.moc"
