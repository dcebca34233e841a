// The panel's JSON decoded into entries: addresses, every key's accepted shapes, categories and
// whole objects. Long because each table lists the shapes real panels send, one row apiece.
#include "catalogue_ids.h"
#include "xtream_json.h"
#include "list_stream.h"
#include "xtream_portions.h"

#include <QUrlQuery>
#include <QtTest>

using namespace xtream;

namespace {

// Has a port and no trailing slash, so the tables can build expected addresses by plain
// concatenation.
const QString kHost = QStringLiteral("http://h:8080");

// Two known ids, one with a non-ASCII name. Rows that expect the fallback category use an id
// outside 1 and 7, a null, or none at all.
CategoryMap sampleCategories()
{
    CategoryMap map;
    map.insert(QStringLiteral("1"), QStringLiteral("News"));
    map.insert(QStringLiteral("7"), QStringLiteral("أفلام"));
    return map;
}

// Fixes the account at user "u" and password "p", so movie 8 without an extension is expected at
// kHost + "/movie/u/p/8.mp4". Most list tests come through here and vary the body alone.
StreamDecode decode(const QByteArray &body, EntryKind kind = EntryKind::Movie,
                    Keys keys = Keys::Either)
{
    return decodeStreams(body, kind, sampleCategories(),
                         Account(kHost, QStringLiteral("u"), QStringLiteral("p")), keys);
}

// Keeps the list's order, so comparing ids also checks that entries come out in the order of the
// body.
QStringList idsOf(const StreamList &list)
{
    QStringList ids;
    for (const StreamModel &s : list)
        ids.append(s.id);
    return ids;
}

using Pairs = QList<std::pair<QString, QString>>;

} // namespace

// The kind columns pass through Qt's meta-type system. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(xtream::EntryKind)

class TestXtreamDecode : public QObject {
    Q_OBJECT

private slots:
    // The "live" column is the address of stream 7 and "movie" that of stream 8 with the extension
    // mkv; urls() asks for exactly those two.
    void urls_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("movie");

        QTest::newRow("plain values are concatenated as they are")
            << "http://h:8080"
            << "user1"
            << "pass1"
            << "http://h:8080/player_api.php?username=user1&password=pass1"
            << "http://h:8080/live/user1/pass1/7.ts"
            << "http://h:8080/movie/user1/pass1/8.mkv";
        QTest::newRow("trailing slashes of the host are dropped")
            << "http://h:8080//"
            << "user1"
            << "pass1"
            << "http://h:8080/player_api.php?username=user1&password=pass1"
            << "http://h:8080/live/user1/pass1/7.ts"
            << "http://h:8080/movie/user1/pass1/8.mkv";
        // The blanks around the host go, while the port stays even though 443 is the https
        // default. The characters . - _ ~ are unreserved in addresses and must not be encoded.
        QTest::newRow("https host with a path keeps both")
            << " https://panel.example:443/iptv "
            << "a.b-c_d~"
            << "X9"
            << "https://panel.example:443/iptv/player_api.php?username=a.b-c_d~&password=X9"
            << "https://panel.example:443/iptv/live/a.b-c_d~/X9/7.ts"
            << "https://panel.example:443/iptv/movie/a.b-c_d~/X9/8.mkv";
        // The same encoding serves the query and the path. A space becomes %20, not +, and the
        // slash of the password becomes %2F, otherwise it would add a path segment.
        QTest::newRow("reserved characters are encoded")
            << "http://h"
            << "a b&c"
            << "p#/?%+=x"
            << "http://h/player_api.php?username=a%20b%26c&password=p%23%2F%3F%25%2B%3Dx"
            << "http://h/live/a%20b%26c/p%23%2F%3F%25%2B%3Dx/7.ts"
            << "http://h/movie/a%20b%26c/p%23%2F%3F%25%2B%3Dx/8.mkv";
        // Each Arabic letter is two bytes in UTF-8, so three letters give six escapes, starting
        // with %D8%B9.
        QTest::newRow("non-ASCII user names are UTF-8 encoded")
            << "http://h"
            << "علي"
            << "1"
            << "http://h/player_api.php?username=%D8%B9%D9%84%D9%8A&password=1"
            << "http://h/live/%D8%B9%D9%84%D9%8A/1/7.ts"
            << "http://h/movie/%D8%B9%D9%84%D9%8A/1/8.mkv";
    }

    void urls()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, base);
        const Account account(host, user, pass);
        QCOMPARE(account.baseUrl(), base);
        QCOMPARE(account.actionUrl(QStringLiteral("get_vod_streams")), base + "&action=get_vod_streams");
        // The catalogue's own form of a series id, "series_42", must reach the panel as its bare
        // number, so both calls expect the same address.
        QCOMPARE(account.seriesInfoUrl(QStringLiteral("42")), base + "&action=get_series_info&series_id=42");
        QCOMPARE(account.seriesInfoUrl(QStringLiteral("series_42")), base + "&action=get_series_info&series_id=42");
        // Same account part, other script: the expected text is made from `base` by swapping the
        // script name. The replacement works on a copy because QString::replace changes its
        // object.
        QCOMPARE(account.m3uUrl(), QString(base).replace("/player_api.php?", "/get.php?")
                                       + "&type=m3u_plus&output=ts");
        QTEST(account.liveUrl(QStringLiteral("7")), "live");
        QTEST(account.movieUrl(QStringLiteral("8"), QStringLiteral("mkv")), "movie");

        // Whatever the characters, the server reads back the values that were entered.
        const QUrlQuery query(QUrl(account.baseUrl()));
        // Full decoding turns %2B back into + and %25 into %, which shows that the encoding lost
        // nothing.
        QCOMPARE(query.queryItemValue("username", QUrl::FullyDecoded), user);
        QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), pass);
        // The path is split while still encoded, so a %2F in the password is no separator.
        // Counting from the end copes with a host that has a path: in /iptv/live/user/pass/7.ts
        // the user is still third from last.
        const QStringList segments = QUrl(account.liveUrl("7")).path(QUrl::FullyEncoded).split('/');
        QCOMPARE(QUrl::fromPercentEncoding(segments.at(segments.size() - 3).toUtf8()), user);
        QCOMPARE(QUrl::fromPercentEncoding(segments.at(segments.size() - 2).toUtf8()), pass);
    }

    // The address builder itself supplies mp4 for an empty extension, so callers may pass on a
    // missing one as it is.
    void movieWithoutExtensionPlaysAsMp4()
    {
        const Account account(kHost, "u", "p");
        QCOMPARE(account.movieUrl("8", QString()), kHost + "/movie/u/p/8.mp4");
    }

    // One panel object per row with the entry it must become. The columns after "element" are the
    // fields entryConversion() compares by the same names.
    void entryConversion_data()
    {
        QTest::addColumn<EntryKind>("kind");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("rating");

        // Asked of the code rather than written out, so the rows follow the fallback category if
        // its text changes.
        const QString general = fallbackCategory();
        const QString movie = kHost + "/movie/u/p/";
        const QString live = kHost + "/live/u/p/";

        // In JSON \/ is an escaped slash, so the icon must come out with plain slashes. The
        // category is the name found under id 7, not the id itself.
        QTest::newRow("movie, all fields")
            << EntryKind::Movie
            << QByteArray(R"({"num":1,"stream_id":123,"name":"Film","category_id":"7","stream_icon":"http:\/\/i\/x.jpg","rating":"7.5","container_extension":"mkv"})")
            << "123"
            << "Film" << movie + "123.mkv"
            << "أفلام"
            << "http://i/x.jpg"
            << "7.5";
        QTest::newRow("movie without container_extension")
            << EntryKind::Movie << QByteArray(R"({"stream_id":5,"name":"A"})")
            << "5"
            << "A" << movie + "5.mp4" << general << ""
            << "";
        // An empty extension counts as absent; taken literally it would give an address ending in
        // "5." with nothing after the dot.
        QTest::newRow("movie with null or empty container_extension")
            << EntryKind::Movie << QByteArray(R"({"stream_id":5,"name":"A","container_extension":""})")
            << "5"
            << "A" << movie + "5.mp4" << general << ""
            << "";
        // The extension the panel names is passed over for live entries. The category id is a
        // number here and still finds the text key "1".
        QTest::newRow("live always plays .ts")
            << EntryKind::Live
            << QByteArray(R"({"stream_id":9,"name":"Ch","category_id":1,"container_extension":"m3u8"})")
            << "9"
            << "Ch" << live + "9.ts"
            << "News"
            << ""
            << "";
        // A series has no address of its own to play, so its url stays empty. The "series_" prefix
        // keeps its id apart from a movie or channel with the same number.
        QTest::newRow("series: id from series_id, cover, no url")
            << EntryKind::Series
            << QByteArray(R"({"series_id":55,"name":"Show","cover":"http:\/\/c\/1.png","category_id":"1","rating":8})")
            << "series_55"
            << "Show"
            << ""
            << "News"
            << "http://c/1.png"
            << "8";
        // A null id counts as absent, so the next key is tried. Ids need not be numbers.
        QTest::newRow("stream_id null falls back to series_id")
            << EntryKind::Series << QByteArray(R"({"stream_id":null,"series_id":"s-3","name":"S"})")
            << "series_s-3"
            << "S"
            << "" << general << ""
            << "";
        // The id is stored as given and encoded in the address alone; an encoded id in the entry
        // would no longer match the panel's.
        QTest::newRow("text id kept and encoded in the url")
            << EntryKind::Movie << QByteArray(R"({"stream_id":"a b","name":"X"})")
            << "a b"
            << "X" << movie + "a%20b.mp4" << general << ""
            << "";
        // A null or absent name does not cost the entry, unlike a name of an unusable kind such as
        // an object or true, for which listFaults_data() expects a skip.
        QTest::newRow("null name reads Unknown")
            << EntryKind::Live << QByteArray(R"({"stream_id":1,"name":null})")
            << "1"
            << "Unknown" << live + "1.ts" << general << ""
            << "";
        QTest::newRow("absent name reads Unknown")
            << EntryKind::Live << QByteArray(R"({"stream_id":1})")
            << "1"
            << "Unknown" << live + "1.ts" << general << ""
            << "";
        QTest::newRow("number name becomes its text")
            << EntryKind::Movie << QByteArray(R"({"stream_id":2,"name":1917})")
            << "2"
            << "1917" << movie + "2.mp4" << general << ""
            << "";
        QTest::newRow("escaped Arabic name and slashes")
            << EntryKind::Movie
            << QByteArray(R"({"stream_id":3,"name":"\u0641\u064a\u0644\u0645 | Film","stream_icon":"http:\/\/i\/a.jpg"})")
            << "3"
            << "فيلم | Film" << movie + "3.mp4" << general << "http://i/a.jpg"
            << "";
        QTest::newRow("every escape, a surrogate pair and raw UTF-8 in one name")
            << EntryKind::Movie
            << QByteArray("{\"stream_id\":3,\"name\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00"
                          " فيلم 🎬 long plain tail text\",\"stream_icon\":\"http:\\/\\/i\\/plain-ascii-path-0123456789.jpg\"}")
            << "3" << QString::fromUtf8("a\"b\\c/d\b\f\n\r\té😀 فيلم 🎬 long plain tail text") << movie + "3.mp4"
            << general << "http://i/plain-ascii-path-0123456789.jpg"
            << "";
        // A text with half a surrogate pair is unusable. For the icon that means trying the cover,
        // while in a name the same fault drops the entire entry.
        QTest::newRow("icon with a lone surrogate falls back to cover")
            << EntryKind::Series << QByteArray(R"({"series_id":3,"name":"N","stream_icon":"x\ud800","cover":"c\/1.png"})")
            << "series_3"
            << "N"
            << "" << general << "c/1.png"
            << "";
        // The digits of the source are kept: going through a floating-point number would turn 7.20
        // into 7.2, and 6.0 in the next row into 6.
        QTest::newRow("rating number kept as written")
            << EntryKind::Movie << QByteArray(R"({"stream_id":4,"name":"R","rating":7.20})")
            << "4"
            << "R" << movie + "4.mp4" << general << ""
            << "7.20";
        QTest::newRow("whole rating number keeps its decimal")
            << EntryKind::Movie << QByteArray(R"({"stream_id":4,"name":"R","rating":6.0})")
            << "4"
            << "R" << movie + "4.mp4" << general << ""
            << "6.0";
        QTest::newRow("rating text kept as given")
            << EntryKind::Movie << QByteArray(R"({"stream_id":4,"name":"R","rating":"7.20"})")
            << "4"
            << "R" << movie + "4.mp4" << general << ""
            << "7.20";
        QTest::newRow("rating null is empty")
            << EntryKind::Movie << QByteArray(R"({"stream_id":4,"name":"R","rating":null})")
            << "4"
            << "R" << movie + "4.mp4" << general << ""
            << "";
        // A rating that is an object is dropped without harm to the entry, and its inner 7 must
        // not leak out as the rating.
        QTest::newRow("rating of another kind is empty")
            << EntryKind::Movie << QByteArray(R"({"stream_id":4,"name":"R","rating":{"imdb":7}})")
            << "4"
            << "R" << movie + "4.mp4" << general << ""
            << "";
        QTest::newRow("null stream_icon falls back to cover")
            << EntryKind::Movie << QByteArray(R"({"stream_id":6,"name":"I","stream_icon":null,"cover":"c.jpg"})")
            << "6"
            << "I" << movie + "6.mp4" << general << "c.jpg"
            << "";
        // Numbers are accepted as text for names, ids and ratings but not for pictures, where 17
        // could be no address.
        QTest::newRow("icon of another kind is ignored")
            << EntryKind::Movie << QByteArray(R"({"stream_id":6,"name":"I","stream_icon":17})")
            << "6"
            << "I" << movie + "6.mp4" << general << ""
            << "";
        // The map's keys are text, so the number 7 has to be looked up as "7".
        QTest::newRow("numeric category id matches a text key")
            << EntryKind::Live << QByteArray(R"({"stream_id":7,"name":"C","category_id":7})")
            << "7"
            << "C" << live + "7.ts"
            << "أفلام"
            << ""
            << "";
        QTest::newRow("unknown category id goes to General")
            << EntryKind::Live << QByteArray(R"({"stream_id":7,"name":"C","category_id":"99"})")
            << "7"
            << "C" << live + "7.ts" << general << ""
            << "";
        QTest::newRow("null category id goes to General")
            << EntryKind::Live << QByteArray(R"({"stream_id":7,"name":"C","category_id":null})")
            << "7"
            << "C" << live + "7.ts" << general << ""
            << "";
        // The bytes EF BB BF are U+FEFF in UTF-8. Decoders often strip them at the start of a text
        // as a byte-order mark; here each text keeps them, and dropping marks is confined to the
        // start of the whole body.
        QTest::newRow("U+FEFF at the start of a name is text, raw or escaped")
            << EntryKind::Movie
            << QByteArray("{\"stream_id\":4,\"name\":\"\xEF\xBB\xBF\\ufeffA\",\"stream_icon\":\"\xEF\xBB\xBFi\"}")
            << "4" << QStringLiteral("\uFEFF\uFEFFA") << movie + "4.mp4" << general << QStringLiteral("\uFEFFi") << "";
        // Nested values have to be skipped with their brackets balanced, or the name after "epg"
        // would be missed.
        QTest::newRow("unrelated members of any kind are ignored")
            << EntryKind::Live
            << QByteArray(R"({"num":[1,2],"stream_id":8,"epg":{"a":[{}]},"name":"E","tv_archive":true,"added":null})")
            << "8"
            << "E" << live + "8.ts" << general << ""
            << "";
    }

    // Wraps the row's object in brackets to make a list of one, since the decoder takes whole
    // lists.
    void entryConversion()
    {
        QFETCH(EntryKind, kind);
        QFETCH(QByteArray, element);
        const StreamDecode out = decode('[' + element + ']', kind);
        // Comes before first(), which must not be called on an empty list.
        QCOMPARE(out.entries.size(), 1);
        QVERIFY(out.complete);
        const StreamModel &s = out.entries.first();
        QTEST(s.id, "id");
        QTEST(s.name, "name");
        QTEST(s.url, "url");
        QTEST(s.categoryName, "category");
        QTEST(s.iconUrl, "icon");
        QTEST(s.rating, "rating");
        QCOMPARE(s.streamType, kindName(kind));
        QCOMPARE(s.isSeries, kind == EntryKind::Series);
        // The viewer's own state is not read from the panel, so a fresh entry starts with no
        // favourite mark and both times at zero.
        QCOMPARE(s.isFavorite, false);
        QCOMPARE(s.lastPosition, 0);
        QCOMPARE(s.totalDuration, 0);
    }

    // The full-list download reads each kind's own keys only.
    void ownKindKeys_data()
    {
        QTest::addColumn<EntryKind>("kind");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("either"); // id|icon, or "-" for no entry
        QTest::addColumn<QString>("ownKind");
        // With both ids present, Either prefers stream_id and gives series_9, while OwnKind reads
        // series_id and gives series_55.
        QTest::newRow("series with both ids")
            << EntryKind::Series << QByteArray(R"({"stream_id":9,"series_id":55,"name":"S"})")
            << "series_9|"
            << "series_55|";
        // Either takes stream_icon before cover; for a series OwnKind knows cover alone, so the
        // next row, which has none, ends up without a picture.
        QTest::newRow("series picture from cover only")
            << EntryKind::Series << QByteArray(R"({"series_id":5,"name":"S","stream_icon":"i.png","cover":"c.png"})")
            << "series_5|i.png"
            << "series_5|c.png";
        QTest::newRow("series without cover has no picture")
            << EntryKind::Series << QByteArray(R"({"series_id":5,"name":"S","stream_icon":"i.png"})")
            << "series_5|i.png"
            << "series_5|";
        // Without its own kind's id there is no entry at all: OwnKind does not borrow the other
        // id, which could belong to something else.
        QTest::newRow("series without series_id")
            << EntryKind::Series << QByteArray(R"({"stream_id":5,"name":"S"})")
            << "series_5|"
            << "-";
        QTest::newRow("movie without stream_id")
            << EntryKind::Movie << QByteArray(R"({"stream_id":null,"series_id":7,"name":"M"})")
            << "7|"
            << "-";
        // The cover is also one of a movie's own keys, so both modes fall back to it. The
        // series_id of 8 is ignored in both.
        QTest::newRow("movie picture falls back to cover")
            << EntryKind::Movie << QByteArray(R"({"stream_id":7,"series_id":8,"name":"M","cover":"c.png"})")
            << "7|c.png"
            << "7|c.png";
    }

    void ownKindKeys()
    {
        QFETCH(EntryKind, kind);
        QFETCH(QByteArray, element);
        // Folds a decode into one text so that a dropped entry ("-") and an entry without a
        // picture ("7|") stay distinguishable.
        const auto read = [&](Keys keys) {
            const StreamDecode out = decode('[' + element + ']', kind, keys);
            return out.entries.isEmpty() ? QStringLiteral("-")
                                         : out.entries[0].id + '|' + out.entries[0].iconUrl;
        };
        QTEST(read(Keys::Either), "either");
        QTEST(read(Keys::OwnKind), "ownKind");
    }

    // Expected results of the three id functions. "series" and "episode" qualify an id with a
    // prefix, "bare" takes that prefix off again.
    void catalogueIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("bare");
        QTest::newRow("panel number") << "5"
                                      << "series_5"
                                      << "episode_5"
                                      << "5";
        QTest::newRow("text id") << "s-3"
                                 << "series_s-3"
                                 << "episode_s-3"
                                 << "s-3";
        // An id that already has either prefix is left alone by both functions, so a series id
        // passed as an episode id stays a series id.
        QTest::newRow("series id stays") << "series_5"
                                         << "series_5"
                                         << "series_5"
                                         << "5";
        QTest::newRow("episode id stays") << "episode_123"
                                          << "episode_123"
                                          << "episode_123"
                                          << "123";
        // Ids with the m3u_ or tmdb_ prefix do not come from the panel: they get no second prefix,
        // and the bare form keeps the one they have.
        QTest::newRow("playlist id untouched") << "m3u_ab12"
                                               << "m3u_ab12"
                                               << "m3u_ab12"
                                               << "m3u_ab12";
        QTest::newRow("TMDB id untouched") << "tmdb_603"
                                           << "tmdb_603"
                                           << "tmdb_603"
                                           << "tmdb_603";
        // An empty id must not become a bare "series_", which would look like a real id.
        QTest::newRow("empty stays empty") << ""
                                           << ""
                                           << ""
                                           << "";
        // The prefix counts at the start of the id alone, so this one is qualified like any other
        // and nothing is cut from its middle.
        QTest::newRow("prefix only in the middle") << "5_series_"
                                                   << "series_5_series_"
                                                   << "episode_5_series_"
                                                   << "5_series_";
    }

    void catalogueIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, bare);
        QTEST(qualifiedSeriesId(id), "series");
        QTEST(qualifiedEpisodeId(id), "episode");
        QCOMPARE(bareXtreamId(id), bare);
        // Qualifying twice is qualifying once, and the panel's number comes back out of it.
        QCOMPARE(qualifiedSeriesId(qualifiedSeriesId(id)), qualifiedSeriesId(id));
        // Holds for the foreign ids as well: qualifying leaves m3u_ab12 as it is, and so does the
        // way back.
        QCOMPARE(bareXtreamId(qualifiedSeriesId(bare)), bare);
        QCOMPARE(bareXtreamId(qualifiedEpisodeId(bare)), bare);
    }

    // Checks that the list decoder builds addresses with the same encoding as Account does, here
    // for & and / in the account and a slash at the end of the host.
    void playbackUrlsEncodeTheAccount()
    {
        const StreamDecode out = decodeStreams(R"([{"stream_id":1,"name":"x"}])", EntryKind::Live, {},
                                               Account("http://h/", "a&b", "p/q"));
        // value(0) gives a default entry if the list is empty, so a failed decode shows up as a
        // mismatch and not as an access out of range.
        QCOMPARE(out.entries.value(0).url, QString("http://h/live/a%26b/p%2Fq/1.ts"));
    }

    // Damaged lists with the ids that must survive. "elements" counts list members of any kind
    // that were reached, kept or not; "complete" says whether the list was read to its closing
    // bracket.
    void listFaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("elements");
        QTest::addColumn<bool>("complete");

        // Twelve elements, two kept, ten skipped. Non-objects count too, and an empty id is as
        // unusable as a missing or null one. The list itself is sound, hence complete.
        QTest::newRow("bad entries are skipped alone")
            << QByteArray(R"([{"stream_id":1,"name":"a"}, 5, "x", null, [1],
                 {"stream_id":2,"name":{"x":1}}, {"stream_id":3,"name":true},
                 {"name":"no id"}, {"stream_id":null,"series_id":null,"name":"x"},
                 {"stream_id":"","name":"empty id"}, {"stream_id":{"a":1},"name":"o"},
                 {"stream_id":4,"name":"d"}])")
            << QStringList{"1", "4"} << 12 << true;
        // The bad escape is inside a string whose end can still be found, so reading goes on at
        // the next element.
        QTest::newRow("a bad escape loses only its entry")
            << QByteArray(R"([{"stream_id":1,"name":"bad\q"},{"stream_id":2,"name":"b"}])")
            << QStringList{"2"} << 2 << true;
        // In turn: a high half alone, a low half alone, a high half followed by an ordinary
        // letter, and a proper pair. The last is U+10000 and the one to be kept.
        QTest::newRow("a name with a lone or unpaired surrogate loses only its entry")
            << QByteArray(R"([{"stream_id":1,"name":"x\ud800"},{"stream_id":2,"name":"\udc00"},
                 {"stream_id":3,"name":"\ud800\u0041"},{"stream_id":4,"name":"\ud800\udc00"}])")
            << QStringList{"4"} << 4 << true;
        QTest::newRow("invalid UTF-8 is replaced, not fatal")
            << QByteArray("[{\"stream_id\":1,\"name\":\"a\xff\xfe\"},{\"stream_id\":2,\"name\":\"b\"}]")
            << QStringList{"1", "2"} << 2 << true;
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[{\"stream_id\":1,\"name\":\"a\"}]") << QStringList{"1"} << 1 << true;
        // Some bodies carry the mark twice; stripping one would leave the other in front of the
        // bracket and the body would not be taken for a list.
        QTest::newRow("two byte-order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[{\"stream_id\":1,\"name\":\"a\"}]") << QStringList{"1"} << 1 << true;
        QTest::newRow("two byte-order marks and invalid UTF-8")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[{\"stream_id\":1,\"name\":\"a\xff\"}]") << QStringList{"1"} << 1 << true;
        // Three repairs at once: the control characters and the bad byte must be tolerated while
        // the cut is still noticed. The third entry, cut in a key, is not counted.
        QTest::newRow("raw control characters, invalid UTF-8 and a cut")
            << QByteArray("[{\"stream_id\":1,\"name\":\"a\x01\xff\"},{\"stream_id\":2,\"name\":\"b\tc\"},{\"stream_id\":3,\"na")
            << QStringList{"1", "2"} << 2 << false;
        QTest::newRow("cut off inside an entry keeps the entries before")
            << QByteArray(R"([{"stream_id":1,"name":"a"},{"stream_id":2,"name":"b"},{"stream_id":3,)") + "\"na"
            << QStringList{"1", "2"} << 2 << false;
        // Brackets and an escaped quote inside names must not be taken for structure. The second
        // object lacks its closing brace; the one inside its name must not stand in for it.
        QTest::newRow("cut off with brackets inside strings")
            << QByteArray("[{\"stream_id\":1,\"name\":\"a}]\\\"{\"},{\"stream_id\":2,\"name\":\"b ]}\"")
            << QStringList{"1"} << 1 << false;
        QTest::newRow("cut off after a comma")
            << QByteArray(R"([{"stream_id":1,"name":"a"},)") << QStringList{"1"} << 1 << false;
        // The comma missing between two members breaks the JSON itself, so no later element can be
        // relied on. The broken one counts, which makes two elements and one skipped, and the
        // third is never reached.
        QTest::newRow("a broken element ends the list and counts as skipped")
            << QByteArray(R"([{"stream_id":1,"name":"a"},{"stream_id":2 "name":"b"},{"stream_id":3}])")
            << QStringList{"1"} << 2 << false;
        QTest::newRow("an error object is no list") << QByteArray(R"({"user_info":{"auth":0}})")
                                                    << QStringList{} << 0 << false;
        QTest::newRow("html is no list") << QByteArray("<html>502</html>") << QStringList{} << 0 << false;
        QTest::newRow("empty body") << QByteArray() << QStringList{} << 0 << false;
        QTest::newRow("json null") << QByteArray("null") << QStringList{} << 0 << false;
        // A lone bracket is a cut list and the next but one row a truly empty list: both have no
        // entries, and `complete` is what tells them apart.
        QTest::newRow("only an opening bracket") << QByteArray("[") << QStringList{} << 0 << false;
        QTest::newRow("empty array") << QByteArray("[ ]") << QStringList{} << 0 << true;
    }

    void listFaults()
    {
        QFETCH(QByteArray, body);
        const StreamDecode out = decode(body);
        QTEST(idsOf(out.entries), "ids");
        QTEST(int(out.elements), "elements");
        QTEST(out.complete, "complete");
        // Each element is either an entry or skipped, so the three counts must always add up.
        QCOMPARE(out.skipped, out.elements - out.entries.size());
    }

    // A list decoded a window at a time and handed on in portions gives the entries, counts and
    // completeness of the whole decode, whatever the window and portion sizes: every fault of the
    // table above, and a longer list with escapes, controls and bad UTF-8 across windows.
    void portionsGiveTheWholeDecode_data()
    {
        // Takes over every row of the other table. Its columns come along, but of these the test
        // below fetches only the body.
        listFaults_data();
        QByteArray body = "[";
        // The different strides (97, 101, 103) spread the oddities so that they fall at changing
        // distances from the window edges. The nested "x" holds brackets inside a string, which a
        // window may split.
        for (int i = 0; i < 700; ++i) {
            QByteArray name = "n" + QByteArray::number(i);
            if (i % 97 == 5)
                name += "\\u0041\\\"q";
            if (i % 101 == 7)
                name += "\x01\t";
            if (i % 103 == 9)
                name += "\xff";
            body += QByteArray(i ? ",\n " : "") + "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"" + name
                    + "\",\"category_id\":\"" + QByteArray::number(i % 9) + "\",\"x\":[{\"y\":\"],}\"}]}";
            // Runs for i = 3, 53 and so on to 653, 14 times with two non-objects each: 728
            // elements for 700 entries.
            if (i % 50 == 3)
                body += ",7,null";
        }
        body += "]";
        // The empty id list and the -1 only fill columns that this test does not read.
        QTest::newRow("700 entries with escapes, controls, bad UTF-8 and non-objects")
            << body << QStringList{} << -1 << true;
    }

    void portionsGiveTheWholeDecode()
    {
        QFETCH(QByteArray, body);
        const StreamDecode whole = decode(body);
        const Account account(kHost, QStringLiteral("u"), QStringLiteral("p"));
        // The generated objects are at least 63 bytes long, so windows of 1 and 60 bytes cannot
        // hold even one of them and each must be pieced together across windows.
        for (const qsizetype window : {qsizetype(1), qsizetype(60), qsizetype(4096), qsizetype(0)}) {
            // With 700 entries a portion of 500 leaves a shorter last one of 200.
            for (const qsizetype portion : {qsizetype(1), qsizetype(7), qsizetype(500)}) {
                // The test's own row name covers the body alone, so each check carries the two
                // sizes in its message.
                const QByteArray row = QByteArray("window ") + QByteArray::number(window) + ", portion "
                                       + QByteArray::number(portion);
                // Stays -1 if the total is never announced, which the check on it further down
                // then catches.
                qsizetype total = -1;
                StreamList entries;
                QList<qsizetype> sizes;
                const PortionedDecode out = decodeStreamsInPortions(
                    body, EntryKind::Movie, sampleCategories(), account, Keys::Either, portion,
                    [&](qsizetype t) {
                        // Fails if a portion came before the total. Inside a lambda QVERIFY
                        // returns from the lambda alone; the failure is still recorded against the
                        // test.
                        QVERIFY(sizes.isEmpty());
                        total = t;
                    },
                    [&](StreamList p) {
                        // The size is noted per portion, since `entries` joins them and the
                        // boundaries would be lost.
                        sizes << p.size();
                        entries << p;
                        return true;
                    },
                    window);
                QVERIFY2(entries == whole.entries, row.constData());
                QVERIFY2(out.elements == whole.elements, row.constData());
                QVERIFY2(out.skipped == whole.skipped, row.constData());
                QVERIFY2(out.complete == whole.complete, row.constData());
                QVERIFY2(out.entries == whole.entries.size() && !out.stopped, row.constData());
                // Told before any portion; a whole list's count is its elements'.
                QVERIFY2(total >= 0 && (!whole.complete || total == whole.elements), row.constData());
                // Every portion but the last must be full. Writing the bound as i + 1 < size keeps
                // it right for no portions at all.
                for (qsizetype i = 0; i + 1 < sizes.size(); ++i)
                    QVERIFY2(sizes.at(i) == portion, row.constData());
            }
        }
    }

    // A body of the decode's own is given back as the decode moves on (here some 30 MB, many
    // steps of it): what it gives is still the whole decode's, in order.
    void aBodyGivenBackAsItIsDecodedGivesTheWholeDecode()
    {
        // The size is what matters: 30 << 20 is 31,457,280 bytes at roughly 120 per entry, so the
        // decode has far more than one step to make.
        QByteArray body = "[";
        for (int i = 0; body.size() < (30 << 20); ++i) {
            body += QByteArray(i ? "," : "") + "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"Film "
                    + QByteArray::number(i) + "\",\"stream_icon\":\"http://i.example/" + QByteArray::number(i)
                    + ".jpg\",\"category_id\":\"" + QByteArray::number(i % 9) + "\",\"rating\":\"7.5\"}";
        }
        body += "]";
        const StreamDecode whole = decode(body);
        // Guards the test itself: if the whole decode fell short, comparing against it would prove
        // little.
        QVERIFY(whole.complete && whole.entries.size() > 100000);
        ListRequest request;
        request.kind = EntryKind::Movie;
        request.categories = sampleCategories();
        request.account = Account(kHost, QStringLiteral("u"), QStringLiteral("p"));
        // Copies of a QByteArray share one block. detach() gives `own` a block of its own, so that
        // after the move the decode is its sole holder; sharing it with `body` would keep the
        // memory in use and leave the giving back untested.
        QByteArray own = body;
        own.detach();
        StreamList entries;
        const ListOutcome out = decodeList(std::move(own), QByteArray(), request, 300, {}, [&](StreamList p) {
            entries << p;
            return true;
        });
        QVERIFY(out.wholeList);
        QCOMPARE(out.total, whole.elements);
        QCOMPARE(entries.size(), whole.entries.size());
        QVERIFY(entries == whole.entries);
    }

    // A sink that has what it wants stops the decode: nothing more is decoded or handed on.
    void aSinkStopsTheDecode()
    {
        QByteArray body = "[";
        for (int i = 0; i < 1000; ++i)
            body += QByteArray(i ? "," : "") + "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"n\"}";
        body += "]";
        int portions = 0;
        // The empty braces leave out the callback for the total, which this test has no use for.
        // The small window of 200 bytes, some seven entries, keeps the decode from running far
        // ahead of the sink.
        const PortionedDecode out = decodeStreamsInPortions(
            body, EntryKind::Movie, {}, Account(kHost, "u", "p"), Keys::Either, 10, {},
            [&](const StreamList &) { return ++portions < 3; }, 200);
        QCOMPARE(portions, 3);
        QVERIFY(out.stopped);
        QVERIFY(!out.complete);
        // Three portions of ten: the one for which the sink returned false was still handed over
        // and counts.
        QCOMPARE(out.entries, qsizetype(30));
        // Fewer elements than the body holds shows that the rest was left undecoded, not merely
        // withheld. A stopped decode is therefore never reported as complete.
        QVERIFY(out.elements < 1000);
    }

    // Titles with raw control characters (forbidden by JSON, written by some panels) read as
    // those characters, and the list around them stays whole.
    void rawControlCharacters_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("name");
        // The literal is broken in two because b is a hex digit: written as one, "\x01b" would be
        // the single byte 0x1B.
        QTest::newRow("0x01") << QByteArray("a\x01"
                                            "b")
                              << QStringLiteral("a\u0001b");
        QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("a\tb");
        QTest::newRow("line feed and carriage return") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("0x1F at the end") << QByteArray("ab\x1f") << QStringLiteral("ab\u001f");
        // Mixes both ways of reading in one text: an escaped quote, a raw 0x02, an escaped A, then
        // the bytes D9 81, which are U+0641, and a raw 0x03 right before the closing quote.
        QTest::newRow("beside escapes and Arabic") << QByteArray("\\\"\x02\\u0041 \xD9\x81\x03")
                                                   << QStringLiteral("\"\u0002A \u0641\u0003");
    }

    void rawControlCharacters()
    {
        QFETCH(QByteArray, raw);
        QByteArray body = "[";
        // The odd title sits in the middle of 2000 entries, so a decoder that gives up or loses
        // its place there shows in the count.
        for (int i = 0; i < 2000; ++i) {
            body += QByteArray(i ? "," : "") + "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\""
                    + (i == 1000 ? raw : "n" + QByteArray::number(i)) + "\",\"category_id\":\"1\"}";
        }
        body += "]";
        const StreamDecode out = decode(body);
        QCOMPARE(out.entries.size(), 2000);
        QVERIFY(out.complete);
        QTEST(out.entries.at(1000).name, "name");
        // The neighbour and, below, the category that follows the title in the same object show
        // that reading went on at the right place.
        QCOMPARE(out.entries.at(1001).name, QStringLiteral("n1001"));
        QCOMPARE(out.entries.at(1000).categoryName, QStringLiteral("News"));
    }

    void deepNestingIsSurvived()
    {
        // 5000 nested arrays in a member nobody reads: skipping them one call per level could use
        // up the stack, and a parser may refuse such depth.
        const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
        const StreamDecode out =
            decode(R"([{"stream_id":1,"name":"a"},{"stream_id":2,"name":"b","x":)" + deep + "}]");
        // Whether the second entry survives is left open; the first, read before the nesting, must
        // be there.
        QVERIFY(out.entries.size() <= 2);
        QCOMPARE(out.entries.value(0).id, QString("1"));
    }

    // The texts of a list share a few large blocks: each must still read as its own terminated
    // string, survive the list, and change without touching its neighbours.
    void textsAreIndependentOfEachOther()
    {
        QByteArray body = "[";
        // The escaped é makes the decoded name differ from its source bytes, so it cannot simply
        // be copied over unread.
        for (int i = 0; i < 3000; ++i)
            body += QByteArray(i ? "," : "") + "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"N\\u00e9 "
                    + QByteArray::number(i) + "\",\"stream_icon\":\"i/" + QByteArray::number(i)
                    + ".png\",\"rating\":\"5\"}";
        body += "]";
        StreamList list = decode(body).entries;
        QCOMPARE(list.size(), 3000);
        // The copy keeps its texts while the list is cleared, so a block must live as long as any
        // text that uses it.
        StreamModel first = list.first();
        list.clear();
        // Appending needs more room than the text has and must move it elsewhere. Writing one
        // character in place, on the next line, must first detach it; otherwise the write would
        // show in shared data.
        first.name.append(QStringLiteral(" and more text than the block had room for"));
        first.iconUrl[0] = QChar('I');
        QCOMPARE(first.name, QStringLiteral("Né 0 and more text than the block had room for"));
        QCOMPARE(first.iconUrl, QStringLiteral("I/0.png"));
        QCOMPARE(first.url, kHost + "/movie/u/p/0.mp4");

        const StreamList again = decode(body).entries;
        for (qsizetype i : {qsizetype(0), qsizetype(1), qsizetype(1500), qsizetype(2999)}) {
            const StreamModel &s = again.at(i);
            // fromUtf16 without a length reads up to the terminating zero. A text without its own
            // terminator would run on into its neighbour in the block and compare unequal.
            for (const QString &text : {s.id, s.name, s.url, s.iconUrl, s.rating})
                QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(text.utf16())), text);
            QCOMPARE(s.id, QString::number(i));
            QCOMPARE(s.name, QStringLiteral("Né %1").arg(i));
        }
    }

    // A "" from the server is empty text, never a null string (a null would be bound as SQL NULL).
    void emptyTextIsNotNull()
    {
        const StreamDecode out = decode(R"([{"stream_id":1,"name":"","stream_icon":""}])");
        QCOMPARE(out.entries.size(), 1);
        QVERIFY(out.entries.first().name.isEmpty());
        // A null QString is empty as well, so isEmpty() alone could not tell the two apart.
        QVERIFY(!out.entries.first().name.isNull());
        QVERIFY(!out.entries.first().iconUrl.isNull());
    }

    // Expected id and name pairs in order. Ids follow the rules of stream ids: text or number,
    // while null, absent or any other kind drops the element.
    void categories_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Pairs>("pairs");

        // The ids run 3, 1, so a map that sorted its keys would fail here.
        QTest::newRow("server order kept")
            << QByteArray(R"([{"category_id":"3","category_name":"C","parent_id":0},{"category_id":"1","category_name":"A"}])")
            << Pairs{{"3", "C"}, {"1", "A"}};
        QTest::newRow("numeric ids become text")
            << QByteArray(R"([{"category_id":12,"category_name":"N"}])") << Pairs{{"12", "N"}};
        QTest::newRow("null or missing name reads Unknown")
            << QByteArray(R"([{"category_id":"1","category_name":null},{"category_id":"2"}])")
            << Pairs{{"1", "Unknown"}, {"2", "Unknown"}};
        QTest::newRow("number name becomes its text")
            << QByteArray(R"([{"category_id":"1","category_name":2024}])") << Pairs{{"1", "2024"}};
        // The place of id 1 is set by its first appearance and its name by the last, giving A2
        // before B.
        QTest::newRow("repeated id keeps its place, takes the later name")
            << QByteArray(R"([{"category_id":"1","category_name":"A"},{"category_id":"2","category_name":"B"},{"category_id":"1","category_name":"A2"}])")
            << Pairs{{"1", "A2"}, {"2", "B"}};
        QTest::newRow("elements without a usable id are skipped")
            << QByteArray(R"([5,{"category_name":"x"},{"category_id":null,"category_name":"n"},{"category_id":{"a":1}},{"category_id":"9","category_name":"ok"}])")
            << Pairs{{"9", "ok"}};
        // There is no completeness flag to compare here: a cut list simply yields the pairs that
        // were whole.
        QTest::newRow("cut off keeps the pairs read so far")
            << QByteArray(R"([{"category_id":"1","category_name":"A"},{"category_id":"2",)") + "\"category_na"
            << Pairs{{"1", "A"}};
        QTest::newRow("U+FEFF at the start of a name is text, raw or escaped")
            << QByteArray("[{\"category_id\":\"1\",\"category_name\":\"\xEF\xBB\xBFN\"},"
                          "{\"category_id\":\"2\",\"category_name\":\"\\ufeffN\"}]")
            << Pairs{{"1", QStringLiteral("\uFEFFN")}, {"2", QStringLiteral("\uFEFFN")}};
        QTest::newRow("raw control character in a name")
            << QByteArray("[{\"category_id\":\"1\",\"category_name\":\"A\tB\"},{\"category_id\":\"2\",\"category_name\":\"C\"}]")
            << Pairs{{"1", "A\tB"}, {"2", "C"}};
        QTest::newRow("an object is no list") << QByteArray(R"({"category_id":"1"})") << Pairs{};
        QTest::newRow("not JSON") << QByteArray("Access denied") << Pairs{};
    }

    void categories()
    {
        QFETCH(QByteArray, body);
        QTEST(decodeCategories(body).pairs(), "pairs");
    }

    void categoryMapLookup()
    {
        const CategoryMap map = sampleCategories();
        // An unknown id gives no value, not an empty name, so the caller can tell it from a
        // category with an empty name and choose the fallback.
        QCOMPARE(map.name("7"), std::optional<QString>("أفلام"));
        QCOMPARE(map.name("8"), std::nullopt);
        QCOMPARE(map.names(), QStringList({"News", "أفلام"}));
        QCOMPARE(map.ids(), QStringList({"1", "7"}));
    }

    // Whole objects are all or nothing: a cut one gives no value, whereas a cut list keeps its
    // entries. The tolerance for marks, bad UTF-8 and raw control characters is the same as for
    // lists.
    void objects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");
        QTest::newRow("object") << QByteArray(R"({"user_info":{"auth":1}})") << true;
        // An empty object is still an object and must count as present.
        QTest::newRow("object after a byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << true;
        QTest::newRow("object with bad UTF-8") << QByteArray("{\"a\":\"\xff\"}") << true;
        QTest::newRow("object after three byte-order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF{}") << true;
        QTest::newRow("raw control characters in a text")
            << QByteArray("{\"info\":{\"plot\":\"line\none\ttab\x01\"}}") << true;
        // Sound JSON, but with an array at the top, so there is no object to return.
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("cut off") << QByteArray(R"({"user_info":{)") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void objects()
    {
        QFETCH(QByteArray, body);
        QTEST(decodeObject(body).has_value(), "present");
    }

    void backgroundDecodeDeliversRecords()
    {
        // The decode runs apart from the test, so nothing may be read from the future until it has
        // finished.
        QFuture<StreamDecode> future = decodeStreamsInBackground(
            R"([{"stream_id":1,"name":"a"},{"stream_id":2,"name":"b"}])", EntryKind::Live,
            sampleCategories(), Account(kHost, "u", "p"));
        // A bounded wait: a decode that never ends fails here, not at the run's time-out.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60'000);
        // result() blocks until there is a result, which is why the bounded wait stands before it.
        QCOMPARE(idsOf(future.result().entries), QStringList({"1", "2"}));
    }
};

// The guiless main supplies a QCoreApplication, so the tests need no display. The .moc file has to
// be included after the class because a Q_OBJECT class defined in a .cpp gets its generated code
// that way.
QTEST_GUILESS_MAIN(TestXtreamDecode)
#include "test_xtream_decode.moc"
