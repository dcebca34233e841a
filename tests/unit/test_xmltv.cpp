/*
 * Checks that guide times turn into UTC seconds and that a guide body yields the same channels and
 * programmes however it is sliced. The guide tests go through read(), which feeds a body to an
 * XmltvReader piece by piece and gathers in a Read what the callbacks hand over. A body counts as
 * finished when every slice was taken and finish() then accepted the end. Whole bodies and most
 * damaged ones are made from the one `guide` constant, so a change to its text shifts the expected
 * values of both guide tests.
 */
#include "fakes/fake_server.h"
#include "xmltv_reader.h"
#include "xmltv_time.h"

#include <QDateTime>
#include <QtTest>

namespace {

// The text must end in Z: Qt reads an ISO time without an offset as local time, and the expected
// values would then depend on the machine's time zone.
qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// Four programmes, of which two survive: one is on a channel the filter refuses and one has no
// readable start. The third has no stop, and &#1575; is the letter alef.
const QByteArray guide = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="test">
  <channel id="news.tv"><display-name lang="ar">الأخبار</display-name><display-name>News</display-name></channel>
  <channel id="other.tv"><display-name>Other</display-name></channel>
  <programme start="20261217200000 +0100" stop="20261217210000 +0100" channel="news.tv">
    <title lang="en">Evening &amp; Night</title><title lang="fr">Soir</title>
    <desc>First &lt;one&gt; &#1575;</desc>
  </programme>
  <programme start="20261217200000 +0100" stop="20261217210000 +0100" channel="other.tv">
    <title>Not kept</title>
  </programme>
  <programme start="20261217210000 +0100" channel="news.tv"><title><![CDATA[Late & live]]></title></programme>
  <programme start="bad" channel="news.tv"><title>No time</title></programme>
</tv>
)";

// `fed` turns false at the first refused slice; `finished` needs `fed` and an accepted end.
struct Read {
    QList<GuideProgramme> programmes;
    QMap<QString, QStringList> channels;
    bool fed = true;
    bool finished = false;
    QString error;
};

// Feeds `bytes` in slices of `slice` bytes.
Read read(const QByteArray &bytes, qsizetype slice)
{
    // Declared before the reader, whose callbacks hold references to it.
    Read r;
    XmltvReader reader([](const QString &id) { return id == QLatin1String("news.tv"); },
                       [&](const QString &id, const QStringList &names) { r.channels.insert(id, names); },
                       [&](GuideProgramme &&p) { r.programmes.append(std::move(p)); });
    // `slice` must be above zero or the loop never moves on. The last slice is whatever remains,
    // and an empty body feeds nothing.
    for (qsizetype at = 0; at < bytes.size() && r.fed; at += slice)
        r.fed = reader.feed(bytes.constData() + at, std::min(slice, bytes.size() - at));
    // After a refused slice finish() is not called, so the error read next is the one the feed
    // left.
    r.finished = r.fed && reader.finish();
    r.error = reader.error();
    return r;
}

} // namespace

class TestXmltv : public QObject {
    Q_OBJECT

private slots:
    void times_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("offset") << QByteArray("20261217213000 +0100") << utc("2026-12-17T20:30:00Z");
        QTest::newRow("negative offset") << QByteArray("20261217213000 -0800") << utc("2026-12-18T05:30:00Z");
        QTest::newRow("half-hour offset") << QByteArray("20261217213000 +0530") << utc("2026-12-17T16:00:00Z");
        QTest::newRow("no offset is UTC") << QByteArray("20261217213000") << utc("2026-12-17T21:30:00Z");
        QTest::newRow("Z") << QByteArray("20261217213000 Z") << utc("2026-12-17T21:30:00Z");
        QTest::newRow("no seconds") << QByteArray("202612172130 +0000") << utc("2026-12-17T21:30:00Z");
        QTest::newRow("date only") << QByteArray("20261217") << utc("2026-12-17T00:00:00Z");
        QTest::newRow("leap day") << QByteArray("20280229120000 +0000") << utc("2028-02-29T12:00:00Z");
        // Spring forward in Europe: 01:59 winter time and 03:00 summer time are a minute apart.
        QTest::newRow("before DST") << QByteArray("20260329015900 +0100") << utc("2026-03-29T00:59:00Z");
        QTest::newRow("after DST") << QByteArray("20260329030000 +0200") << utc("2026-03-29T01:00:00Z");
        // An offset that cannot be read refuses the whole time instead of passing it off as UTC.
        // Here -1 stands for "must not parse".
        QTest::newRow("short offset") << QByteArray("20261217213000 +01") << qint64(-1);
        QTest::newRow("month 13") << QByteArray("20261317213000") << qint64(-1);
        QTest::newRow("letters") << QByteArray("2026121x213000") << qint64(-1);
        QTest::newRow("too short") << QByteArray("2026") << qint64(-1);
    }

    void times()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, expected);
        const auto parsed = xmltv::parseTime(text);
        if (expected == -1)
            QVERIFY(!parsed);
        else
            QCOMPARE(parsed.value_or(-1), expected);
    }

    // The same result whatever the slices, plain or gzip: every channel with its names, the
    // programmes of wanted channels only, the first
    // title, entities and CDATA decoded, a programme without an end given an hour, a
    // programme without a valid start skipped.
    void readsGuide_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("slice");

        QTest::newRow("plain, whole") << guide << guide.size();
        // Single bytes split tags, entities and the two-byte Arabic letters between feeds.
        QTest::newRow("plain, byte by byte") << guide << qsizetype(1);
        QTest::newRow("gzip, whole") << gzipBytes(guide) << gzipBytes(guide).size();
        // Seven bytes are less than the ten-byte gzip header, so even that arrives in pieces.
        QTest::newRow("gzip, 7 bytes") << gzipBytes(guide) << qsizetype(7);
        // Gzip data may be several members end to end; the reader must go on past the end of the
        // first.
        QTest::newRow("gzip, two members") << gzipBytes(guide.left(300)) + gzipBytes(guide.mid(300)) << qsizetype(64);
    }

    void readsGuide()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, slice);
        const Read r = read(bytes, slice);
        QVERIFY2(r.finished, qPrintable(r.error));
        // Both channels are reported though the filter wants one: it holds back programmes, not
        // names. QMap gives its keys sorted.
        QCOMPARE(r.channels.keys(), QStringList({"news.tv", "other.tv"}));
        QCOMPARE(r.channels.value("news.tv"), QStringList({"الأخبار", "News"}));
        QCOMPARE(r.programmes.size(), 2);
        const GuideProgramme &first = r.programmes.at(0);
        QCOMPARE(first.channel, QStringLiteral("news.tv"));
        QCOMPARE(first.title, QStringLiteral("Evening & Night"));
        QCOMPARE(first.description, QStringLiteral("First <one> ا"));
        QCOMPARE(first.start, utc("2026-12-17T19:00:00Z"));
        QCOMPARE(first.stop, utc("2026-12-17T20:00:00Z"));
        QCOMPARE(r.programmes.at(1).title, QStringLiteral("Late & live"));
        QCOMPARE(r.programmes.at(1).stop - r.programmes.at(1).start, 3600);
    }

    // A body cut anywhere, or broken XML, keeps the programmes complete before the fault and
    // says it failed.
    void cutOrBroken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("complete");

        // The cut falls in the second wanted programme, after its start tag, so one programme is
        // complete.
        const qsizetype inSecond = guide.indexOf("<title><![CDATA[");
        QTest::newRow("plain cut in a programme") << guide.left(inSecond) << 1;
        const QByteArray packed = gzipBytes(guide);
        // The last 30 bytes hold the eight-byte trailer and some packed data. How many programmes
        // unpack before the cut is left open, hence -1.
        QTest::newRow("gzip cut") << packed.left(packed.size() - 30) << -1;
        QByteArray broken = guide;
        broken.replace("</desc>", "</dsc>");
        QTest::newRow("mismatched tag") << broken << 0;
        QTest::newRow("not XML") << QByteArray("<html><body>Bad gateway") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void cutOrBroken()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, complete);
        const Read r = read(bytes, 16);
        QVERIFY(!r.finished);
        // An empty body has to fail too, but may do so without a message.
        QVERIFY(!r.error.isEmpty() || bytes.isEmpty());
        if (complete >= 0)
            QCOMPARE(r.programmes.size(), complete);
        for (const GuideProgramme &p : r.programmes)
            QVERIFY(!p.title.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestXmltv)
#include "test_xmltv.moc"
