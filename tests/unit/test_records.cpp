/*
 * Checks how streams, server profiles and settings are read from key-value maps and written back
 * to them. Reading is deliberately uneven: some odd values are converted, some fall back to a
 * default, and others raise RecordError, and the tables fix which happens where. Streams and
 * profiles use typed values, while settings are stored entirely as text. The round trips show that
 * what one side writes the other reads back, and one test pins the case where a comma in a name
 * changes the result.
 */
#include "app_settings.h"
#include "record_error.h"
#include "server_model.h"
#include "stream_model.h"

#include <QtTest>

using Map = QVariantMap;
using TextMap = QMap<QString, QString>;

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void streamFromMap_data()
    {
        QTest::addColumn<Map>("input");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isSeries");
        QTest::addColumn<bool>("isFavorite");
        QTest::addColumn<qint64>("lastPosition");

        // The id is the lenient field: a number is turned into text, and a missing id becomes the
        // four letters null instead of an error.
        QTest::newRow("numeric id becomes text") << Map{{"id", 42}} << "42" << false << false << qint64(0);
        QTest::newRow("absent id reads null") << Map{} << "null" << false << false << qint64(0);
        QTest::newRow("stored flags 1") << Map{{"id", "a"}, {"isSeries", 1}, {"isFavorite", 1}}
                                        << "a" << true << true << qint64(0);
        // A flag is on only for the integer 1, the form toMap writes. The boolean true and the
        // text 1 both read as off.
        QTest::newRow("json true is not 1") << Map{{"id", "a"}, {"isSeries", true}} << "a" << false
                                            << false << qint64(0);
        QTest::newRow("text 1 is not 1") << Map{{"id", "a"}, {"isSeries", "1"}} << "a" << false
                                         << false << qint64(0);
        QTest::newRow("flag 0") << Map{{"id", "a"}, {"isFavorite", 0}} << "a" << false << false
                                << qint64(0);
        // A key that is present but null is treated like an absent one and does not count as a
        // wrong kind.
        QTest::newRow("null position is 0")
            << Map{{"id", "a"}, {"lastPosition", QVariant()}} << "a" << false << false << qint64(0);
        QTest::newRow("position kept") << Map{{"id", "a"}, {"lastPosition", qint64(125)}} << "a"
                                       << false << false << qint64(125);
    }

    void streamFromMap()
    {
        QFETCH(Map, input);
        const StreamModel s = StreamModel::fromMap(input);
        // QTEST compares with the current row's column of the given name, so no QFETCH is needed
        // for the expected values.
        QTEST(s.id, "id");
        QTEST(s.isSeries, "isSeries");
        QTEST(s.isFavorite, "isFavorite");
        QTEST(s.lastPosition, "lastPosition");
        QCOMPARE(s.name, QString());
        QCOMPARE(s.rating, QString());
    }

    // Unlike the id, these fields are not converted: a number for name or rating, or text for
    // lastPosition, throws even though the text 10 could be parsed.
    void streamFromMapRejectsWrongKinds_data()
    {
        QTest::addColumn<Map>("input");
        QTest::newRow("name is a number") << Map{{"id", "a"}, {"name", 5}};
        QTest::newRow("rating is a number") << Map{{"id", "a"}, {"rating", 7.5}};
        QTest::newRow("position is text") << Map{{"id", "a"}, {"lastPosition", "10"}};
    }

    void streamFromMapRejectsWrongKinds()
    {
        QFETCH(Map, input);
        QVERIFY_THROWS_EXCEPTION(RecordError, StreamModel::fromMap(input));
    }

    void streamRoundTrip()
    {
        StreamModel s;
        s.id = "m3u_7";
        s.name = "قناة الأخبار";
        s.url = "http://h/live/1.ts";
        s.streamType = "live";
        s.categoryName = "News";
        s.rating = "7.5";
        s.isSeries = true;
        s.lastPosition = 30;
        s.totalDuration = 60;
        const Map m = s.toMap();
        // The count catches a key being added or dropped, which the round trip alone could miss.
        QCOMPARE(m.size(), 11);
        // Flags are written as integers because the reader accepts nothing but 1 as on; writing a
        // boolean would lose the flag on the way back.
        QCOMPARE(m.value("isSeries"), QVariant(1));
        QCOMPARE(m.value("isFavorite"), QVariant(0));
        QCOMPARE(StreamModel::fromMap(m), s);
    }

    void serverProfile()
    {
        ServerProfile p;
        p.id = "1700000000000";
        p.name = "Home";
        p.host = "http://h:8080";
        const Map m = p.toMap();
        // None of these three was set on the profile. The writer fills in 1, an empty text and 0,
        // but leaves playlistPassword out altogether.
        QCOMPARE(m.value("maxConnections"), QVariant(qint64(1)));
        QCOMPARE(m.value("expirationDate"), QVariant(QString("")));
        QCOMPARE(m.value("isActive"), QVariant(0));
        QVERIFY(!m.contains("playlistPassword"));

        const ServerProfile back = ServerProfile::fromMap(m);
        QCOMPARE(back.maxConnections, std::optional<qint64>(1));
        QCOMPARE(back.name, QString("Home"));

        // Reading fills gaps differently from writing: name and type get defaults, while
        // expirationDate and maxConnections stay unset. An unset maxConnections is therefore
        // written as 1 and comes back as a real 1.
        const ServerProfile defaults = ServerProfile::fromMap(Map{{"id", "x"}});
        QCOMPARE(defaults.name, QString("My Server"));
        QCOMPARE(defaults.type, QString("xtream"));
        QVERIFY(!defaults.expirationDate);
        QVERIFY(!defaults.maxConnections);
        QVERIFY(!defaults.isLocked());

        ServerProfile locked = defaults;
        locked.playlistPassword = "secret";
        QVERIFY(locked.isLocked());
        // A password that is present but empty does not lock the profile, the same as having none.
        locked.playlistPassword = "";
        QVERIFY(!locked.isLocked());
    }

    // A profile id must already be text. The number 12 is rejected here, whereas a stream would
    // turn it into text.
    void serverProfileNeedsTextId_data()
    {
        QTest::addColumn<Map>("input");
        QTest::newRow("absent") << Map{{"name", "n"}};
        QTest::newRow("number") << Map{{"id", 12}};
    }

    void serverProfileNeedsTextId()
    {
        QFETCH(Map, input);
        QVERIFY_THROWS_EXCEPTION(RecordError, ServerProfile::fromMap(input));
    }

    // A newly constructed object and one read from an empty map differ in two fields: autoPlay is
    // true against false, and subtitleSize is 32 against 25. The final comparison proves that all
    // other compared fields agree, so changing a default on one side only breaks this test.
    void settingsDefaultsDifferByOrigin()
    {
        const AppSettings fresh;
        QCOMPARE(fresh.autoPlay, true);
        QCOMPARE(fresh.subtitleSize, 32.0);
        const AppSettings read = AppSettings::fromMap({});
        QCOMPARE(read.autoPlay, false);
        QCOMPARE(read.subtitleSize, 25.0);
        AppSettings expected = fresh;
        expected.autoPlay = false;
        expected.subtitleSize = 25.0;
        QCOMPARE(read, expected);
    }

    void settingsToMap()
    {
        AppSettings s;
        s.defaultVolume = 0.5;
        // The leading space belongs to the second name. The list is joined with a bare comma,
        // which is why the text below reads Sports, Kids.
        s.hiddenLiveCategories = {"Sports", " Kids"};
        const SettingsPairs pairs = s.toMap();
        QCOMPARE(pairs.size(), 22);
        QStringList keys;
        for (const auto &[k, v] : pairs)
            keys << k;
        // The order of the pairs is part of the contract, not just the set of keys.
        QCOMPARE(keys, AppSettings::keys());
        // Returns a marker for an absent key, so a missing entry cannot pass for the empty text
        // expected of blockedCategories.
        const auto value = [&](const QString &key) {
            for (const auto &[k, v] : pairs)
                if (k == key)
                    return v;
            return QString("<missing>");
        };
        QCOMPARE(value("defaultVolume"), QString("0.5"));
        QCOMPARE(value("subtitleSize"), QString("32.0"));
        QCOMPARE(value("autoPlay"), QString("true"));
        QCOMPARE(value("hiddenLiveCategories"), QString("Sports, Kids"));
        QCOMPARE(value("blockedCategories"), QString(""));
    }

    // Whole numbers keep one decimal, so 32 is written as 32.0, and other values use only the
    // digits they need: 0.1 stays 0.1 and a third takes sixteen threes.
    void formatReal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << "1.0";
        QTest::newRow("thirty-two") << 32.0 << "32.0";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("thirds") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("negative") << -2.0 << "-2.0";
    }

    void formatReal()
    {
        QFETCH(double, value);
        QTEST(AppSettings::formatReal(value), "text");
    }

    // Each row stores one key and names the property to inspect. Unreadable numbers fall back to
    // the reading defaults, 1.0 for the volume and 25.0 for the subtitle size.
    void settingsFromMap_data()
    {
        QTest::addColumn<TextMap>("input");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("volume abc") << TextMap{{"defaultVolume", "abc"}} << "defaultVolume" << QVariant(1.0);
        QTest::newRow("size 18") << TextMap{{"subtitleSize", "18"}} << "subtitleSize" << QVariant(18.0);
        QTest::newRow("size junk") << TextMap{{"subtitleSize", "big"}} << "subtitleSize" << QVariant(25.0);
        // Flags that are off by default need the exact text true, so TRUE and yes leave them off.
        // Flags that are on by default, such as resumePlayback and pipEnabled, turn off only for
        // the exact text false, so no and FALSE leave them on.
        QTest::newRow("autoPlay TRUE is not true") << TextMap{{"autoPlay", "TRUE"}} << "autoPlay" << QVariant(false);
        QTest::newRow("autoPlay true") << TextMap{{"autoPlay", "true"}} << "autoPlay" << QVariant(true);
        QTest::newRow("adult yes") << TextMap{{"showAdultContent", "yes"}} << "showAdultContent" << QVariant(false);
        QTest::newRow("resume junk stays on") << TextMap{{"resumePlayback", "no"}} << "resumePlayback" << QVariant(true);
        QTest::newRow("resume false") << TextMap{{"resumePlayback", "false"}} << "resumePlayback" << QVariant(false);
        QTest::newRow("pip FALSE stays on") << TextMap{{"pipEnabled", "FALSE"}} << "pipEnabled" << QVariant(true);
        QTest::newRow("subtitles false") << TextMap{{"subtitlesEnabled", "false"}} << "subtitlesEnabled" << QVariant(false);
        // Splitting does not trim, so the last name keeps its leading space.
        QTest::newRow("comma splits a name")
            << TextMap{{"hiddenMovieCategories", "Action,Drama, Kids"}} << "hiddenMovieCategories"
            << QVariant(QStringList{"Action", "Drama", " Kids"});
        // Splitting an empty QString normally gives one empty entry, so this case has to produce
        // an empty list separately.
        QTest::newRow("empty list") << TextMap{{"blockedCategories", ""}} << "blockedCategories"
                                    << QVariant(QStringList{});
        QTest::newRow("language kept") << TextMap{{"language", "en"}} << "language" << QVariant("en");
        QTest::newRow("unknown keys ignored") << TextMap{{"device_id", "AA:BB"}} << "language" << QVariant("ar");
    }

    void settingsFromMap()
    {
        QFETCH(TextMap, input);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const AppSettings s = AppSettings::fromMap(input);
        // Looks the field up by name through the gadget's meta-object, so one table can cover
        // fields of different types. The column text must match the property name exactly; an
        // unknown name gives an invalid value and the row fails.
        const QMetaObject &mo = AppSettings::staticMetaObject;
        const QVariant actual = mo.property(mo.indexOfProperty(field.toLatin1())).readOnGadget(&s);
        QCOMPARE(actual, expected);
    }

    // The comma is the only separator and is not escaped, so one name holding a comma is stored
    // exactly like two names and reads back as two, the second with its leading space.
    void categoryWithCommaSplitsAfterRoundTrip()
    {
        AppSettings s;
        s.hiddenSeriesCategories = {"Kids, Family"};
        const AppSettings back = AppSettings::fromMap(s.toMapByKey());
        QCOMPARE(back.hiddenSeriesCategories, QStringList({"Kids", " Family"}));
    }

    // The values differ from the reading defaults where those are known, such as 18.5 against 25,
    // so a key that was lost on the way would show up. The category names hold no comma, which the
    // list needs to survive unchanged.
    void settingsRoundTrip()
    {
        AppSettings s;
        s.language = "en";
        s.autoPlay = false;
        s.defaultVolume = 0.35;
        s.subtitleSize = 18.5;
        s.parentalPin = "1234";
        s.blockedCategories = {"Adult", "XXX"};
        QVERIFY(s.isParentalEnabled());
        QCOMPARE(AppSettings::fromMap(s.toMapByKey()), s);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
