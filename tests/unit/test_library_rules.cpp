/*
 * Checks the rules that select, filter and measure library entries, using records built in memory
 * by one small helper. Table-driven tests run once per row supplied by the slot of the same name
 * plus _data. List results are compared as ordered ids, so a wrong entry and a wrong order both
 * fail.
 */
#include "library_rules.h"

#include "common/records.h"

#include <QtTest>

namespace {

StreamModel watched(const QString &id, qint64 position, qint64 duration, const QString &type = "movie")
{
    StreamModel s;
    s.id = id;
    s.streamType = type;
    s.lastPosition = position;
    s.totalDuration = duration;
    return s;
}

} // namespace

class TestLibraryRules : public QObject {
    Q_OBJECT

private slots:
    void continueWatching_data()
    {
        QTest::addColumn<StreamList>("history");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("started entries in history order")
            << StreamList{watched("a", 10, 100), watched("b", 50, 100)} << QStringList{"a", "b"};
        // Position and length must both be above zero: a fails on position 0, b on length 0, while
        // 1 of 100 is enough for c.
        QTest::newRow("not started, unknown length")
            << StreamList{watched("a", 0, 100), watched("b", 30, 0), watched("c", 1, 100)} << QStringList{"c"};
        // The limit itself is excluded: 95 of 100 is dropped, 94 of 100 stays.
        QTest::newRow("95 % counts as watched")
            << StreamList{watched("a", 95, 100), watched("b", 94, 100)} << QStringList{"b"};
        StreamList many;
        QStringList first15;
        // All 20 entries qualify at 5 of 100, so only the cap can shorten the list, and it has to
        // keep ids 0 to 14.
        for (int i = 0; i < 20; ++i) {
            many << watched(QString::number(i), 5, 100);
            if (i < 15)
                first15 << QString::number(i);
        }
        QTest::newRow("at most 15") << many << first15;
    }

    void continueWatching()
    {
        QFETCH(StreamList, history);
        QFETCH(QStringList, kept);
        QCOMPARE(test::idsOf(library::continueWatchingOf(history)), kept);
    }

    void ofTypeKeepsOrder()
    {
        const StreamList rows{watched("1", 0, 0, "live"), watched("2", 0, 0, "movie"),
                              watched("3", 0, 0, "live")};
        QCOMPARE(test::idsOf(library::ofType(rows, "live")), (QStringList{"1", "3"}));
        QVERIFY(library::ofType(rows, "series").isEmpty());
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("progress");
        QTest::newRow("half") << qint64(50) << qint64(100) << 0.5;
        QTest::newRow("no duration") << qint64(50) << qint64(0) << 0.0;
        QTest::newRow("not started") << qint64(0) << qint64(100) << 0.0;
        // 120 / 100 would be 1.2; the result is capped at 1.0.
        QTest::newRow("past the end is whole") << qint64(120) << qint64(100) << 1.0;
    }

    void progress()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(double, progress);
        QCOMPARE(library::progressOf(watched("x", position, duration)), progress);
    }
};

QTEST_GUILESS_MAIN(TestLibraryRules)
#include "test_library_rules.moc"
