/*
 * Checks how playlist text or raw bytes become stream entries: type detection, attribute reading,
 * line handling, character sets, guide hints and request header fields. The detection and
 * attribute helpers are tested alone, then the whole parser is run on small playlists. Most
 * playlist tests feed the same content through both the byte parser and the text parser and demand
 * equal results, so a rule changed in one has to be changed in the other. Expected entries are
 * written as joined strings, which makes a failed comparison readable.
 */
#include "guide_rules.h"
#include "m3u_service.h"
#include "stream_headers.h"

#include <QStringEncoder>
#include <QTest>

// Makes the optional type known to Qt's meta-type system, so that it can be a column of a data
// table.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The category expected when an entry names no group. An empty but present group-title is
// different and stays empty.
const QString general = QStringLiteral("عام / General");

// One entry as "id|name|url|streamType|categoryName|iconUrl"; isSeries must follow the type.
QStringList summary(const StreamList &list)
{
    // The field order here has to match row, since the tests compare the joined strings. Header
    // fields are not part of the summary; headerForms checks them on its own.
    QStringList out;
    for (const StreamModel &s : list) {
        out.append(QStringList{s.id, s.name, s.url, s.streamType, s.categoryName, s.iconUrl}.join(u'|'));
        // These fields are not in the joined string, so a wrong one is made visible by a suffix no
        // expected row contains. That fails the comparison and shows which entry is affected.
        if (s.isSeries != (s.streamType == QLatin1String("series")) || s.isFavorite || !s.rating.isEmpty()
            || s.lastPosition != 0 || s.totalDuration != 0)
            out.last() += QStringLiteral("|BAD FIXED FIELDS");
    }
    return out;
}

QString row(const QString &id, const QString &name, const QString &url, const QString &type,
            const QString &category, const QString &icon = {})
{
    return QStringList{id, name, url, type, category, icon}.join(u'|');
}

} // namespace

class TestM3uParser : public QObject {
    Q_OBJECT

private slots:
    void detectStreamType_data();
    void detectStreamType();
    void extractAttribute_data();
    void extractAttribute();
    void parseContent_data();
    void parseContent();
    void lineEndings_data();
    void lineEndings();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void guideHints();
    void headerForms_data();
    void headerForms();
    void legacyEncodings_data();
    void legacyEncodings();
};

void TestM3uParser::detectStreamType_data()
{
    // Taken together the rows fix an order of decisions: group words, then a bracketed year unless
    // the group is live, then episode patterns in the name, and live when nothing matched. A plain
    // literal streamed into a row becomes a QString read as UTF-8, so Arabic text can be written
    // directly.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");

    // Group words decide first, movie words before series words.
    for (const char *w : {"VOD", "Movies", "Film", "أفلام", "افلام", "سينما", "Cinema", "فيلم"})
        QTest::newRow(qPrintable(QStringLiteral("movie word %1").arg(QString::fromUtf8(w))))
            << QString::fromUtf8(w) + QStringLiteral(" 2024") << QStringLiteral("News") << QStringLiteral("movie");
    // The title News matches no pattern, so the result can come from the group alone. The mixed
    // letter case of the words, such as SEASON, shows that case does not matter.
    for (const char *w : {"Series", "مسلسل", "مسلسلات", "حلقات", "Episode", "SEASON", "موسم"})
        QTest::newRow(qPrintable(QStringLiteral("series word %1").arg(QString::fromUtf8(w))))
            << QString::fromUtf8(w) << QStringLiteral("News") << QStringLiteral("series");
    // Both kinds of word are present, so this row fails if series words are tested first.
    QTest::newRow("movie word beats series word") << "Movie Series"
                                                  << "x"
                                                  << "movie";
    // S01E02 alone would give series; the group is asked before the title.
    QTest::newRow("movie group beats episode title") << "VOD"
                                                     << "Show S01E02"
                                                     << "movie";
    // Words match anywhere in the group: provodnik contains vod. Matching whole words only would
    // turn this into live.
    QTest::newRow("unanchored word: provod") << "provodnik"
                                             << "x"
                                             << "movie";

    // A year in brackets is a movie unless the group says live.
    QTest::newRow("year, plain group") << "Sports"
                                       << "Match (2024)"
                                       << "movie";
    // The live word only switches the year rule off. Nothing else matches, so the entry ends up as
    // live by default.
    QTest::newRow("year, live group") << "Live Sports"
                                      << "Match (2024)"
                                      << "live";
    QTest::newRow("year, قنوات group") << "قنوات رياضية"
                                       << "Match (2024)"
                                       << "live";
    QTest::newRow("year, بث group") << "بث مباشر"
                                    << "Match (2024)"
                                    << "live";
    QTest::newRow("year in square brackets") << "Kids"
                                             << "Film [1999]"
                                             << "movie";
    QTest::newRow("(19") << "Kids"
                         << "Old (1950)"
                         << "movie";
    // The bracket has to be followed by a century that counts: (1950) passes, (1890) does not.
    QTest::newRow("(18 is no year") << "Kids"
                                    << "Old (1890)"
                                    << "live";
    QTest::newRow("bare year") << "Kids"
                               << "Old 1999"
                               << "live";
    // Shows that a live group does not end the search: the year is skipped because of the group,
    // then S01E01 still makes it a series.
    QTest::newRow("live group, year and episode") << "Live"
                                                  << "Show (2020) S01E01"
                                                  << "series";

    // Episode patterns.
    QTest::newRow("S02E03") << "Kids"
                            << "Show S02E03"
                            << "series";
    QTest::newRow("s1 e12") << "Kids"
                            << "Show s1 e12"
                            << "series";
    QTest::newRow("s01  e5 tabs") << "Kids"
                                  << "Show s01\t e5"
                                  << "series";
    // At most two season digits are accepted, so s123e4 does not match, whereas S02E03 does.
    QTest::newRow("three-digit season") << "Kids"
                                        << "Show s123e4"
                                        << "live";
    QTest::newRow("e without digit") << "Kids"
                                     << "Show S01E"
                                     << "live";
    QTest::newRow("no-break space") << "Kids"
                                    << "Show S01\u00a0E02"
                                    << "series";
    // The escape ends after 202f; the 4 behind it is the episode number.
    QTest::newRow("narrow no-break space before ep") << "Kids"
                                                     << "Show ep\u202f4"
                                                     << "series";
    QTest::newRow("no-break space after the Arabic word") << "Kids"
                                                          << "مسلسل الحلقة\u00a03"
                                                          << "series";
    // U+017F is the long s, which case-insensitive Unicode matching treats as an s. The name
    // therefore reads like s01e02.
    QTest::newRow("long s") << "Kids"
                            << "Show \u017f01e02"
                            << "series";
    QTest::newRow("ep 3") << "Kids"
                          << "Show ep 3"
                          << "series";
    QTest::newRow("EP3") << "Kids"
                         << "Show EP3"
                         << "series";
    // The episode pattern has no word boundary either: the last letters of Sleep plus the number
    // read as ep 5. The row fixes this behaviour, so adding a boundary would change results.
    QTest::newRow("inside a word: sleep 5") << "Kids"
                                            << "Sleep 5"
                                            << "series";
    // Just the digits 0 to 9 count as an episode number here, so the Arabic-Indic three leaves the
    // entry live.
    QTest::newRow("Arabic digit is no digit") << "Kids"
                                              << "Show ep ٣"
                                              << "live";
    QTest::newRow("الحلقة 5") << "دراما"
                              << "مسلسل الحلقة 5"
                              << "series";
    QTest::newRow("الحلقة5") << "دراما"
                             << "الحلقة5"
                             << "series";
    // The Arabic word for episode needs a number after it; followed by another word it decides
    // nothing.
    QTest::newRow("الحلقة alone") << "دراما"
                                  << "الحلقة الأخيرة"
                                  << "live";
    QTest::newRow("plain channel") << "News"
                                   << "Al Jazeera HD"
                                   << "live";
    QTest::newRow("empty") << ""
                           << ""
                           << "live";
}

void TestM3uParser::detectStreamType()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(M3uService::_detectStreamType(group, name), type);
}

void TestM3uParser::extractAttribute_data()
{
    // The result tells an absent attribute, an empty optional, from one that is present with an
    // empty value. parseContent depends on that difference when it chooses between an attribute
    // and its fallback.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("value");

    // Wraps expected text in an engaged optional, so v of an empty literal means present but
    // empty, while none means not found.
    const auto v = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
    const std::optional<QString> none;
    QTest::newRow("double quotes") << R"(#EXTINF:-1 tvg-name="A B",x)"
                                   << "tvg-name" << v("A B");
    QTest::newRow("single quotes") << R"(#EXTINF:-1 tvg-name='A B',x)"
                                   << "tvg-name" << v("A B");
    QTest::newRow("letter case of the line") << R"(#EXTINF:-1 TVG-Name="A",x)"
                                             << "tvg-name" << v("A");
    QTest::newRow("letter case of the name") << R"(#EXTINF:-1 tvg-name="A",x)"
                                             << "TVG-NAME" << v("A");
    // The name may match the tail of a longer one. Asking for logo finds tvg-logo, which matters
    // for every short name passed in.
    QTest::newRow("not anchored: logo in tvg-logo") << R"(#EXTINF:-1 tvg-logo="L",x)"
                                                    << "logo" << v("L");
    QTest::newRow("first match wins") << R"(#EXTINF:-1 a="1" a="2",x)"
                                      << "a" << v("1");
    // The whole line is searched for the double-quoted form first, and the single-quoted form is
    // tried only when that fails. So a=\"2\" wins although a='1' stands before it.
    QTest::newRow("double anywhere beats single") << R"(#EXTINF:-1 a='1' a="2",x)"
                                                  << "a" << v("2");
    QTest::newRow("empty value is a value") << R"(#EXTINF:-1 tvg-id="",x)"
                                            << "tvg-id" << v("");
    QTest::newRow("absent") << R"(#EXTINF:-1 tvg-id="1",x)"
                            << "tvg-name" << none;
    // No space is allowed between the name and the equals sign, and the next row shows that a
    // value without quotes is not read either.
    QTest::newRow("space before equals") << R"(#EXTINF:-1 tvg-id = "1",x)"
                                         << "tvg-id" << none;
    QTest::newRow("unquoted") << R"(#EXTINF:-1 tvg-id=1,x)"
                              << "tvg-id" << none;
    // The double-quoted form needs its closing quote. Here it has none, so the search falls back
    // to the single-quoted value s.
    QTest::newRow("unclosed double, then single") << R"(#EXTINF:-1 a='s' a="x)"
                                                  << "a" << v("s");
    QTest::newRow("unclosed both") << R"(#EXTINF:-1 a="x)"
                                   << "a" << none;
    QTest::newRow("single quote inside double") << R"(#EXTINF:-1 a="it's",x)"
                                                << "a" << v("it's");
    // A value runs to the next double quote, wherever that is: after the missing quote the text up
    // to the one before 2 is taken, which gives 1 b= as the value.
    QTest::newRow("value spans to next double quote")
        << R"(#EXTINF:-1 a="1 b="2",x)"
        << "a" << v("1 b=");
    QTest::newRow("Arabic value") << QStringLiteral("#EXTINF:-1 group-title=\"أفلام\",x") << "group-title" << v("أفلام");
    // The search does not stop at the comma, so text in the display name can be read as an
    // attribute too.
    QTest::newRow("match after the comma") << R"(#EXTINF:-1,name tvg-id="z")"
                                           << "tvg-id" << v("z");
}

void TestM3uParser::extractAttribute()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, value);
    QCOMPARE(M3uService::_extractAttribute(line, name), value);
}

void TestM3uParser::parseContent_data()
{
    // Each row pairs a playlist with its entries in order. Without a usable tvg-id or CUID the id
    // is m3u_ plus the entry's position, counted from 1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    // tvg-name takes precedence over the display name after the comma, so B does not show up.
    QTest::newRow("tvg-name, group and display name")
        << "#EXTM3U\n#EXTINF:-1 tvg-name=\"A\" group-title=\"Movies\",B\nhttp://h/1.mp4\n"
        << QStringList{row("m3u_1", "A", "http://h/1.mp4", "movie", "Movies")};
    QTest::newRow("no attributes")
        << "#EXTINF:-1,News 24\nhttp://h/n.ts"
        << QStringList{row("m3u_1", "News 24", "http://h/n.ts", "live", general)};
    // The name after the comma is empty, and there is no tvg-name to use instead, so the fixed
    // name Unknown is taken.
    QTest::newRow("ends in comma: Unknown") << "#EXTINF:-1 tvg-id=\"x\",\nhttp://h/a"
                                            << QStringList{row("m3u_x", "Unknown", "http://h/a", "live", general)};
    QTest::newRow("ends in comma with tvg-name") << "#EXTINF:-1 tvg-name=\"T\",\nhttp://h/a"
                                                 << QStringList{row("m3u_1", "T", "http://h/a", "live", general)};
    QTest::newRow("no comma: Unknown") << "#EXTINF:-1\nhttp://h/a"
                                       << QStringList{row("m3u_1", "Unknown", "http://h/a", "live", general)};
    // The display name starts after the last comma, hence Name and not x. The group keeps its own
    // comma, since attributes are read from the line as a whole.
    QTest::newRow("last comma, trimmed") << "#EXTINF:-1 group-title=\"a,b\",x, Name  \nhttp://h/a"
                                         << QStringList{row("m3u_1", "Name", "http://h/a", "live", "a,b")};
    // An address needs no EXTINF line; it then gets the name Channel plus its position.
    QTest::newRow("address before any EXTINF")
        << "http://h/a\n#EXTINF:-1,B\nhttp://h/b"
        << QStringList{row("m3u_1", "Channel 1", "http://h/a", "live", general),
                       row("m3u_2", "B", "http://h/b", "live", general)};
    // The first address uses up the name, id, logo and group. The second one starts clean and is
    // entry 2, because entries with a tvg-id are counted as well.
    QTest::newRow("pending state resets after an entry")
        << "#EXTINF:-1 tvg-id=\"i\" tvg-logo=\"L\" group-title=\"Movies\",A\nhttp://h/a\nhttp://h/b"
        << QStringList{row("m3u_i", "A", "http://h/a", "movie", "Movies", "L"),
                       row("m3u_2", "Channel 2", "http://h/b", "live", general)};
    // Equal tvg-ids are not merged or renumbered, so ids in the result are not unique in general.
    QTest::newRow("same tvg-id twice") << "#EXTINF:-1 tvg-id=\"d\",A\nhttp://h/a\n#EXTINF:-1 tvg-id=\"d\",B\nhttp://h/b"
                                       << QStringList{row("m3u_d", "A", "http://h/a", "live", general),
                                                      row("m3u_d", "B", "http://h/b", "live", general)};
    QTest::newRow("CUID when no tvg-id") << "#EXTINF:-1 CUID=\"77\",A\nhttp://h/a"
                                         << QStringList{row("m3u_77", "A", "http://h/a", "live", general)};
    // Being present is enough to win: the empty tvg-id keeps CUID from being looked at, and the
    // empty result then falls back to the position.
    QTest::newRow("empty tvg-id is taken: counter")
        << "#EXTINF:-1 tvg-id=\"\" CUID=\"77\",A\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    // The same rule for names: the empty tvg-name hides the display name A, and the entry is
    // called Channel 1 rather than Unknown.
    QTest::newRow("empty tvg-name: Channel N") << "#EXTINF:-1 tvg-name=\"\",A\nhttp://h/a"
                                               << QStringList{row("m3u_1", "Channel 1", "http://h/a", "live", general)};
    // Present but empty is kept as the category; the general category is for entries that give no
    // group.
    QTest::newRow("empty group-title is a group") << "#EXTINF:-1 group-title=\"\",A\nhttp://h/a"
                                                  << QStringList{row("m3u_1", "A", "http://h/a", "live", "")};
    QTest::newRow("logo when no tvg-logo") << "#EXTINF:-1 logo='p.png',A\nhttp://h/a"
                                           << QStringList{row("m3u_1", "A", "http://h/a", "live", general, "p.png")};
    QTest::newRow("single-quoted attributes")
        << "#EXTINF:-1 tvg-name='S' group-title='Series',x\nhttp://h/a"
        << QStringList{row("m3u_1", "S", "http://h/a", "series", "Series")};
    // The type follows the final group. Film (2001) counts as a movie by its year, but the group
    // Live Now switches the year rule off, so the type has to be decided again after EXTGRP.
    QTest::newRow("EXTGRP sets group and type")
        << "#EXTINF:-1,Film (2001)\n#EXTGRP:Live Now\nhttp://h/a"
        << QStringList{row("m3u_1", "Film (2001)", "http://h/a", "live", "Live Now")};
    // Trimming leaves no group text, which resets the category to the general one instead of
    // keeping Movies. The type changes with it, from movie to live.
    QTest::newRow("EXTGRP with nothing after it")
        << "#EXTINF:-1 group-title=\"Movies\",A\n#EXTGRP:   \nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    // EXTINF sets the group anew even when it has no group-title, so Kids is lost. EXTGRP works
    // only between EXTINF and the address.
    QTest::newRow("EXTGRP before EXTINF is overwritten")
        << "#EXTGRP:Kids\n#EXTINF:-1,A\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    QTest::newRow("options and comments ignored")
        << "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=x\n#EXT-X-OTHER:k=v\n# http://comment\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    QTest::newRow("every scheme")
        << "rtsp://h/1\nrtmp://h/2\nmms://h/3\nudp://@1.2.3.4:5\nrtp://h/5\nhttps://h/6"
        << QStringList{row("m3u_1", "Channel 1", "rtsp://h/1", "live", general),
                       row("m3u_2", "Channel 2", "rtmp://h/2", "live", general),
                       row("m3u_3", "Channel 3", "mms://h/3", "live", general),
                       row("m3u_4", "Channel 4", "udp://@1.2.3.4:5", "live", general),
                       row("m3u_5", "Channel 5", "rtp://h/5", "live", general),
                       row("m3u_6", "Channel 6", "https://h/6", "live", general)};
    // Schemes are compared with their letter case. The two skipped lines do not use up the pending
    // entry, so A still goes to the third address.
    QTest::newRow("upper-case schemes ignored") << "#EXTINF:-1,A\nHTTP://h/a\nHttp://h/b\nhttp://h/c"
                                                << QStringList{row("m3u_1", "A", "http://h/c", "live", general)};
    // A lower-case tag is an ordinary ignored line, so A leaves no trace.
    QTest::newRow("prefixes are case-sensitive") << "#extinf:-1,A\n#EXTINF:-1,B\nhttp://h/a"
                                                 << QStringList{row("m3u_1", "B", "http://h/a", "live", general)};
    // A line with a scheme not on the list is skipped like garbage, and the pending name survives
    // it.
    QTest::newRow("other lines ignored") << "garbage\n#EXTINF:-1,A\nfile:///x\nhttp://h/a"
                                         << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    // Trimming has to cover no-break, ideographic and em spaces. Otherwise the address would not
    // start with its scheme and the name would carry an invisible tail.
    QTest::newRow("lines trimmed, Unicode spaces too")
        << "  #EXTINF:-1,A\u00a0 \n\t\u3000http://h/a \u2003\n"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    QTest::newRow("Arabic") << "#EXTINF:-1 group-title=\"مسلسلات\",مسلسل الحلقة 3\nhttp://h/a"
                            << QStringList{row("m3u_1", "مسلسل الحلقة 3", "http://h/a", "series", "مسلسلات")};
    // A second EXTINF before an address replaces the pending entry; it does not add one.
    QTest::newRow("two EXTINF: the last counts") << "#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://h/a"
                                                 << QStringList{row("m3u_1", "B", "http://h/a", "live", general)};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestM3uParser::parseContent()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    // The text path comes first, as the reference the byte path has to match.
    QCOMPARE(summary(M3uService::parseContent(text)), entries);
    // The byte path (undeclared or declared UTF-8) gives the same entries.
    QCOMPARE(summary(M3uService::parseBytes(text.toUtf8())), entries);
    // Now with a declared charset and a leading byte order mark. The mark has to go before
    // prefixes are tested, or the first tag or address would not be recognised.
    QCOMPARE(summary(M3uService::parseBytes("\xEF\xBB\xBF" + text.toUtf8(), "utf-8")), entries);
}

void TestM3uParser::lineEndings_data()
{
    // The separators cover a lone CR and runs of mixed breaks. No separator may add an entry or
    // shift the positions used for ids.
    QTest::addColumn<QString>("separator");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CRLF") << "\r\n";
    QTest::newRow("CR") << "\r";
    QTest::newRow("blank lines between") << "\r\n\r\n\n";
}

void TestM3uParser::lineEndings()
{
    QFETCH(QString, separator);
    // One entry has attributes and a type other than live, and one is plain, so a stray line-end
    // character in a value, name or address would show.
    const QStringList lines{"#EXTM3U", "#EXTINF:-1 tvg-id=\"a\" group-title=\"Kids\",Show S01E02", "http://h/a",
                            "#EXTINF:-1,News", "http://h/b"};
    const StreamList unix = M3uService::parseContent(lines.join(u'\n'));
    // Pins the size of the reference first; without it, two empty lists would pass the comparisons
    // below.
    QCOMPARE(unix.size(), 2);
    // Whole records are compared here, not summaries, so fields left out of summary count too.
    QCOMPARE(M3uService::parseContent(lines.join(separator)), unix);
    QCOMPARE(M3uService::parseBytes(lines.join(separator).toUtf8()), unix);
}

// The byte parser and the text parser (what an undeclared non-UTF-8 body or a declared charset
// goes through) share one rule for U+FEFF: every mark at the start of the body and a mark at the
// start of a value are dropped; one elsewhere is text.
void TestM3uParser::byteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    // The UTF-8 form of U+FEFF. Being a QByteArray, it also makes the concatenations below byte
    // strings, as the column requires.
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("two marks, then EXTM3U")
        << bom + bom + "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    QTest::newRow("two marks, then the first EXTINF")
        << bom + bom + "#EXTINF:-1,A\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    QTest::newRow("three marks") << bom + bom + bom + "#EXTINF:-1,A\nhttp://h/a"
                                 << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    // Movies still has to give the type movie, and the logo has to come out as plain p.png,
    // without the mark in front.
    QTest::newRow("mark before tvg-name, group and logo")
        << "#EXTINF:-1 tvg-name=\"" + bom + "A\" group-title=\"" + bom + "Movies\" tvg-logo=\"" + bom
               + "p.png\",x\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "movie", "Movies", "p.png")};
    // The blank before the marks is trimmed first, then both marks go, leaving A.
    QTest::newRow("two marks before the display name")
        << "#EXTINF:-1, " + bom + bom + "A\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
    // With the mark gone the tvg-name is present but empty, so the entry is named Channel 1, not
    // x.
    QTest::newRow("a value of marks only is empty")
        << "#EXTINF:-1 tvg-name=\"" + bom + "\",x\nhttp://h/a"
        << QStringList{row("m3u_1", "Channel 1", "http://h/a", "live", general)};
    QTest::newRow("mark inside a value is kept")
        << "#EXTINF:-1,A" + bom + "B\nhttp://h/a"
        << QStringList{row("m3u_1", QStringLiteral("A\uFEFFB"), "http://h/a", "live", general)};
    // A mark is dropped at the start of the body, not at the start of later lines. The second
    // EXTINF therefore does not count as a tag, and the pending A stays.
    QTest::newRow("a line that starts with a mark is no tag")
        << "#EXTINF:-1,A\n" + bom + "#EXTINF:-1,B\nhttp://h/a"
        << QStringList{row("m3u_1", "A", "http://h/a", "live", general)};
}

void TestM3uParser::byteOrderMarks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);

    // The same bytes take five routes: the byte parser with and without a charset, decodeBody with
    // and without one, and Qt's own UTF-8 decoding. A rule for marks kept in one route only would
    // fail in another.
    QCOMPARE(summary(M3uService::parseBytes(bytes)), entries);
    QCOMPARE(summary(M3uService::parseBytes(bytes, "utf-8")), entries);
    QCOMPARE(summary(M3uService::parseContent(decodeBody(bytes, {}))), entries);
    QCOMPARE(summary(M3uService::parseContent(decodeBody(bytes, "utf-8"))), entries);
    QCOMPARE(summary(M3uService::parseContent(QString::fromUtf8(bytes))), entries);

    // One Latin-1 line sends the whole body down the text path.
    entries.append(row("m3u_" + QString::number(entries.size() + 1), QStringLiteral("Café"), "http://h/z",
                       "live", general));
    // E9 starts a three-byte sequence in UTF-8 and cannot be followed by a line break, so the body
    // is not valid UTF-8. The marks in the earlier lines still have to be handled as before. Each
    // row has one entry, so the added one is expected as m3u_2.
    QCOMPARE(summary(M3uService::parseBytes(bytes + "\n#EXTINF:-1,Caf\xE9\nhttp://h/z")), entries);
}

// What a playlist tells the guide, from UTF-8 bytes and from text alike: the header's guide links
// (both names, comma lists), each live entry's guide id and catch-up; movies give none.
void TestM3uParser::guideHints()
{
    // The header repeats a.xml.gz under its second name to test for duplicates. Of the four
    // entries, one has a tvg-id, one only a catch-up source, one is a movie and one has no hints
    // at all.
    const QString text = QStringLiteral(
        "#EXTM3U url-tvg=\"http://g.test/a.xml.gz,http://g.test/b.xml\" x-tvg-url=\"http://g.test/a.xml.gz\"\n"
        "#EXTINF:-1 tvg-id=\"one.tv\" tvg-chno=\" 12 \" catchup=\"shift\" catchup-days=\"4\" group-title=\"News\",One\n"
        "http://h/one.ts\n"
        "#EXTINF:-1 catchup-source=\"http://h/a?s={utc}\" timeshift=\"2\" tvg-chno=\"x7\" group-title=\"News\",Two\n"
        "http://h/two.ts\n"
        "#EXTINF:-1 group-title=\"Movies\",Film (2020)\n"
        "http://h/film.mp4\n"
        "#EXTINF:-1,Plain\n"
        "http://h/plain.ts\n");
    M3uGuideHints fromBytes;
    M3uGuideHints fromText;
    // The hints are an optional output, filled while parsing. The empty second argument means that
    // no charset is declared.
    const StreamList streams = M3uService::parseBytes(text.toUtf8(), {}, &fromBytes);
    QCOMPARE(M3uService::parseContent(text, &fromText), streams);
    // Once both sets are shown to be equal, the checks on fromBytes below hold for the text path
    // too.
    QCOMPARE(fromText.guideUrls, fromBytes.guideUrls);
    QCOMPARE(fromText.channels, fromBytes.channels);
    // Three links are given and two remain: the repeated one is dropped, and the order of first
    // appearance is kept.
    QCOMPARE(fromBytes.guideUrls, QStringList({"http://g.test/a.xml.gz", "http://g.test/b.xml"}));
    // Four entries give three channels, because the movie is left out. Channel positions therefore
    // differ from stream positions from there on.
    QCOMPARE(fromBytes.channels.size(), 3);
    const GuideChannel &one = fromBytes.channels.at(0);
    // The channel refers to its stream by the entry's id, prefix included, while epgId keeps the
    // plain tvg-id for matching with the guide.
    QCOMPARE(one.streamId, QStringLiteral("m3u_one.tv"));
    QCOMPARE(one.epgId, QStringLiteral("one.tv"));
    QCOMPARE(one.name, QStringLiteral("One"));
    QCOMPARE(one.catchupMode, QStringLiteral("shift"));
    // The days come from catchup-days here and from timeshift for the second entry.
    QCOMPARE(one.archiveDays, 4);
    QCOMPARE(one.url, QStringLiteral("http://h/one.ts"));
    // The blanks around 12 are ignored.
    QCOMPARE(one.number, 12);
    const GuideChannel &two = fromBytes.channels.at(1);
    // Without a tvg-id the channel still gets the stream's id made from its position.
    QCOMPARE(two.streamId, QStringLiteral("m3u_2"));
    QCOMPARE(two.catchupSource, QStringLiteral("http://h/a?s={utc}"));
    QCOMPARE(two.archiveDays, 2);
    QCOMPARE(two.number, 0); // not a number
    // Of the three channels only the first gives a mark; the two with number 0 are left out.
    QCOMPARE(guide_rules::marksOf(fromBytes.channels), (QList<guide_rules::ChannelMark>{{"m3u_one.tv", 12, false}}));
    // The fourth entry is the third channel, and it is listed although it carries no guide
    // attribute.
    QCOMPARE(fromBytes.channels.at(2).name, QStringLiteral("Plain"));
    QCOMPARE(fromBytes.channels.at(2).archiveDays, 0);
}

// Every way a playlist names the header fields of its entries. Each entry is summed up as
// "url => fields" with the fields as stored ("Name: value" lines joined by " / " here).
void TestM3uParser::headerForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    // A value is everything after the first equals sign, so the a=1 inside the referrer address is
    // kept.
    QTest::newRow("EXTVLCOPT user agent, referrer and origin")
        << "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=Agent/1.0 (X11)\n#EXTVLCOPT:http-referrer=http://r.test/p?a=1\n"
           "#EXTVLCOPT:http-origin=http://r.test\nhttp://h/a.m3u8"
        << QStringList{"http://h/a.m3u8 => User-Agent: Agent/1.0 (X11) / Referer: http://r.test/p?a=1 / Origin: http://r.test"};
    // Options written before EXTINF still reach the entry, unlike an EXTGRP in that place. Both
    // spellings of the referrer option end up as the field Referer.
    QTest::newRow("EXTVLCOPT before EXTINF, misspelt referer, other options ignored")
        << "#EXTVLCOPT:http-referer=http://r.test/\n#EXTINF:-1,A\n#EXTVLCOPT:http-reconnect=true\n"
           "#EXTVLCOPT:network-caching=1000\nhttp://h/a"
        << QStringList{"http://h/a => Referer: http://r.test/"};
    // The address ends at the pipe, and the fields are split at & before they are decoded. %2F
    // becomes a slash, %20 a blank, and a value that is not encoded passes unchanged.
    QTest::newRow("pipe form, URL-encoded values, address before the pipe")
        << "#EXTINF:-1,A\nhttp://h/x.m3u8?t=1|User-Agent=Mozilla%2F5.0%20(Win)&Referer=http%3A%2F%2Fr.test%2F&Origin=http://o.test\n"
        << QStringList{"http://h/x.m3u8?t=1 => User-Agent: Mozilla/5.0 (Win) / Referer: http://r.test/ / Origin: http://o.test"};
    // Known names get their usual spelling and come first: user-agent is stored as User-Agent, and
    // Referer moves ahead of X-Token although it was given last. Other names stay as written.
    QTest::newRow("pipe form, any field, names in any case")
        << "http://h/a|user-agent=UA&X-Token=abc%3D%3D&referer=http://r.test\n"
        << QStringList{"http://h/a => User-Agent: UA / Referer: http://r.test / X-Token: abc=="};
    // Without a name=value pair after it, the pipe is part of the address, so nothing is cut off.
    QTest::newRow("a pipe without fields stays in the address")
        << "http://h/a|b\n"
        << QStringList{"http://h/a|b => "};
    QTest::newRow("EXTHTTP JSON with a cookie")
        << "#EXTINF:-1,A\n#EXTHTTP:{\"User-Agent\":\"UA 2\",\"Referer\":\"http://r.test/\",\"Cookie\":\"sid=1; k=v\"}\nhttp://h/a"
        << QStringList{"http://h/a => User-Agent: UA 2 / Referer: http://r.test/ / Cookie: sid=1; k=v"};
    // An array and a broken object are both skipped, and the entry itself is still produced.
    QTest::newRow("EXTHTTP that is no JSON object is ignored")
        << "#EXTINF:-1,A\n#EXTHTTP:[1,2]\n#EXTHTTP:{bad\nhttp://h/a"
        << QStringList{"http://h/a => "};
    // Each field has two accepted attribute names, with and without the http- prefix or with
    // either spelling of referrer, and both kinds of quotes work.
    QTest::newRow("EXTINF attributes")
        << "#EXTINF:-1 http-user-agent=\"UA3\" http-referrer=\"http://r.test/\" group-title=\"News\",A\nhttp://h/a\n"
           "#EXTINF:-1 user-agent=\"UA4\" http-referer='http://q.test/',B\nhttp://h/b"
        << QStringList{"http://h/a => User-Agent: UA3 / Referer: http://r.test/",
                       "http://h/b => User-Agent: UA4 / Referer: http://q.test/"};
    // The playlist's value is a default for each field separately: B replaces it with its own,
    // while C keeps Wide/1 and adds a referrer.
    QTest::newRow("playlist-wide user agent, an entry's own wins")
        << "#EXTM3U x-tvg-url=\"http://g.test/e.xml\" user-agent=\"Wide/1\"\n#EXTINF:-1,A\nhttp://h/a\n"
           "#EXTINF:-1 user-agent=\"Own/2\",B\nhttp://h/b\n#EXTINF:-1,C\n#EXTVLCOPT:http-referrer=http://r.test\nhttp://h/c"
        << QStringList{"http://h/a => User-Agent: Wide/1", "http://h/b => User-Agent: Own/2",
                       "http://h/c => User-Agent: Wide/1 / Referer: http://r.test"};
    // The order is EXTINF attribute, EXTVLCOPT line, pipe. First gives way to Second and that to
    // Third, leaving a single User-Agent.
    QTest::newRow("a later form replaces an earlier one; the pipe comes last")
        << "#EXTINF:-1 user-agent=\"First\",A\n#EXTVLCOPT:http-user-agent=Second\nhttp://h/a|User-Agent=Third"
        << QStringList{"http://h/a => User-Agent: Third"};
    // Fields are cleared once an address has used them, so B does not inherit those of A.
    QTest::newRow("fields belong to one entry")
        << "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=UA\nhttp://h/a\n#EXTINF:-1,B\nhttp://h/b"
        << QStringList{"http://h/a => User-Agent: UA", "http://h/b => "};
    // Fields are stored one per line, so a decoded line break would read back as a field of its
    // own. %0D%0A is removed from the cookie, leaving aX-Evil: 1 as one value. The name with a
    // blank is dropped, and so is the Referer, which is empty without its line break.
    QTest::newRow("control characters never reach a field, bad names are dropped")
        << "http://h/a|Cookie=a%0D%0AX-Evil:%201&Bad%20Name=v&Referer=%0A\n"
        << QStringList{"http://h/a => Cookie: aX-Evil: 1"};
}

void TestM3uParser::headerForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    // Works on a copy of the stored text, because replace changes the string in place. An entry
    // without fields ends right after the arrow.
    const auto sum = [](const StreamList &list) {
        QStringList out;
        for (const StreamModel &s : list)
            out << s.url + QStringLiteral(" => ") + QString(s.httpHeaders).replace(u'\n', QStringLiteral(" / "));
        return out;
    };
    const StreamList fromText = M3uService::parseContent(text);
    QCOMPARE(sum(fromText), entries);
    // Compares whole records, so header fields and all other values have to agree between the two
    // paths.
    QCOMPARE(M3uService::parseBytes(text.toUtf8()), fromText);
    // Stored fields read back as they were written.
    for (const StreamModel &s : fromText)
        QCOMPARE(stream_headers::encode(stream_headers::decode(s.httpHeaders)), s.httpHeaders);
}

// A body that is not UTF-8 and declares nothing: Arabic names saved in windows-1256 read as
// Arabic, accented Latin names as Latin-1; lines that are UTF-8 stay UTF-8.
void TestM3uParser::legacyEncodings_data()
{
    // The three text columns are joined in the order UTF-8, Arabic, Latin, and names has to list
    // the entries in that order, not in column order.
    QTest::addColumn<QString>("arabicLines"); // written in windows-1256
    QTest::addColumn<QString>("latinLines");  // written in Latin-1
    QTest::addColumn<QString>("utf8Lines");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Arabic list") << "#EXTINF:-1 group-title=\"أخبار\",الجزيرة\nhttp://h/1\n#EXTINF:-1,قناة العربية HD\nhttp://h/2\n"
                                 << ""
                                 << "" << QStringList{"الجزيرة", "قناة العربية HD"};
    // Latin words and the ASCII parts of the playlist must not outweigh the Arabic bytes.
    QTest::newRow("Arabic with Latin words") << "#EXTINF:-1,MBC 2 مسلسلات\nhttp://h/1\n#EXTINF:-1,AR: روتانا سينما\nhttp://h/2\n"
                                             << ""
                                             << "" << QStringList{"MBC 2 مسلسلات", "AR: روتانا سينما"};
    // The accented letters used here, é and â, have the same byte in Latin-1 and windows-1256. The
    // names would look right either way, so it is the direct check at the end of the test that
    // tells the encodings apart.
    QTest::newRow("French") << ""
                            << "#EXTINF:-1,Télé Câble\nhttp://h/1\n#EXTINF:-1,Cinéma été\nhttp://h/2\n"
                            << ""
                            << QStringList{"Télé Câble", "Cinéma été"};
    // Here a wrong guess shows in the names: ß is the byte DF, which windows-1256 reads as the
    // Arabic letter kaf.
    QTest::newRow("German and Spanish") << ""
                                        << "#EXTINF:-1,Größe Straße\nhttp://h/1\n#EXTINF:-1,Ñandú España\nhttp://h/2\n"
                                        << "" << QStringList{"Größe Straße", "Ñandú España"};
    // The encoding is settled line by line: the UTF-8 line keeps its Arabic name while the line
    // that is not valid UTF-8 is read as Latin-1.
    QTest::newRow("UTF-8 Arabic and one Latin-1 line")
        << ""
        << "#EXTINF:-1,Café\nhttp://h/2\n"
        << "#EXTINF:-1,الجزيرة\nhttp://h/1\n"
        << QStringList{"الجزيرة", "Café"};
    // The reverse mix: one line in another encoding must not spoil the Greek letter of the UTF-8
    // line.
    QTest::newRow("UTF-8 names and windows-1256 ones")
        << "#EXTINF:-1,قناة\nhttp://h/2\n"
        << ""
        << "#EXTINF:-1,Ωmega\nhttp://h/1\n"
        << QStringList{"Ωmega", "قناة"};
}

void TestM3uParser::legacyEncodings()
{
    QFETCH(QString, arabicLines);
    QFETCH(QString, latinLines);
    QFETCH(QString, utf8Lines);
    QFETCH(QStringList, names);
    QStringEncoder arabic("windows-1256");
    // The codec depends on how Qt was built, so without it the test is skipped instead of failing.
    if (!arabic.isValid())
        QSKIP("this Qt has no windows-1256 codec");
    // encode returns a lazy proxy object; the QByteArray around it produces the bytes so that they
    // can be joined with the rest.
    const QByteArray body = utf8Lines.toUtf8() + QByteArray(arabic.encode(arabicLines)) + latinLines.toLatin1();
    QStringList got;
    for (const StreamModel &s : M3uService::parseBytes(body))
        got << s.name;
    QCOMPARE(got, names);
    // The detector sees just the lines that are not UTF-8. It has to say yes exactly when the row
    // has Arabic lines and no for rows with Latin-1 lines alone.
    QCOMPARE(looksLikeWindows1256(QByteArray(arabic.encode(arabicLines)) + latinLines.toLatin1()), !arabicLines.isEmpty());
}

// Runs with a core application, so no display is needed. The moc include below belongs here
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestM3uParser)
#include "test_m3u_parser.moc"
