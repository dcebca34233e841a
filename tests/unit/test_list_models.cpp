/*
 * Checks that the list model turns a whole new list into small row changes instead of a reset, and
 * that it exposes record fields by role. Each test fills a model through replace, attaches signal
 * spies and compares the signals and the final rows. A spy counts only what happens after its
 * creation, so where it stands relative to the first replace decides what a test measures.
 */
#include "list_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Without a name the id doubles as the name, so entries with equal ids are equal records and a
// replace sees no changed value.
StreamModel entry(const QString &id, const QString &name = {})
{
    StreamModel s;
    s.id = id;
    s.name = name.isEmpty() ? id : name;
    s.streamType = "movie";
    return s;
}

StreamList entries(const QStringList &ids)
{
    StreamList out;
    for (const QString &id : ids)
        out.append(entry(id));
    return out;
}

} // namespace

class TestListModels : public QObject {
    Q_OBJECT

private slots:
    void replaceEmitsSmallestChange_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");

        QTest::newRow("identical") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0 << 0;
        QTest::newRow("append") << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << 0 << 1;
        QTest::newRow("prepend") << QStringList{"b", "c"} << QStringList{"a", "b", "c"} << 0 << 1;
        QTest::newRow("remove middle") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 1 << 0;
        // The ends a and d match, so the span between them is exchanged whole: b and c go, c and b
        // come, giving 2 and 2.
        QTest::newRow("swap middle") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "c", "b", "d"} << 2 << 2;
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"x", "y", "z"} << 2 << 3;
        QTest::newRow("to empty") << QStringList{"a", "b"} << QStringList{} << 2 << 0;
        QTest::newRow("from empty") << QStringList{} << QStringList{"a"} << 0 << 1;
    }

    void replaceEmitsSmallestChange()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        StreamListModel model;
        // The tester follows the model's signals and fails the test when they contradict its
        // contents, so it has to be attached before the first rows arrive.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(entries(before));

        // The spies start after the first fill, which keeps its insertions out of the counts.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        model.replace(entries(after));

        QCOMPARE(resets.count(), 0);
        int removed = 0;
        // Arguments 1 and 2 are the first and last row, both inclusive: a signal for rows 1 to 2
        // counts as 2 rows. Summing rows rather than signals leaves the model free to split or
        // join ranges.
        for (const auto &args : removes)
            removed += args.at(2).toInt() - args.at(1).toInt() + 1;
        int inserted = 0;
        for (const auto &args : inserts)
            inserted += args.at(2).toInt() - args.at(1).toInt() + 1;
        QTEST(removed, "removed");
        QTEST(inserted, "inserted");

        QStringList ids;
        for (const StreamModel &s : model.rows())
            ids << s.id;
        // Right counts could still hide wrong positions, so the final order is compared as well.
        QCOMPARE(ids, after);
    }

    void changedValueKeepsRowAndSignalsData()
    {
        StreamListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(entries({"a", "b", "c"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        StreamList next = entries({"a", "b", "c"});
        next[1].name = "renamed";
        model.replace(next);
        QCOMPARE(removes.count(), 0);
        QCOMPARE(changed.count(), 1);
        // The first and last changed index are both row 1, so the untouched neighbours are not
        // reported.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.rows().at(1).name, QString("renamed"));
    }

    void rolesExposeRecordFields()
    {
        StreamListModel model;
        StreamModel s = entry("7", "Film");
        s.rating = "8.1";
        s.isSeries = true;
        model.replace({s});
        const QHash<int, QByteArray> roles = model.roleNames();
        // Looks the role number up by its name; a missing name gives -1, which is no valid role.
        const auto roleOf = [&](const QByteArray &name) { return roles.key(name, -1); };
        const QModelIndex i = model.index(0);
        QCOMPARE(model.data(i, roleOf("name")).toString(), QString("Film"));
        QCOMPARE(model.data(i, roleOf("rating")).toString(), QString("8.1"));
        QCOMPARE(model.data(i, roleOf("isSeries")).toBool(), true);
        QCOMPARE(model.data(i, roleOf("record")).value<StreamModel>(), s);
        QCOMPARE(model.get(0).value<StreamModel>(), s);
        // The row just past the end gives an invalid variant.
        QVERIFY(!model.get(1).isValid());
        QCOMPARE(model.count(), 1);
    }

    void countNotifiesOnlyWhenSizeChanges()
    {
        StreamListModel model;
        QSignalSpy count(&model, &RecordListModel::countChanged);
        // The size goes from 0 to 1 here, the one change that counts; a replaced by b keeps it at
        // 1, and the last call changes nothing.
        model.replace(entries({"a"}));
        model.replace(entries({"b"}));
        model.replace(entries({"b"}));
        QCOMPARE(count.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestListModels)
#include "test_list_models.moc"
