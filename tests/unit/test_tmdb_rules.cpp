/*
 * Tests for the rules that prepare requests to TMDB and read its answers, run on the static
 * helpers of TmdbService without a network. Titles are cleaned for searching and a start date is
 * computed; JSON answers are then turned into details, list items or a search hit. Much of the
 * table data is about malformed input: an optional result separates an answer that cannot be used
 * from one that is merely incomplete. The last test reads TmdbDetails through its meta-object, the
 * way QML does.
 */
#include "tmdb_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The picture addresses expected in the tables are this base followed by /t/p/w500 and the path
// from the answer.
const QString imageBase = QStringLiteral("https://img.example");

// The official flag is a QJsonValue and not a bool, so that a row can also pass the text "true".
QJsonObject yt(const QString &key, const QString &type, const QJsonValue &official = false)
{
    return QJsonObject{{"site", "YouTube"}, {"type", type}, {"key", key}, {"official", official}};
}

// Names are numbered from A0 to A(n-1), which lets a test see which entries were kept and in what
// order.
QJsonArray castOf(int n)
{
    QJsonArray cast;
    for (int i = 0; i < n; ++i)
        cast.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)}, {"character", "C"}});
    return cast;
}

QByteArray body(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

class TestTmdbRules : public QObject {
    Q_OBJECT

private slots:
    // Each row holds a raw title and what is left to search for. An empty result is a valid
    // outcome, for a title made up of nothing but tags and a year.
    void cleanTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        // The bracketed parts lose their brackets, then the year and the tags EN and FHD go, and
        // the hyphen turns into a space and not into nothing, or the words would run together.
        QTest::newRow("brackets, year, tags, hyphen") << "Spider-Man (2002) [EN] FHD"
                                                      << "Spider Man";
        QTest::newRow("only tags and a year") << "4K 2019"
                                              << "";
        QTest::newRow("tags in any case") << "hd sd Uhd en Ar us"
                                          << "";
        // A film whose whole title is a year is cleaned to nothing as well.
        QTest::newRow("a bare year is removed") << "2012"
                                                << "";
        // Just outside the range on both sides: 1899 and 2100 are treated as ordinary words.
        QTest::newRow("years outside 1900-2099 stay") << "Space 1899 2100"
                                                      << "Space 1899 2100";
        // The year touches a letter, so there is no word boundary before it and it stays.
        QTest::newRow("year inside a word stays") << "Area2019"
                                                  << "Area2019";
        QTest::newRow("tags only as whole words") << "Star Wars US"
                                                  << "Star Wars";
        QTest::newRow("OSN plus and movies") << "OSN+ Movies: Dune"
                                             << "Dune";
        QTest::newRow("movie singular") << "MOVIE Heat"
                                        << "Heat";
        // The single 2 is no year, so a sequel keeps its number.
        QTest::newRow("arabic letters kept") << "الفيل الأزرق 2 (2019)"
                                             << "الفيل الأزرق 2";
        // No space separates HD from the Arabic letter before it, and the tag is still removed.
        // Arabic letters therefore do not count as word characters when tags are matched, unlike
        // the Latin letters in Area2019.
        QTest::newRow("arabic next to a tag") << "الجزيرةHD"
                                              << "الجزيرة";
        QTest::newRow("arabic with prefix tag") << "AR: مسلسل الهيبة HD"
                                                << "مسلسل الهيبة";
        QTest::newRow("underscore is a word character") << "Top_Gun"
                                                        << "Top_Gun";
        // The accented letter is replaced by a space, which splits the word in two.
        QTest::newRow("latin accents are dropped") << "Amélie"
                                                   << "Am lie";
        // With no closing bracket only the bracket itself goes and the text after it stays.
        QTest::newRow("unclosed bracket") << "Film (unclosed"
                                          << "Film unclosed";
        QTest::newRow("white space collapsed") << "  Se7en \t (1995)\n"
                                               << "Se7en";
        // Each sign leaves a gap, and the gaps are then reduced to single spaces.
        QTest::newRow("punctuation") << "Tom & Jerry #1!"
                                     << "Tom Jerry 1";
    }
    void cleanTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        QCOMPARE(TmdbService::_cleanTitleForSearch(title), cleaned);
    }

    // The distance is 3 times 365, or 1095 days, and not three calendar years. A leap day in
    // between moves the date: 2025-03-01 gives 2022-03-02, because 29 February 2024 lies in the
    // span.
    void yearsAgo_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spring 2025") << QDateTime(QDate(2025, 3, 1), QTime(12, 0)) << "2022-03-02";
        // Counting days avoids the question of what 29 February is in a year without one: the
        // result is 2021-03-01.
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(0, 5)) << "2021-03-01";
        QTest::newRow("new year") << QDateTime(QDate(2023, 1, 1), QTime(23, 59)) << "2020-01-02";
        // No leap day lies between these dates, so day and month stay the same; month and day keep
        // two digits.
        QTest::newRow("zero padded") << QDateTime(QDate(2000, 1, 5), QTime(8, 0)) << "1997-01-05";
    }
    void yearsAgo()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(TmdbService::_yearsAgo(now), expected);
    }

    // The choice falls through four rules: an official trailer, a trailer, a teaser, then a
    // YouTube video with a key. Position in the list matters only within one rule.
    void trailer_data()
    {
        QTest::addColumn<QJsonArray>("videos");
        QTest::addColumn<QVariant>("key"); // invalid: no trailer
        // This entry is the first match of both trailer rules in the keyless row below. Neither
        // rule looks further once it has matched, so the usable trailer t2 behind it is never
        // reached and the teaser s1 is chosen.
        const QJsonObject noKey{{"site", "YouTube"}, {"type", "Trailer"}, {"official", true}};
        QTest::newRow("official trailer anywhere wins")
            << QJsonArray{yt("t1", "Teaser"), yt("t2", "Trailer"), yt("t3", "Trailer", true)} << QVariant("t3");
        QTest::newRow("trailer beats an earlier teaser")
            << QJsonArray{yt("t1", "Teaser"), yt("t2", "Trailer")} << QVariant("t2");
        QTest::newRow("teaser beats other youtube videos")
            << QJsonArray{yt("c1", "Clip"), yt("t1", "Teaser")} << QVariant("t1");
        // Neither entry is a trailer or teaser, so the last rule takes the first in list order.
        QTest::newRow("any youtube video with a key")
            << QJsonArray{yt("c1", "Featurette"), yt("c2", "Clip")} << QVariant("c1");
        QTest::newRow("other sites never")
            << QJsonArray{QJsonObject{{"site", "Vimeo"}, {"type", "Trailer"}, {"key", "v"}, {"official", true}}}
            << QVariant();
        // The site name is compared with its exact case.
        QTest::newRow("lower-case site") << QJsonArray{QJsonObject{{"site", "youtube"}, {"type", "Trailer"}, {"key", "k"}}}
                                         << QVariant();
        QTest::newRow("empty list") << QJsonArray{} << QVariant();
        // The first match of a rule decides it; a keyless one hands over to the next rule.
        QTest::newRow("keyless match passes to the next rule")
            << QJsonArray{noKey, yt("t2", "Trailer"), yt("s1", "Teaser")} << QVariant("s1");
        // The text "true" does not make entry a official. Were it accepted, a would win as the
        // first official trailer; as it is, b does.
        QTest::newRow("official must be true")
            << QJsonArray{yt("a", "Trailer", "true"), yt("b", "Trailer", true)} << QVariant("b");
        // Entries of other JSON kinds are passed over without making the whole list unusable.
        QTest::newRow("elements that are not maps are skipped")
            << QJsonArray{"x", 5, QJsonValue(), QJsonArray{}, yt("k", "Teaser")} << QVariant("k");
        // A numeric key is turned into text, so it does not count as missing.
        QTest::newRow("numeric key as text") << QJsonArray{QJsonObject{{"site", "YouTube"}, {"type", "Trailer"}, {"key", 12345}}}
                                             << QVariant("12345");
        // Unlike the earlier rules, the last one looks for a key itself: it passes over the first
        // YouTube entry, whose key is empty, and takes z.
        QTest::newRow("empty key is no key")
            << QJsonArray{yt("", "Trailer", true), yt("z", "Clip")} << QVariant("z");
    }
    void trailer()
    {
        QFETCH(QJsonArray, videos);
        QFETCH(QVariant, key);
        const std::optional<QString> chosen = TmdbService::_chooseTrailer(videos);
        // The presence of a result is compared first, so an unexpected trailer fails here even
        // though the table has no key to compare it with.
        QCOMPARE(chosen.has_value(), key.isValid());
        if (chosen)
            QCOMPARE(*chosen, key.toString());
    }

    // The usable column tells whether an answer is parsed at all. Missing fields are fine and give
    // empty text, 0.0 or an invalid runtime, but a field of the wrong JSON kind rejects the whole
    // answer.
    void details_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("overview");
        QTest::addColumn<double>("vote");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QVariant>("runtime");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<QStringList>("castNames");

        const QStringList none;
        QTest::newRow("empty movie") << "movie" << QJsonObject{} << true << "" << 0.0 << "" << QVariant() << none << none;
        // An explicit null is the same as an absent field and not a wrong kind.
        QTest::newRow("nulls are missing")
            << "movie" << QJsonObject{{"overview", QJsonValue()}, {"runtime", QJsonValue()}, {"genres", QJsonValue()}}
            << true << "" << 0.0 << "" << QVariant() << none << none;
        QTest::newRow("movie fields")
            << "movie"
            << QJsonObject{{"overview", "Plot"}, {"vote_average", 7.8}, {"release_date", "2021-05-04"}, {"runtime", 128}}
            << true << "Plot" << 7.8 << "2021-05-04" << QVariant(128) << none << none;
        // The kind decides where the runtime is read: "movie" uses runtime and "tv" uses
        // episode_run_time. Each ignores the other's field.
        QTest::newRow("movie reads no episode times")
            << "movie" << QJsonObject{{"episode_run_time", QJsonArray{45}}} << true << "" << 0.0 << "" << QVariant() << none << none;
        // Of several episode times the first is taken, here 45.
        QTest::newRow("series first episode time")
            << "tv" << QJsonObject{{"first_air_date", "2019-09-01"}, {"episode_run_time", QJsonArray{45, 50}}}
            << true << "" << 0.0 << "2019-09-01" << QVariant(45) << none << none;
        QTest::newRow("series reads no runtime")
            << "tv" << QJsonObject{{"runtime", 100}} << true << "" << 0.0 << "" << QVariant() << none << none;
        QTest::newRow("series empty episode times")
            << "tv" << QJsonObject{{"episode_run_time", QJsonArray{}}} << true << "" << 0.0 << "" << QVariant() << none << none;
        // The date does not depend on the kind: release_date wins when both fields are present,
        // even for a series.
        QTest::newRow("release date before first air date")
            << "tv" << QJsonObject{{"release_date", "2001-01-01"}, {"first_air_date", "2002-02-02"}}
            << true << "" << 0.0 << "2001-01-01" << QVariant() << none << none;
        QTest::newRow("genre names, blanks and non-maps dropped")
            << "movie"
            << QJsonObject{{"genres", QJsonArray{QJsonObject{{"name", "Drama"}}, "x", QJsonObject{{"name", ""}},
                                                 QJsonObject{}, 7, QJsonObject{{"name", "War"}}}}}
            << true << "" << 0.0 << "" << QVariant() << QStringList{"Drama", "War"} << none;
        // Fourteen entries, two more than are read, with a text at index 2. The limit counts raw
        // entries before the bad one is dropped, so eleven names come out, A0 to A11 without A2,
        // and A12 does not move up to fill the gap.
        QJsonArray cast = castOf(14);
        cast[2] = "not a member";
        QStringList firstTwelve;
        for (int i = 0; i < 12; ++i) {
            if (i != 2)
                firstTwelve << QStringLiteral("A%1").arg(i);
        }
        QTest::newRow("first twelve cast entries, non-maps dropped")
            << "movie" << QJsonObject{{"credits", QJsonObject{{"cast", cast}}}} << true << "" << 0.0 << ""
            << QVariant() << none << firstTwelve;

        // A field of an unexpected kind makes the answer unusable.
        const QList<QPair<const char *, QJsonObject>> hostile{
            {"overview a number", {{"overview", 5}}},
            {"vote as text", {{"vote_average", "7.5"}}},
            {"runtime as text", {{"runtime", "128"}}},
            {"runtime with a fraction", {{"runtime", 90.5}}},
            {"genres a map", {{"genres", QJsonObject{}}}},
            {"genre name a number", {{"genres", QJsonArray{QJsonObject{{"name", 3}}}}}},
            {"credits a list", {{"credits", QJsonArray{}}}},
            {"cast a text", {{"credits", QJsonObject{{"cast", "x"}}}}},
            {"cast name a map", {{"credits", QJsonObject{{"cast", QJsonArray{QJsonObject{{"name", QJsonObject{}}}}}}}}},
        };
        // The values after false only fill the remaining columns. The details slot returns before
        // it fetches them.
        for (const auto &[name, answer] : hostile)
            QTest::newRow(name) << "movie" << answer << false << "" << 0.0 << "" << QVariant() << none << none;
        // The first episode time has to be a number; the text "45" is not converted, just as
        // runtime "128" is refused for a movie.
        QTest::newRow("episode time a text")
            << "tv" << QJsonObject{{"episode_run_time", QJsonArray{"45"}}} << false << "" << 0.0 << "" << QVariant() << none << none;
    }
    void details()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, usable);
        // The third argument is left empty for this whole table, and the closing check expects no
        // trailerKey in return.
        const std::optional<TmdbDetails> d = TmdbService::_parseDetails(answer, kind, {}, imageBase);
        QCOMPARE(d.has_value(), usable);
        // An unusable answer holds no details to read, and dereferencing an empty optional is
        // undefined.
        if (!d)
            return;
        QFETCH(QString, overview);
        QFETCH(double, vote);
        QFETCH(QString, date);
        QFETCH(QVariant, runtime);
        QFETCH(QStringList, genres);
        QFETCH(QStringList, castNames);
        QCOMPARE(d->overview, overview);
        QCOMPARE(d->voteAverage, vote);
        QCOMPARE(d->releaseDate, date);
        // runtimeValue turns a missing runtime into an invalid QVariant, so absence is compared
        // along with the number and cannot be mistaken for 0.
        QCOMPARE(d->runtimeValue(), runtime);
        QCOMPARE(d->genres, genres);
        QStringList names;
        for (const TmdbCastMember &m : d->cast)
            names << m.name;
        QCOMPARE(names, castNames);
        QVERIFY(!d->trailerKey);
    }

    // One cast entry per row, mainly to check how the picture address is put together from the
    // base and profile_path.
    void castMember_data()
    {
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("profileUrl");
        QTest::newRow("full") << QJsonObject{{"name", "N"}, {"character", "C"}, {"profile_path", "/p.jpg"}} << imageBase
                              << "N"
                              << "C"
                              << "https://img.example/t/p/w500/p.jpg";
        // An empty map still counts as a member with empty fields, unlike an entry that is not a
        // map. Without a path the address stays empty and does not become a bare base.
        QTest::newRow("empty map") << QJsonObject{} << imageBase << ""
                                   << ""
                                   << "";
        // This base already ends in /t/p/, and the folder must not appear twice in the result.
        QTest::newRow("base naming the size folder")
            << QJsonObject{{"profile_path", "/p.jpg"}} << "https://img.example/t/p/"
            << ""
            << ""
            << "https://img.example/t/p/w500/p.jpg";
        // Space, # and ? are encoded as %20, %23 and %3F. Left raw, the # and ? would end the path
        // and cut off the file name.
        QTest::newRow("path characters encoded")
            << QJsonObject{{"profile_path", "/a b#?.jpg"}} << imageBase << ""
            << ""
            << "https://img.example/t/p/w500/a%20b%23%3F.jpg";
    }
    void castMember()
    {
        QFETCH(QJsonObject, member);
        QFETCH(QString, base);
        // The member is wrapped in a complete answer, so it goes through the same parsing as real
        // cast lists.
        const QJsonObject answer{{"credits", QJsonObject{{"cast", QJsonArray{member}}}}};
        const std::optional<TmdbDetails> d = TmdbService::_parseDetails(answer, "movie", {}, base);
        QVERIFY(d);
        // The size is checked before first() is used, since first() on an empty list is not
        // allowed.
        QCOMPARE(d->cast.size(), 1);
        // QTEST compares the value with the named column of the current row.
        QTEST(d->cast.first().name, "name");
        QTEST(d->cast.first().character, "character");
        QTEST(d->cast.first().profileUrl, "profileUrl");
    }

    // List items are read leniently: a field of the wrong kind counts as missing and the item is
    // still built, where the details would be rejected.
    void item_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iconUrl");
        QTest::addColumn<QString>("rating");
        // The title wins over the name when both are present, and the id gets the prefix tmdb_.
        QTest::newRow("movie") << QJsonObject{{"id", 550}, {"title", "Fight Club"}, {"name", "x"}, {"poster_path", "/f.jpg"}, {"vote_average", 8.4}}
                               << "movie"
                               << "tmdb_550"
                               << "Fight Club"
                               << "https://img.example/t/p/w500/f.jpg"
                               << "8.4";
        // Without a title the name is used, and 7.25 keeps both decimals.
        QTest::newRow("series with only a name") << QJsonObject{{"id", 1399}, {"name", "Thrones"}, {"vote_average", 7.25}}
                                                 << "series"
                                                 << "tmdb_1399"
                                                 << "Thrones"
                                                 << ""
                                                 << "7.25";
        QTest::newRow("neither title nor name") << QJsonObject{{"id", 1}} << "movie"
                                                << "tmdb_1"
                                                << "Unknown"
                                                << ""
                                                << "0.0";
        // A whole score is written as "7" without decimals, whereas a missing one reads "0.0".
        QTest::newRow("whole score as its number") << QJsonObject{{"id", 2}, {"title", "T"}, {"vote_average", 7}}
                                                   << "movie"
                                                   << "tmdb_2"
                                                   << "T"
                                                   << ""
                                                   << "7";
        QTest::newRow("null poster and score") << QJsonObject{{"id", 3}, {"title", "T"}, {"poster_path", QJsonValue()}, {"vote_average", QJsonValue()}}
                                               << "movie"
                                               << "tmdb_3"
                                               << "T"
                                               << ""
                                               << "0.0";
        // The id is the exception among the wrong kinds: the text "77" is accepted and gives
        // tmdb_77, while title, poster and score fall back to their defaults.
        QTest::newRow("wrong kinds read as missing") << QJsonObject{{"id", "77"}, {"title", 5}, {"poster_path", 9}, {"vote_average", "9"}}
                                                     << "series"
                                                     << "tmdb_77"
                                                     << "Unknown"
                                                     << ""
                                                     << "0.0";
    }
    void item()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QString, type);
        const StreamModel item = TmdbService::_toItem(result, type, imageBase);
        QTEST(item.id, "id");
        QTEST(item.name, "name");
        QTEST(item.iconUrl, "iconUrl");
        QTEST(item.rating, "rating");
        QCOMPARE(item.streamType, type);
        // The flag has to agree with the type text: it is set for "series" and clear for "movie".
        QCOMPARE(item.isSeries, type == "series");
        QCOMPARE(item.categoryName, QString("TMDB"));
        // The result describes a title and not something playable yet, so the address is empty and
        // both times are 0.
        QVERIFY(item.url.isEmpty());
        QVERIFY(!item.isFavorite);
        QCOMPARE(item.lastPosition, 0);
        QCOMPARE(item.totalDuration, 0);
    }

    // A count of 0 and a count of -1 differ: the first is a valid answer with nothing in it, the
    // second a body that cannot be read as a list.
    void list_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count"); // -1: unusable
        QTest::newRow("results in order") << body({{"results", QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}}}}) << 2;
        // A missing results key gives an empty list, but results of another kind, as in the map
        // row below, makes the body unusable.
        QTest::newRow("no results") << body({{"page", 1}}) << 0;
        QTest::newRow("non-map entries skipped") << body({{"results", QJsonArray{1, "x", QJsonObject{{"id", 2}}}}}) << 1;
        QTest::newRow("results a map") << body({{"results", QJsonObject{}}}) << -1;
        QTest::newRow("body a list") << QByteArray("[1,2]") << -1;
        QTest::newRow("not json") << QByteArray("<html>") << -1;
        QTest::newRow("empty body") << QByteArray() << -1;
    }
    void list()
    {
        // This local variable hides the helper function of the same name within the slot.
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        const std::optional<StreamList> items = TmdbService::_parseList(body, "movie", imageBase);
        QCOMPARE(items ? int(items->size()) : -1, count);
    }

    // There are three outcomes: an unusable answer, a usable one whose best hit has no id, and a
    // usable one with an id. An invalid id variant with usable set to true stands for the middle
    // case.
    void search_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QVariant>("id");
        // An undefined id is left out of the object altogether, to build a hit without that key.
        auto r = [](const QJsonValue &id, const QJsonValue &popularity) {
            QJsonObject o{{"popularity", popularity}};
            if (!id.isUndefined())
                o.insert("id", id);
            return o;
        };
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("most popular") << body({{"results", QJsonArray{r(1, 5), r(2, 50.5), r(3, 20)}}}) << true << QVariant(qint64(2));
        // The first hit counts as 0, so even 0.1 beats it.
        QTest::newRow("missing popularity counts as zero")
            << body({{"results", QJsonArray{QJsonObject{{"id", 1}}, r(2, 0.1)}}}) << true << QVariant(qint64(2));
        // Both have popularity 3, so the earlier hit, 7, is kept.
        QTest::newRow("ties keep their order") << body({{"results", QJsonArray{r(7, 3), r(8, 3)}}}) << true << QVariant(qint64(7));
        // The best hit is chosen before its id is looked at, so the search does not fall back to
        // the less popular hit 2.
        QTest::newRow("best has no id") << body({{"results", QJsonArray{r(absent, 9), r(2, 1)}}}) << true << QVariant();
        // A text id makes the search unusable, although _toItem accepts one.
        QTest::newRow("id as text") << body({{"results", QJsonArray{r("12", 9)}}}) << false << QVariant();
        // No hits at all is unusable here, whereas _parseList returns an empty list for the same
        // body.
        QTest::newRow("empty results") << body({{"results", QJsonArray{}}}) << false << QVariant();
        QTest::newRow("only non-map results") << body({{"results", QJsonArray{1, "x"}}}) << false << QVariant();
        QTest::newRow("no results key") << body({{"total_results", 0}}) << false << QVariant();
        QTest::newRow("body a list") << QByteArray("[]") << false << QVariant();
    }
    void search()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, usable);
        QFETCH(QVariant, id);
        const auto found = TmdbService::_parseSearch(body);
        QCOMPARE(found.has_value(), usable);
        if (found) {
            // The result is an optional inside an optional: the outer one says whether the answer
            // was usable, the inner one whether the hit had an id. Each level has to be checked
            // before it is dereferenced.
            QCOMPARE(found->has_value(), id.isValid());
            if (*found)
                QCOMPARE(**found, id.toLongLong());
        }
    }

    // Reads the properties by name through the meta-object, as QML would. A renamed or missing
    // property gives index -1 and an invalid value, so the comparison fails even though the C++
    // code still compiles.
    void readableFromQml()
    {
        TmdbDetails d;
        d.runtime = 95;
        d.trailerKey = QStringLiteral("abc");
        d.cast = {TmdbCastMember{"N", "C", ""}};
        const QMetaObject &mo = TmdbDetails::staticMetaObject;
        QCOMPARE(mo.property(mo.indexOfProperty("runtime")).readOnGadget(&d), QVariant(95));
        QCOMPARE(mo.property(mo.indexOfProperty("trailerKey")).readOnGadget(&d), QVariant("abc"));
        // The cast has to arrive as a list of variants, each holding a TmdbCastMember, and not as
        // one opaque value.
        const QVariantList cast = mo.property(mo.indexOfProperty("cast")).readOnGadget(&d).toList();
        QCOMPARE(cast.size(), 1);
        QCOMPARE(cast.first().value<TmdbCastMember>().name, QString("N"));
        // Values that were never set come out as invalid variants, which QML sees as undefined and
        // not as 0 or an empty text.
        QVERIFY(!TmdbDetails().runtimeValue().isValid());
        QVERIFY(!TmdbDetails().trailerKeyValue().isValid());
    }
};

QTEST_GUILESS_MAIN(TestTmdbRules)
#include "test_tmdb_rules.moc"
