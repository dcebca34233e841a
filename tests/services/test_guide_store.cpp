/*
 * Builds small XMLTV guides in memory, feeds them through GuideImport into a GuideStore on disk,
 * and checks what the store then returns. The helpers generate the XML, push it in slices and
 * reduce results to titles, so a test compares ordered title lists. The tests share one database
 * path, which is deleted before each of them runs.
 */
#include "fakes/fake_server.h"
#include "guide_store.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The trailing Z in the input makes Qt read it as UTC; without it the result would depend on the
// machine's time zone.
qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// A guide of `hours` hour-long programmes per channel from 2026-12-17 18:00 UTC, titled
// "<prefix> <hour>".
QByteArray guide(const QStringList &channels, int hours, const QString &prefix, int fromHour = 18)
{
    // Names and prefix go in unescaped, so they must not contain XML special characters.
    QByteArray out = "<?xml version=\"1.0\"?>\n<tv>\n";
    for (const QString &c : channels)
        out += "<channel id=\"" + c.toUtf8() + "\"><display-name>" + c.toUtf8() + "</display-name></channel>\n";
    for (const QString &c : channels) {
        for (int h = fromHour; h < fromHour + hours; ++h) {
            const QDateTime start(QDate(2026, 12, 17), QTime(0, 0), Qt::UTC);
            // Adding seconds to midnight lets hours run past 23: hour 24 becomes 00:00 on 18
            // December.
            const QString from = start.addSecs(h * 3600).toString(QStringLiteral("yyyyMMddhhmmss"));
            const QString to = start.addSecs((h + 1) * 3600).toString(QStringLiteral("yyyyMMddhhmmss"));
            out += "<programme start=\"" + from.toUtf8() + " +0000\" stop=\"" + to.toUtf8() + " +0000\" channel=\""
                   + c.toUtf8() + "\"><title>" + prefix.toUtf8() + " " + QByteArray::number(h) + "</title><desc>About "
                   + QByteArray::number(h) + "</desc></programme>\n";
        }
    }
    return out + "</tv>\n";
}

// Feeds the bytes in pieces of at most slice, which must be positive, as a download would arrive.
// A refused piece ends the loop, but finish() still runs and its result is the one returned.
bool import(GuideStore &store, const QSet<QString> &wanted, const QByteArray &bytes, qsizetype slice = 4096)
{
    GuideImport run(store, wanted);
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        if (!run.feed(bytes.constData() + at, std::min(slice, bytes.size() - at)))
            break;
    }
    return run.finish();
}

QStringList titles(const QList<GuideProgramme> &list)
{
    QStringList out;
    for (const GuideProgramme &p : list)
        out << p.title;
    return out;
}

} // namespace

class TestGuideStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("zavora_guide.db")); }

private slots:
    // Qt Test calls this before each test function; the directory outlives them, so a leftover
    // database would skew the counts.
    void init() { QFile::remove(path()); }

    // Only the catalogue's channels are stored; now and next by the clock; a channel without a
    // guide has nothing.
    void storesWantedChannels()
    {
        GuideStore store(path());
        QVERIFY(import(store, {"news"}, gzipBytes(guide({"news", "stranger"}, 6, "News"))));
        QCOMPARE(store.programmeCount(), 6);
        QVERIFY(store.between("stranger", 0, utc("2027-01-01T00:00:00Z")).isEmpty());
        QCOMPARE(store.channelNames("news"), QStringList{"news"});
        QVERIFY(store.channelNames("stranger").isEmpty());
        QCOMPARE(titles(store.nowAndNext("news", utc("2026-12-17T19:30:00Z"))), QStringList({"News 19", "News 20"}));
        // Hour 23 is the last one generated, so there is no next programme to return.
        QCOMPARE(titles(store.nowAndNext("news", utc("2026-12-17T23:30:00Z"))), QStringList({"News 23"}));
        QVERIFY(store.nowAndNext("news", utc("2026-12-18T01:00:00Z")).isEmpty());
        QVERIFY(store.nowAndNext("silent", utc("2026-12-17T19:30:00Z")).isEmpty());
        // The range takes in a programme already running at its start, but not News 21, which
        // begins exactly at its end.
        QCOMPARE(titles(store.between("news", utc("2026-12-17T19:30:00Z"), utc("2026-12-17T21:00:00Z"))),
                 QStringList({"News 19", "News 20"}));
    }

    // A newer guide replaces what it overlaps and keeps the rest; one cut short stores what
    // came before the cut and leaves the older programmes after it.
    void newerGuideAndCutGuide()
    {
        GuideStore store(path());
        QVERIFY(import(store, {"news"}, guide({"news"}, 6, "Old")));
        // Moved by half an hour from 20:00 on.
        QByteArray moved = guide({"news"}, 2, "New", 20);
        // Turns 200000 into 203000, so New 20 runs 20:30 to 21:30 and New 21 runs 21:30 to 22:30.
        // Together they touch Old 20, 21 and 22, while Old 19 and Old 23 stay.
        moved.replace("0000 +0000", "3000 +0000");
        QVERIFY(import(store, {"news"}, moved));
        QCOMPARE(titles(store.between("news", 0, utc("2027-01-01T00:00:00Z"))),
                 QStringList({"Old 18", "Old 19", "New 20", "New 21", "Old 23"}));

        // Three new programmes of the channel, then a long tail of another one, cut in its middle.
        QByteArray cut = guide({"news"}, 3, "Cut", 18);
        const QByteArray tail = guide({"filler"}, 60, "Filler");
        cut.chop(6); // "</tv>\n"
        // Skips the tail's header and channel entry, keeping its programmes and closing tag.
        cut += tail.mid(tail.indexOf("<programme"));
        const QByteArray packed = gzipBytes(cut);
        // The odd slice of 97 bytes makes pieces end at arbitrary points in the compressed stream.
        QVERIFY(!import(store, {"news"}, packed.left(packed.size() / 2), 97));
        // Cut 20 ends at 21:00 and so displaces New 20, which began at 20:30; New 21 starts later
        // and survives.
        QCOMPARE(titles(store.between("news", 0, utc("2027-01-01T00:00:00Z"))),
                 QStringList({"Cut 18", "Cut 19", "Cut 20", "New 21", "Old 23"}));
    }

    void prunes()
    {
        GuideStore store(path());
        QVERIFY(import(store, {"a", "b"}, guide({"a", "b"}, 6, "P")));
        // Hour 19 stops exactly at the cutoff and is kept, so only hour 18 goes, once per channel.
        QCOMPARE(store.prune(utc("2026-12-17T20:00:00Z")), 2 * 1);
        // One second past 21:00 also releases hour 20, so hours 19 and 20 go from both channels.
        QCOMPARE(store.prune(utc("2026-12-17T21:00:01Z")), 2 * 2);
        QCOMPARE(store.programmeCount(), 2 * 3);
        QCOMPARE(titles(store.between("a", 0, utc("2027-01-01T00:00:00Z"))).first(), QStringLiteral("P 21"));
    }

    // The file is kept between runs.
    void reopens()
    {
        {
            // The inner scope destroys the first store before the second opens the same path.
            GuideStore store(path());
            QVERIFY(import(store, {"a"}, guide({"a"}, 3, "K")));
        }
        GuideStore again(path());
        QCOMPARE(again.programmeCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestGuideStore)
#include "test_guide_store.moc"
