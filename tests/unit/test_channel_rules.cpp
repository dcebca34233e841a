/*
 * Feeds channel_rules fixed lists and made-up clock times and compares what comes out. assign()
 * turns an ordered list of ids and given numbers into a map each way, while NumberEntry gathers
 * typed digits until the wait ends or commit() takes them. Times are passed in as milliseconds, so
 * nothing here sleeps.
 */
#include "channel_rules.h"

#include <QtTest>

using channel_rules::NumberEntry;
using Ordered = QList<std::pair<QString, int>>;

class TestChannelRules : public QObject {
    Q_OBJECT

private slots:
    void numbering_data()
    {
        QTest::addColumn<Ordered>("ordered");
        QTest::addColumn<QStringList>("expected"); // "id=number", in order
        QTest::newRow("none given: positions") << Ordered{{"a", 0}, {"b", 0}, {"c", 0}}
                                               << QStringList{"a=1", "b=2", "c=3"};
        // Zero means no number given. The highest given one is 7, so a and c get 8 and 9 in list
        // order, and free numbers below 7 stay unused.
        QTest::newRow("given kept, rest after the highest")
            << Ordered{{"a", 0}, {"b", 7}, {"c", 0}, {"d", 3}} << QStringList{"a=8", "b=7", "c=9", "d=3"};
        QTest::newRow("all given") << Ordered{{"a", 20}, {"b", 10}} << QStringList{"a=20", "b=10"};
        QTest::newRow("empty") << Ordered{} << QStringList{};
    }

    void numbering()
    {
        QFETCH(Ordered, ordered);
        QFETCH(QStringList, expected);
        const channel_rules::Numbering n = channel_rules::assign(ordered);
        QStringList got;
        for (const auto &[id, given] : ordered) {
            got << id + "=" + QString::number(n.numberOf.value(id));
            // The way back from number to id must agree too, which holds because no row gives one
            // number twice.
            QCOMPARE(n.idOf.value(n.numberOf.value(id)), id);
        }
        QCOMPARE(got, expected);
    }

    // A number two channels claim belongs to the first; the second keeps it on its row.
    void duplicateNumbers()
    {
        const auto n = channel_rules::assign({{"a", 5}, {"b", 5}, {"c", 0}});
        QCOMPARE(n.idOf.value(5), QString("a"));
        QCOMPARE(n.numberOf.value("b"), 5);
        QCOMPARE(n.numberOf.value("c"), 6);
    }

    // The entry on a test clock: taken 1.5 s after the last digit, at once on OK.
    void entryTiming()
    {
        NumberEntry e;
        QVERIFY(!e.due(0));
        QVERIFY(e.press(1, 1000));
        QVERIFY(!e.due(2499));
        QVERIFY(e.press(2, 2000)); // each digit starts the wait again
        QVERIFY(!e.due(3499));
        QCOMPARE(e.digits(), QString("12"));
        QCOMPARE(e.due(3500), std::optional<int>(12));
        QVERIFY(!e.active());
        QVERIFY(!e.due(9000)); // taken once

        QVERIFY(e.press(0, 10'000));
        QVERIFY(e.press(7, 10'100));
        // The leading zero takes up a digit but adds nothing to the value: "07" is 7.
        QCOMPARE(e.commit(), std::optional<int>(7));
        QVERIFY(!e.commit());

        for (int i = 0; i < NumberEntry::kMaxDigits; ++i)
            QVERIFY(e.press(9, 20'000));
        QVERIFY(!e.press(1, 20'100)); // full: dropped
        QCOMPARE(e.digits(), QString("99999"));
        e.cancel();
        QVERIFY(!e.due(99'999));
        // The entry is empty after cancel(), so 10 is refused for not being a single digit, not
        // for lack of room.
        QVERIFY(!e.press(10, 0));
    }
};

QTEST_APPLESS_MAIN(TestChannelRules)
#include "test_channel_rules.moc"
