/*
 * Checks the rules that decide what gets played: which ending a live address gets, which subtitle
 * and video track is selected, and how an episode record becomes a named, addressed entry. Qt Test
 * calls each _data function first and then its partner once per row, which fetches the row's
 * values by column name. The track tables share one helper for building entries, and both track
 * rules answer with a position in the list they were given, or -1.
 */
#include "playback_rules.h"

#include <QtTest>

namespace {

// Builds one entry of a track list. Only video entries carry width and height; a video made
// without sizes stores 0 for both, so its area is 0.
QVariantMap track(const QString &type, int id, const QString &lang, const QString &title, int w = 0, int h = 0)
{
    QVariantMap t{{"type", type}, {"id", id}, {"lang", lang}, {"title", title}};
    if (type == QLatin1String("video")) {
        t.insert("width", w);
        t.insert("height", h);
    }
    return t;
}

} // namespace

class TestPlaybackRules : public QObject {
    Q_OBJECT

private slots:
    void liveUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ts as m3u8") << "http://h/live/u/p/1.ts"
                                    << "m3u8"
                                    << "http://h/live/u/p/1.m3u8";
        QTest::newRow("ts kept as ts") << "http://h/live/u/p/1.ts"
                                       << "ts"
                                       << "http://h/live/u/p/1.ts";
        QTest::newRow("m3u8 as ts") << "http://h/live/u/p/1.m3u8"
                                    << "ts"
                                    << "http://h/live/u/p/1.ts";
        QTest::newRow("auto keeps") << "http://h/live/u/p/1.ts"
                                    << "auto"
                                    << "http://h/live/u/p/1.ts";
        // An ending is exchanged, not appended, so an address with neither ending stays as it was
        // even when m3u8 is asked for.
        QTest::newRow("neither ending") << "http://h/live/u/p/1"
                                        << "m3u8"
                                        << "http://h/live/u/p/1";
        // The ending is matched by exact case: .TS does not count as .ts, and the address comes
        // back untouched.
        QTest::newRow("case-sensitive") << "http://h/live/u/p/1.TS"
                                        << "m3u8"
                                        << "http://h/live/u/p/1.TS";
        QTest::newRow("empty") << ""
                               << "m3u8"
                               << "";
    }

    void liveUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(playback::_liveUrl(url, format), expected);
    }

    void subtitleChoice_data()
    {
        QTest::addColumn<QVariantList>("tracks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("expected");
        const QVariant video = track("video", 1, "", "");
        // The expected number is a position in the whole list, not a track id. The video at 0 and
        // the English track at 1 both count, which puts the Arabic track at 2.
        QTest::newRow("ar: language code") << QVariantList{video, track("sub", 1, "eng", ""), track("sub", 2, "ara", "")}
                                           << "ar" << 2;
        QTest::newRow("ar: title in any case") << QVariantList{track("sub", 1, "", "ARABIC Full")} << "ar" << 0;
        // List order decides, not how good the match is: the title Standard holds the letters ar,
        // so position 0 wins over the ara code at position 1.
        QTest::newRow("ar: Standard contains ar") << QVariantList{track("sub", 1, "", "Standard"), track("sub", 2, "ara", "")}
                                                  << "ar" << 0;
        QTest::newRow("en: first matching wins") << QVariantList{track("sub", 1, "eng", ""), track("sub", 2, "", "English")}
                                                 << "en" << 0;
        QTest::newRow("en: French contains en") << QVariantList{track("sub", 1, "fre", "French"), track("sub", 2, "eng", "")}
                                                << "en" << 0;
        // A request for fr follows the English rule: ara is passed over and en-US at position 1 is
        // taken.
        QTest::newRow("other language counts as en") << QVariantList{track("sub", 1, "ara", ""), track("sub", 2, "en-US", "")}
                                                     << "fr" << 1;
        QTest::newRow("no match") << QVariantList{track("sub", 1, "tur", "Turkce")} << "en" << -1;
        // The code and the title would both match, but the entry is not of type sub, so the answer
        // is -1.
        QTest::newRow("audio ignored") << QVariantList{track("audio", 1, "ara", "Arabic")} << "ar" << -1;
    }

    void subtitleChoice()
    {
        QFETCH(QVariantList, tracks);
        QFETCH(QString, language);
        QFETCH(int, expected);
        QCOMPARE(playback::_subtitleTrackFor(tracks, language), expected);
    }

    void videoChoice_data()
    {
        QTest::addColumn<QVariantList>("tracks");
        QTest::addColumn<int>("expected");
        // With a single video there is nothing to choose between, and -1 stands for making no
        // selection.
        QTest::newRow("one video: left alone") << QVariantList{track("video", 1, "", "", 1920, 1080)} << -1;
        // 640 x 360 is 230400 and 1920 x 1080 is 2073600. The winner is at 2 because the audio
        // track between the videos keeps its place in the count.
        QTest::newRow("largest area") << QVariantList{track("video", 1, "", "", 640, 360), track("audio", 1, "", ""),
                                                      track("video", 2, "", "", 1920, 1080)}
                                      << 2;
        // Both areas are 921600. Only a strictly larger area may replace an earlier candidate, so
        // the first one stays.
        QTest::newRow("equal areas: first") << QVariantList{track("video", 1, "", "", 1280, 720),
                                                            track("video", 2, "", "", 720, 1280)}
                                            << 0;
        QTest::newRow("missing sizes count as 0") << QVariantList{track("video", 1, "", ""), track("video", 2, "", "")}
                                                  << 0;
    }

    void videoChoice()
    {
        QFETCH(QVariantList, tracks);
        QFETCH(int, expected);
        QCOMPARE(playback::_bestVideoTrack(tracks), expected);
    }

    void episodeEntry_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        // The record sits at position 4 of the list, so without episode_num the name uses 4 + 1 =
        // 5. A missing container_extension gives mp4.
        QTest::newRow("no number, title or extension")
            << QVariantMap{{"id", 77}} << "episode_77"
            << "Show - الحلقة 5"
            << "http://h:8080/series/u/p%2Fx/77.mp4";
        QTest::newRow("number without title")
            << QVariantMap{{"id", "9"}, {"episode_num", 12}, {"container_extension", "mkv"}}
            << "episode_9"
            << "Show - الحلقة 12"
            << "http://h:8080/series/u/p%2Fx/9.mkv";
        // The entry id keeps the raw text, while the address encodes it: / becomes %2F and ?
        // becomes %3F, so the id stays one path segment and cannot start a query.
        QTest::newRow("title and hostile id")
            << QVariantMap{{"id", "../1?a"}, {"title", "Pilot"}, {"container_extension", "ts"}}
            << "episode_../1?a"
            << "Show - Pilot"
            << "http://h:8080/series/u/p%2Fx/..%2F1%3Fa.ts";
        // The prefix is not added a second time, and the address uses the bare number 31.
        QTest::newRow("id already in the catalogue's form")
            << QVariantMap{{"id", "episode_31"}, {"title", "Finale"}} << "episode_31"
            << "Show - Finale"
            << "http://h:8080/series/u/p%2Fx/31.mp4";
    }

    void episodeEntry()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, url);
        ServerProfile server;
        // The trailing slash must not be doubled in the address, and the slash in the password
        // must come out as p%2Fx.
        server.host = "http://h:8080/";
        server.username = "u";
        server.password = "p/x";
        // Four empty records in front put the tested one at position 4, which the fallback number
        // 5 depends on.
        const QVariantList list{QVariantMap{}, QVariantMap{}, QVariantMap{}, QVariantMap{}, record};
        const auto e = playback::_episodeEntry(list, 4, server, "Show", "icon.png", "Drama");
        // QVERIFY returns from the function on failure, so an empty result is never dereferenced
        // below.
        QVERIFY(e);
        QCOMPARE(e->id, id);
        QCOMPARE(e->name, name);
        QCOMPARE(e->url, url);
        QCOMPARE(e->streamType, QString("series"));
        QCOMPARE(e->categoryName, QString("Drama"));
        QCOMPARE(e->iconUrl, QString("icon.png"));
        // Position 5 equals the list's size, one past the last record, and must yield no entry.
        QVERIFY(!playback::_episodeEntry(list, 5, server, "Show", "", ""));
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included after the class.
// The guiless main creates no GUI application.
QTEST_GUILESS_MAIN(TestPlaybackRules)
#include "test_playback_rules.moc"
