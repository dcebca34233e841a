/*
 * Pins the title rules down with tables of input and expected result. Qt Test pairs a slot ending
 * in _data with the slot of the same name and runs the latter once per row, where QFETCH reads the
 * columns by name. The scoring test also prepares a word set, because the score function takes one
 * as an argument. The two matching tests build entry lists whose ids are positions in the input,
 * so an expected result reads as positions, and comparing the lists checks order and repeats as
 * well as membership.
 */
#include "titles.h"
#include "common/records.h"

#include <QtTest>

// The title rules behind dashboard matching, similar titles, smart picks and quality badges.
// Word characters and word boundaries are ASCII; white space is Unicode's.
namespace {

using test::idsOf;

// Only id and name differ between entries. The type stays movie, so the matching tables say
// nothing about other stream types.
StreamModel titled(const QString &id, const QString &name)
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.streamType = QStringLiteral("movie");
    return s;
}

// The id is the zero-based position as text: "2" in an expected list means the third name, even
// when two names normalize alike.
StreamList titledList(const QStringList &names)
{
    StreamList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        out.append(titled(QString::number(i), names[i]));
    return out;
}

// Builds the word set that _fuzzyScore takes beside the query itself. Repeated words collapse into
// one. The query is not normalized here, so the table's queries are written lower case and without
// punctuation.
QSet<QString> wordSet(const QString &normalized)
{
    QSet<QString> out;
    for (const QString &w : normalized.split(u' ')) {
        // Drops one-letter words, and also the empty pieces that split gives for an empty string
        // or doubled spaces. "a b" therefore yields an empty set.
        if (w.size() >= 2)
            out.insert(w);
    }
    return out;
}

} // namespace

class TestDiscoveryRules : public QObject {
    Q_OBJECT

private slots:
    void normalizeTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");

        QTest::newRow("year and tag in brackets") << "The Matrix (1999) [HD]"
                                                  << "the matrix";
        QTest::newRow("already plain") << "the matrix"
                                       << "the matrix";
        QTest::newRow("punctuation and quality") << "Spider-Man: No Way Home 4K"
                                                 << "spider man no way home";
        QTest::newRow("symbols only") << "!!! ??? ***"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("release tags") << "Dune WEBRip x265 HEVC BluRay cam"
                                      << "dune";
        // The tag hd opens the word hdtv but is not a whole word there, so it stays.
        QTest::newRow("tag inside a word stays") << "Webster Hdtv"
                                                 << "webster hdtv";
        // A number that belongs to the title goes like a release year when it stands alone and
        // lies in the year range.
        QTest::newRow("year 20xx as a word") << "Blade Runner 2049"
                                             << "blade runner";
        // Letters and digits are both word characters, so there is no boundary before 2019 and the
        // year is not seen.
        QTest::newRow("year glued to ASCII stays") << "Movie2019"
                                                   << "movie2019";
        QTest::newRow("years outside 1900-2099 stay") << "Space 1899 and 2100"
                                                      << "space 1899 and 2100";
        QTest::newRow("Arabic kept") << QString::fromUtf8("باب الحارة (2010)") << QString::fromUtf8("باب الحارة");
        // An Arabic letter is not an ASCII word character, so a boundary lies before 2019 and the
        // year goes, unlike in Movie2019 above.
        QTest::newRow("Arabic letter is an ASCII boundary")
            << QString::fromUtf8("فيلم2019") << QString::fromUtf8("فيلم");
        // The é ends the word under ASCII rules, so hd stands alone and goes as a tag; then the é
        // itself is dropped, leaving caf.
        QTest::newRow("accented letter is an ASCII boundary") << QString::fromUtf8("Caféhd") << "caf";
        QTest::newRow("Arabic-Indic digits are no year")
            << QString::fromUtf8("فيلم ٢٠١٩") << QString::fromUtf8("فيلم ٢٠١٩");
        // The letter is U+0750, just outside the basic Arabic block (U+0600 to U+06FF) that the
        // rows above keep.
        QTest::newRow("Arabic supplement dropped") << QString::fromUtf8("abc ݐ") << "abc";
        QTest::newRow("Unicode white space collapsed")
            << QString::fromUtf8("\u3000The\u00A0Matrix\u2003 ") << "the matrix";
        QTest::newRow("full lower-casing of dotted I")
            << QString::fromUtf8("İstanbul") << "i stanbul";
        // The sign becomes a plain k, which completes the word 4k, and that goes as a quality tag.
        QTest::newRow("Kelvin sign lower-cases to k") << QString::fromUtf8("Dune 4\u212A") << "dune";
        // The cut runs from the first opening to the first closing parenthesis, "(b (c)". The
        // second closing one is left over and goes as punctuation, so d survives.
        QTest::newRow("first closing parenthesis ends the part") << "a (b (c) d) e"
                                                                 << "a d e";
        // Without a closing parenthesis no part is cut; 2019 still goes, as a year standing alone.
        QTest::newRow("unclosed parenthesis") << "Title (2019"
                                              << "title";
        QTest::newRow("characters beyond the BMP") << QString::fromUtf8("\U0001F3AC Dune") << "dune";
        QTest::newRow("underscore is a word character") << "the_office hd"
                                                        << "the_office";
    }

    void normalizeTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(titles::_normalizeTitle(title), expected);
    }

    // The expected values follow one sum: shared words divided by distinct words of both titles,
    // plus 0.3 for containment and 0.15 for an equal first word, limited to 1. Star wars and star
    // trek share one of three words, hence 1/3 + 0.15.
    void fuzzyScore_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<double>("expected");

        QTest::newRow("shared first word") << "star wars"
                                           << "star trek" << (1.0 / 3.0 + 0.15);
        QTest::newRow("equal") << "the matrix"
                               << "the matrix" << 1.0;
        QTest::newRow("equal short") << "up"
                                     << "up" << 1.0;
        QTest::newRow("empty candidate") << "dune"
                                         << "" << 0.0;
        QTest::newRow("no word of two characters") << "a b"
                                                   << "a c" << 0.0;
        QTest::newRow("containment, no first word without a space")
            << "dune"
            << "dune part two" << (1.0 / 3.0 + 0.3);
        // Two of three words are shared, so 2/3 + 0.3 + 0.15 is about 1.117 and is cut to 1.
        // Without the first-word bonus it would stay near 0.967.
        QTest::newRow("clamped to one") << "the matrix reloaded"
                                        << "the matrix" << 1.0;
        // One of two words gives 0.5. "up" is contained in the candidate, but two characters are
        // too few for the containment bonus.
        QTest::newRow("short containment earns nothing") << "up"
                                                         << "up high" << 0.5;
        QTest::newRow("exactly a quarter") << "xx yy zz"
                                           << "xx ww" << 0.25;
        // One shared word of four gives 0.25. Both titles start with "it", yet a two-letter first
        // word earns no bonus, while "the" above does.
        QTest::newRow("first word too short") << "it follows"
                                              << "it chapter two" << 0.25;
        QTest::newRow("nothing shared") << "abc def"
                                        << "abcdef ghi" << 0.0;
    }

    void fuzzyScore()
    {
        QFETCH(QString, query);
        QFETCH(QString, candidate);
        QFETCH(double, expected);
        // An absolute tolerance is used because sums with thirds are not exact in binary and a
        // relative comparison is of no use against an expected 0.
        QVERIFY(qAbs(titles::_fuzzyScore(query, wordSet(query), candidate) - expected) < 1e-9);
    }

    void extractQuality_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("1080 is FHD") << "Movie 1080p"
                                     << "FHD";
        // UHD also contains HD, so the 8K test has to win over the HD test.
        QTest::newRow("8k before HD") << "UHD 8k"
                                      << "8K";
        QTest::newRow("none") << "Channel"
                              << "";
        QTest::newRow("4K") << "Film 4k HDR"
                            << "4K";
        QTest::newRow("FHD before HD") << "beIN FHD"
                                       << "FHD";
        QTest::newRow("HD") << "MBC hd"
                            << "HD";
        QTest::newRow("720") << "News 720"
                             << "HD";
        QTest::newRow("SD") << "Old sd"
                            << "SD";
        QTest::newRow("480") << "Old 480p"
                             << "SD";
        // Matching here is by substring, unlike the whole-word tags of _normalizeTitle.
        QTest::newRow("inside a word counts") << "Lsd Diaries"
                                              << "SD";
        QTest::newRow("empty") << ""
                               << "";
    }

    void extractQuality()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(titles::extractQuality(name), expected);
    }

    void trendingKey_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");

        // Punctuation is deleted here, where _normalizeTitle puts a space: spiderman against
        // spider man. Keys from the two functions must not be compared with each other.
        QTest::newRow("punctuation deleted") << "Spider-Man: No Way Home"
                                             << "spiderman no way home";
        QTest::newRow("trimmed") << "  Dune  "
                                 << "dune";
        QTest::newRow("Arabic words leave no key") << QString::fromUtf8("باب الحارة") << "";
        // The number alone survives, so unrelated Arabic titles with the same number end up with
        // the same key.
        QTest::newRow("Arabic words around a number")
            << QString::fromUtf8("باب الحارة 2") << "2";
        QTest::newRow("accents deleted") << QString::fromUtf8("Amélie") << "amlie";
        QTest::newRow("Unicode white space kept inside")
            << QString::fromUtf8("Star\u00A0Wars") << QString::fromUtf8("star\u00A0wars");
        QTest::newRow("symbols only") << "!!!"
                                      << "";
    }

    void trendingKey()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(titles::_trendingKey(title), expected);
    }

    void trendingPoolMatches_data()
    {
        QTest::addColumn<QStringList>("pool");
        QTest::addColumn<QStringList>("trending");
        QTest::addColumn<QStringList>("expectedIds");

        // "dune part two" contains "dune", and "dune" contains "dun", so both directions count.
        // Results keep the order of the pool.
        QTest::newRow("containment either way")
            << QStringList{"Dune: Part Two", "The Matrix", "Dun"} << QStringList{"Dune"}
            << QStringList{"0", "2"};
        QTest::newRow("no minimum length") << QStringList{"Superman", "Batman"} << QStringList{"Up"}
                                           << QStringList{"0"};
        // The trending key is empty, and an empty string is contained in every string. Unless it
        // is skipped, the whole pool would match.
        QTest::newRow("an Arabic-only trending title matches nothing")
            << QStringList{"The Matrix", "Dune Part Two", QString::fromUtf8("باب الحارة")}
            << QStringList{QString::fromUtf8("باب الحارة")} << QStringList{};
        QTest::newRow("pool titles without a key never qualify")
            << QStringList{QString::fromUtf8("مسلسل"), "!!"} << QStringList{"Dune"} << QStringList{};
    }

    void trendingPoolMatches()
    {
        QFETCH(QStringList, pool);
        QFETCH(QStringList, trending);
        QFETCH(QStringList, expectedIds);
        QCOMPARE(idsOf(titles::_trendingPoolMatches(titledList(pool), titledList(trending))),
                 expectedIds);
    }

    void matchTitles_data()
    {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("tmdb");
        QTest::addColumn<QStringList>("expectedIds");

        // The result follows the TMDB list, not the local one: Heat comes first although it is
        // last locally.
        QTest::newRow("exact in TMDB order")
            << QStringList{"Dune (2021)", "The Matrix [HD]", "Heat"}
            << QStringList{"Heat", "The Matrix", "Dune"} << QStringList{"2", "1", "0"};
        QTest::newRow("loose with four characters")
            << QStringList{"Alien", "Dune Part Two 4K"} << QStringList{"Dune"} << QStringList{"1"};
        QTest::newRow("no loose match under four characters")
            << QStringList{"Up in the Air"} << QStringList{"Up"} << QStringList{};
        QTest::newRow("loose takes the first title in index order")
            << QStringList{"Dune Messiah", "Dune Part Two"} << QStringList{"Dune"}
            << QStringList{"0"};
        // The first and third names both normalize to "dune messiah". The later entry takes over
        // the key but keeps its earlier place, so the loose search still meets it before "dune
        // part two" and returns id 2.
        QTest::newRow("a later duplicate replaces the entry in place")
            << QStringList{"Dune Messiah", "Dune Part Two", "Dune Messiah (1984)"}
            << QStringList{"Dune"} << QStringList{"2"};
        QTest::newRow("the same TMDB title once")
            << QStringList{"Heat"} << QStringList{"Heat", "HEAT (1995)"} << QStringList{"0"};
        // Repeats are dropped by TMDB title, not by the entry found: "dune" reaches entry 0
        // loosely and "dune part two" reaches it exactly.
        QTest::newRow("two TMDB titles may bring one entry twice")
            << QStringList{"Dune Part Two"} << QStringList{"Dune", "Dune: Part Two"}
            << QStringList{"0", "0"};
        QTest::newRow("symbols match nothing") << QStringList{"???", "Heat"}
                                               << QStringList{"!!!"} << QStringList{};
    }

    void matchTitles()
    {
        QFETCH(QStringList, local);
        QFETCH(QStringList, tmdb);
        QFETCH(QStringList, expectedIds);
        QCOMPARE(idsOf(titles::_matchTitles(titledList(local), titledList(tmdb))), expectedIds);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryRules)
#include "test_discovery_rules.moc"
