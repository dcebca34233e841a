/*
 * Checks the rules that turn viewing history and favourites into what the home page shows: column
 * count, filter chips, viewing totals, category bars and favourite sections. Small helpers build
 * the entries from a type, a category and a watched time in seconds. The rules hand back variant
 * maps and lists, so the tests read the results by key, and a renamed key shows up as an empty or
 * zero value. The totals and layout run from tables; the rest are single slots.
 */
#include "home_rules.h"

#include <QtTest>

using namespace home_rules;

namespace {

// The watched time goes into lastPosition, while the duration is fixed at two hours. Some rows use
// positions beyond that, such as 300 minutes, and the expected totals count them in full.
StreamModel watched(const QString &type, const QString &category, qint64 seconds)
{
    // The counter runs through the whole test program, so ids are unique but depend on the order
    // of the tests. No check should compare them.
    static int next = 0;
    StreamModel e;
    e.id = QString::number(++next);
    e.name = QStringLiteral("Entry ") + e.id;
    e.streamType = type;
    e.categoryName = category;
    e.lastPosition = seconds;
    e.totalDuration = 7200;
    return e;
}

StreamList minutes(std::initializer_list<qint64> list)
{
    StreamList out;
    for (const qint64 m : list)
        out << watched(QStringLiteral("movie"), QStringLiteral("Drama"), m * 60);
    return out;
}

} // namespace

class TestHomeRules : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<int>("columns");

        QTest::newRow("350 wide") << 350.0 << 800.0 << true << 2;
        // The step from two to three columns lies above 350 and no higher than 360.
        QTest::newRow("360 wide") << 360.0 << 800.0 << true << 3;
        QTest::newRow("400 wide") << 400.0 << 800.0 << true << 3;
        QTest::newRow("800 wide, taller") << 800.0 << 1200.0 << true << 3;
        // Taller than wide, but too wide to count as portrait. The square below fails for the
        // other reason: the height has to exceed the width.
        QTest::newRow("900 wide, taller") << 900.0 << 1600.0 << false << 3;
        QTest::newRow("square") << 600.0 << 600.0 << false << 3;
    }

    void layout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, portrait);
        QFETCH(int, columns);
        QCOMPARE(isPortrait(width, height), portrait);
        QCOMPARE(portraitColumns(width), columns);
    }

    void chipRow()
    {
        // Packs a chip's text and a star for selected into one string, so a single comparison
        // covers order, wording and selection.
        const auto texts = [](const QVariantList &list) {
            QStringList out;
            for (const QVariant &c : list)
                out << c.toMap().value("text").toString() + (c.toMap().value("selected").toBool() ? "*" : "");
            return out;
        };
        QCOMPARE(texts(chips(false, false, "الكل", true)), QStringList({"❤ مفضلة", "⏱ سجل", "الكل*"}));
        // The Arabic word for all is the category value in both languages; only the chip's label
        // is translated.
        QCOMPARE(texts(chips(true, false, "الكل", false)), QStringList({"❤ Fav*", "⏱ History", "All"}));
        QCOMPARE(texts(chips(false, false, "News", false)), QStringList({"❤ Fav", "⏱ History", "All", "📂 News*"}));
        // A chosen category adds a fourth chip, and it stays selected beside the history chip.
        QCOMPARE(texts(chips(false, true, "News", true)), QStringList({"❤ مفضلة", "⏱ سجل*", "الكل", "📂 News*"}));
    }

    void totals_data()
    {
        QTest::addColumn<StreamList>("history");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");

        const QString keep = QStringLiteral("Keep watching to unlock more stats");
        const QString power = QStringLiteral("You're a power viewer! 🎬");
        StreamList seconds;
        // Each entry is cut to whole minutes before the sum: 0 + 1 + 0 = 1. Adding the seconds
        // first would give 208, or three minutes.
        for (const qint64 s : {59, 119, 30})
            seconds << watched("movie", "Drama", s);
        QTest::newRow("59/119/30 s") << seconds << qint64(1) << qint64(1) << "minutes watched" << keep;
        QTest::newRow("60 min") << minutes({60}) << qint64(60) << qint64(60) << "minutes watched" << keep;
        // Exactly 60 minutes still shows as minutes; from 61 on the number is whole hours, rounded
        // down, so 61 gives 1 and 150 gives 2.
        QTest::newRow("61 min") << minutes({30, 31}) << qint64(61) << qint64(1) << "hours watched" << keep;
        QTest::newRow("150 min") << minutes({150}) << qint64(150) << qint64(2) << "hours watched" << keep;
        QTest::newRow("600 min") << minutes({300, 300}) << qint64(600) << qint64(10) << "hours watched" << keep;
        // The other tip needs more than 600 minutes; the row above, at exactly 600, keeps the
        // first.
        QTest::newRow("601 min") << minutes({300, 301}) << qint64(601) << qint64(10) << "hours watched" << power;
        QTest::newRow("empty") << StreamList() << qint64(0) << qint64(0) << "minutes watched" << keep;
    }

    void totals()
    {
        QFETCH(StreamList, history);
        QFETCH(qint64, total);
        QFETCH(qint64, number);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        const QVariantMap s = stats(history, false);
        QCOMPARE(s.value("total").toLongLong(), total);
        QCOMPARE(s.value("number").toLongLong(), number);
        QCOMPARE(s.value("caption").toString(), caption);
        QCOMPARE(s.value("tip").toString(), tip);
    }

    // Counters by type; the five categories with the most minutes, bars against the first.
    void categoriesAndCounters()
    {
        StreamList h;
        // In minutes the categories are B 20 + 10 = 30, A 10, C 5, D 2, E 1 and F 0. Six compete
        // for five places, so F drops out. The entry of type "other" raises none of the three
        // counters.
        h << watched("movie", "A", 600) << watched("series", "B", 1200) << watched("series", "B", 600)
          << watched("live", "C", 300) << watched("live", "D", 120) << watched("movie", "E", 60)
          << watched("movie", "F", 0) << watched("other", "A", 0);
        const QVariantMap s = stats(h, true);
        QCOMPARE(s.value("movies").toInt(), 3);
        QCOMPARE(s.value("episodes").toInt(), 2);
        QCOMPARE(s.value("channels").toInt(), 2);
        QCOMPARE(s.value("caption").toString(), QStringLiteral("دقيقة مشاهدة"));
        const QVariantList cats = s.value("categories").toList();
        QCOMPARE(cats.size(), 5);
        QStringList names;
        for (const QVariant &c : cats)
            names << c.toMap().value("name").toString();
        QCOMPARE(names, QStringList({"B", "A", "C", "D", "E"}));
        QCOMPARE(cats.at(0).toMap().value("text").toString(), QStringLiteral("30 د"));
        // The bar is measured against the leading category, so A gets 10 of B's 30 minutes.
        QCOMPARE(cats.at(1).toMap().value("fraction").toDouble(), 10.0 / 30.0);
    }

    // Entries never played still list their categories, at 0 with empty bars.
    void zeroMinutes()
    {
        StreamList h;
        h << watched("movie", "A", 0) << watched("live", "B", 59);
        const QVariantList cats = stats(h, false).value("categories").toList();
        QCOMPARE(cats.size(), 2);
        for (const QVariant &c : cats) {
            QCOMPARE(c.toMap().value("minutes").toLongLong(), 0);
            // The largest value is 0 here, so dividing by it would give not-a-number. The rule has
            // to return 0 in that case.
            QCOMPARE(c.toMap().value("fraction").toDouble(), 0.0);
            QCOMPARE(c.toMap().value("text").toString(), QStringLiteral("0 min"));
        }
    }

    void sections()
    {
        StreamList f;
        f << watched("movie", "A", 0) << watched("movie", "B", 0);
        QVariantList s = favoriteSections(f);
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.at(0).toMap().value("title").toString(), QStringLiteral("الأفلام"));
        QCOMPARE(s.at(0).toMap().value("count").toInt(), 2);

        // The list now holds movies, a series and a live entry in that order, yet the sections
        // come out live, movie, series: the order is fixed and does not follow the favourites.
        f << watched("series", "C", 0) << watched("live", "D", 0);
        s = favoriteSections(f);
        QStringList types;
        for (const QVariant &v : s)
            types << v.toMap().value("type").toString();
        QCOMPARE(types, QStringList({"live", "movie", "series"}));
        QVERIFY(favoriteSections({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHomeRules)
#include "test_home_rules.moc"
