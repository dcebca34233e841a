/*
 * Table-driven tests for turning what a user enters about a server into a ServerProfile. The
 * detect table feeds raw links to the static PlaylistForms::_detectServerType and compares the
 * profile field by field; a link refused by one rule drops to the later ones and ends as a plain
 * m3u entry. The forms table goes through apiProfile and xtreamProfile, which trim their input and
 * refuse blank required fields, and edited covers changes to an existing profile. Rows share no
 * state, so their order is free, but the order of the detection rules is not, since one link can
 * fit two of them.
 */
#include "playlist_forms.h"

#include <QtTest>

// The link tab's detection: every rule in its order, with the shapes panels hand out.
class TestServerDetection : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot named X_data first to fill a table, then runs slot X once per row.
    // Values are streamed in column order, and detect fetches them by column name, so a new column
    // must be added here, in the row helper and in detect together.
    void detect_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("url"); // "=" stands for the link itself
        QTest::addColumn<QString>("expectedName");

        const QString x = QStringLiteral("xtream");
        const QString m = QStringLiteral("m3u");
        // Rows that are not about naming leave out the last two arguments and get "Mine" in and
        // "Mine" out. The parameters are QString, so plain literals convert before they are
        // streamed and match the column types.
        auto row = [&](const char *tag, const QString &link, const QString &type,
                       const QString &host, const QString &user, const QString &pass,
                       const QString &url, const QString &name = QStringLiteral("Mine"),
                       const QString &expectedName = QStringLiteral("Mine")) {
            QTest::newRow(tag) << link << name << type << host << user << pass << url
                               << expectedName;
        };

        // Rule 1: get.php panel links.
        row("get.php with port", "http://host.tv:8080/get.php?username=U&password=P&type=m3u_plus",
            x, "http://host.tv:8080", "U", "P", "=");
        row("get.php port 80", "http://host.tv:80/get.php?username=U&password=P&type=m3u_plus",
            x, "http://host.tv", "U", "P", "=");
        row("get.php no port", "http://host.tv/get.php?username=U&password=P", x,
            "http://host.tv", "U", "P", "=");
        row("get.php https no port", "https://host.tv/get.php?username=U&password=P", x,
            "https://host.tv", "U", "P", "=");
        row("get.php https 8443", "https://host.tv:8443/get.php?username=U&password=P", x,
            "https://host.tv:8443", "U", "P", "=");
        row("get.php port 443 on http", "http://host.tv:443/get.php?username=U&password=P", x,
            "http://host.tv", "U", "P", "=");
        row("get.php IPv6 host", "http://[::1]:8080/get.php?username=U&password=P", x,
            "http://[::1]:8080", "U", "P", "=");
        // Rule 1 needs both credentials. Without them the link is still a usable playlist address,
        // so it ends as m3u with the link in url and no host.
        row("get.php without password", "http://host.tv:8080/get.php?username=U&type=m3u_plus",
            m, "", "", "", "=");
        // An empty value counts the same as a missing one, here and for the user name below.
        row("get.php empty password", "http://host.tv:8080/get.php?username=U&password=", m, "",
            "", "", "=");
        row("get.php empty user name", "http://host.tv:8080/get.php?username=&password=P", m, "",
            "", "", "=");
        // Credentials with the characters that change a query's structure when not encoded.
        row("user name with &", "http://h:1/get.php?username=a%26b&password=P", x, "http://h:1",
            "a&b", "P", "=");
        // Values are percent-decoded once: 50%25off becomes 50%off.
        row("password with %", "http://h:1/get.php?username=U&password=50%25off", x,
            "http://h:1", "U", "50%off", "=");
        // The characters after this % are not two hex digits, so it is kept as it stands and the
        // result equals that of the encoded row above.
        row("password with a bare %", "http://h:1/get.php?username=U&password=50%off", x,
            "http://h:1", "U", "50%off", "=");
        row("password with #", "http://h:1/get.php?username=U&password=p%23w&type=m3u", x,
            "http://h:1", "U", "p#w", "=");
        // An unencoded # starts the fragment, so the password stops at p and the w is lost from
        // it. The stored url still holds the whole link.
        row("raw # ends the query", "http://h:1/get.php?username=U&password=p#w", x,
            "http://h:1", "U", "p", "=");
        row("user name with encoded space", "http://h:1/get.php?username=my%20user&password=P",
            x, "http://h:1", "my user", "P", "=");
        row("password with raw space", "http://h:1/get.php?username=U&password=a b", x,
            "http://h:1", "U", "a b", "=");
        // A plus stays a plus. Reading it as a space, as form encoding does, would turn the
        // password a+b into "a b".
        row("password with plus", "http://h:1/get.php?username=U&password=a+b", x, "http://h:1",
            "U", "a+b", "=");
        // Without a scheme and host there is nothing to build the server address from, so the
        // parameters alone do not make it xtream.
        row("get.php not a URL", "get.php?username=U&password=P", m, "", "", "", "=");

        // Rules 2 and 3: the API scripts.
        row("player_api.php", "http://api.host:25461/player_api.php?username=U&password=P", x,
            "http://api.host:25461", "U", "P", "=");
        // The parameters come in the opposite order here, so they have to be found by name and not
        // by position.
        row("panel_api.php", "http://api.host/panel_api.php?password=P&username=U", x,
            "http://api.host", "U", "P", "=");
        row("player_api.php without password",
            "http://api.host:25461/player_api.php?username=U", m, "", "", "", "=");

        // Rule 4: stream links, first match, case-sensitive.
        row("live stream", "http://host.tv:8080/live/U/P/123.ts", x, "http://host.tv:8080", "U",
            "P", "");
        row("movie stream", "https://host.tv/movie/U/P/55.mkv", x, "https://host.tv", "U", "P",
            "");
        row("series stream", "http://host.tv/series/U/P/9.mp4", x, "http://host.tv", "U", "P",
            "");
        // The link is picked out of the surrounding words. The text has three words, but the first
        // is "see", so the three-word rule could not have taken it.
        row("stream inside text", "see http://h:2/live/U/P/1.ts now", x, "http://h:2", "U", "P",
            "");
        // Credentials in a path are cut at the slashes and taken literally, so & and # survive
        // here, unlike a raw # in the query of a get.php link.
        row("stream credentials with & and #", "http://h:2/live/a&b/p#1/1.ts", x, "http://h:2",
            "a&b", "p#1", "");
        // With the stream rule out, the path has four segments, too many for the short path rule,
        // so the link falls through to m3u.
        row("upper-case LIVE is not a stream link", "http://h:2/LIVE/U/P/1.ts", m, "", "", "",
            "=");
        // Rule 1 refuses this link for its missing password, but that does not end the detection:
        // rule 4 then reads U and P from the path. The url is empty because the profile is now
        // described by host and credentials.
        row("get.php without password that is a stream link",
            "http://h:2/live/U/P/get.php?username=U", x, "http://h:2", "U", "P", "");

        // Rule 5: three words.
        row("three words", "http://host.tv:8080 U P", x, "http://host.tv:8080", "U", "P", "");
        // A run of blanks or tabs is one separator; splitting at each blank would produce an empty
        // extra word and break the count of three.
        row("three words, runs of spaces and tabs", "http://host.tv  U\tP", x, "http://host.tv",
            "U", "P", "");
        row("three words, password with % and &", "http://host.tv U 5%&x", x, "http://host.tv",
            "U", "5%&x", "");
        // The first word has to look like a web address; the count alone is not enough.
        row("three words not starting with http", "host.tv U P", m, "", "", "", "=");
        row("two words", "http://host.tv U", m, "", "", "", "=");
        row("four words", "http://host.tv U P Q", m, "", "", "", "=");

        // Rule 6: short paths.
        row("short path", "http://host.tv/a/b", x, "http://host.tv", "a", "b", "");
        // One trailing slash adds no third segment, and port 81 stays in the host.
        row("short path with slash", "https://host.tv:81/a/b/", x, "https://host.tv:81", "a", "b",
            "");
        // This splits into two words, so rule 5 does not apply and the space becomes part of the
        // user name.
        row("short path, two words", "http://host.tv/my user/pass", x, "http://host.tv",
            "my user", "pass", "");
        row("short path, four words", "http://host.tv/a b c d/e", x, "http://host.tv", "a b c d",
            "e", "");
        row("three words win over a short path", "http://host.tv/my user/pa ss", x,
            "http://host.tv/my", "user/pa", "ss", "");
        row("short path, segments with & % #", "http://host.tv/a&b/50%#x", x, "http://host.tv",
            "a&b", "50%#x", "");
        // A dot in either segment rules out credentials, which keeps file links such as list.m3u
        // as playlists.
        row("short path with a file", "http://host.tv/a/list.m3u", m, "", "", "", "=");
        row("short path, dotted user", "http://host.tv/a.b/c", m, "", "", "", "=");
        // The longest segment still accepted has 29 characters; the next row, with 30, becomes
        // m3u.
        row("short path, 29 characters", "http://host.tv/a/" + QString(29, QLatin1Char('p')), x,
            "http://host.tv", "a", QString(29, QLatin1Char('p')), "");
        row("short path, 30 characters", "http://host.tv/a/" + QString(30, QLatin1Char('p')), m,
            "", "", "", "=");
        // The same length limit holds for the user segment.
        row("short path, long user", "http://host.tv/" + QString(30, QLatin1Char('u')) + "/b", m,
            "", "", "", "=");
        row("three segments", "http://host.tv/a/b/c", m, "", "", "", "=");

        // Rule 7 and names.
        row("plain m3u", "https://lists.example/tv.m3u8", m, "", "", "", "=");
        // A null name is replaced by the default "My Server", whichever type is detected.
        row("empty name", "https://lists.example/tv.m3u8", m, "", "", "", "=", QString(),
            QStringLiteral("My Server"));
        row("empty name, xtream", "http://host.tv/a/b", x, "http://host.tv", "a", "b", "",
            QString(), QStringLiteral("My Server"));
    }

    void detect()
    {
        QFETCH(QString, link);
        QFETCH(QString, name);
        // The id is made from the current time in milliseconds, so the clock is read before the
        // call and again after it to bracket the value.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const ServerProfile p = PlaylistForms::_detectServerType(link, name);
        QFETCH(QString, type);
        QFETCH(QString, host);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, url);
        QFETCH(QString, expectedName);
        QCOMPARE(p.type, type);
        QCOMPARE(p.host, host);
        QCOMPARE(p.username, username);
        QCOMPARE(p.password, password);
        // Expands the "=" shorthand of the table; other values, including the empty one, are
        // compared as written.
        QCOMPARE(p.url, url == QLatin1String("=") ? link : url);
        QCOMPARE(p.name, expectedName);
        // A newly detected profile must not come out active or carry account limits, which the
        // link cannot tell.
        QVERIFY(!p.isActive);
        QVERIFY(!p.expirationDate);
        QVERIFY(!p.maxConnections);
        bool numeric = false;
        const qint64 id = p.id.toLongLong(&numeric);
        QVERIFY(numeric);
        QVERIFY(id >= before && id <= QDateTime::currentMSecsSinceEpoch());
    }

    // A form that lacks a required field returns an invalid QVariant, which the made column
    // records. The name is never required.
    void forms_data()
    {
        QTest::addColumn<QStringList>("fields"); // tab, then its fields
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("name");

        QTest::newRow("link") << QStringList{"api", "  http://h/a/b  ", " Home "} << true << "Home";
        QTest::newRow("link empty") << QStringList{"api", "   ", "Home"} << false << "";
        QTest::newRow("link, empty name") << QStringList{"api", "http://h/a/b", "  "} << true
                                          << "My Server";
        QTest::newRow("xtream") << QStringList{"xtream", " http://h:1 ", " u ", " p ", " N "}
                                << true << "N";
        // Blanks are trimmed before the check, so a password of two spaces counts as empty.
        QTest::newRow("xtream, empty password")
            << QStringList{"xtream", "http://h:1", "u", "  ", "N"} << false << "";
        QTest::newRow("xtream, empty user name")
            << QStringList{"xtream", "http://h:1", "", "p", "N"} << false << "";
        QTest::newRow("xtream, empty address") << QStringList{"xtream", "", "u", "p", "N"}
                                               << false << "";
        QTest::newRow("xtream, empty name") << QStringList{"xtream", "http://h:1", "u", "p", ""}
                                            << true << "My Server";
    }

    void forms()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, made);
        QFETCH(QString, name);
        PlaylistForms forms;
        // The first entry picks the form and the rest are its arguments: an api row needs three
        // entries in all, an xtream row five. A shorter row would index past the end of the list.
        const QVariant v = fields[0] == QLatin1String("api")
                               ? forms.apiProfile(fields[1], fields[2])
                               : forms.xtreamProfile(fields[1], fields[2], fields[3], fields[4]);
        QCOMPARE(v.isValid(), made);
        // There is no profile to unpack from an invalid variant.
        if (!made)
            return;
        const auto p = v.value<ServerProfile>();
        QCOMPARE(p.name, name);
        if (fields[0] == QLatin1String("xtream")) {
            QCOMPARE(p.type, QStringLiteral("xtream"));
            QCOMPARE(p.host, fields[1].trimmed());
            QCOMPARE(p.username, fields[2].trimmed());
            QCOMPARE(p.password, fields[3].trimmed());
            QCOMPARE(p.url, QString());
        } else {
            QCOMPARE(p.host, QStringLiteral("http://h"));
        }
    }

    void edited_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addRow("xtream") << "xtream";
        QTest::addRow("m3u") << "m3u";
    }

    void edited()
    {
        QFETCH(QString, type);
        ServerProfile p;
        // Each field starts with a known old value, so the comparisons below can tell a field that
        // was kept from one that was overwritten.
        p.id = QStringLiteral("17");
        p.type = type;
        p.host = QStringLiteral("http://old");
        p.url = QStringLiteral("http://old/list.m3u");
        p.username = QStringLiteral("old");
        p.password = QStringLiteral("old");
        p.isActive = true;
        const ServerProfile e = PlaylistForms().editedProfile(p, QStringLiteral(" New "),
                                                              QStringLiteral(" http://new "),
                                                              QStringLiteral(" "),
                                                              QStringLiteral(" pw "));
        // The id and the active flag have to survive an edit, so that the result still stands for
        // the same profile.
        QCOMPARE(e.id, p.id);
        QCOMPARE(e.name, QStringLiteral("New"));
        QCOMPARE(e.isActive, true);
        if (type == QLatin1String("xtream")) {
            QCOMPARE(e.host, QStringLiteral("http://new"));
            QCOMPARE(e.username, QString()); // empty values are stored as entered
            QCOMPARE(e.password, QStringLiteral("pw"));
            QCOMPARE(e.url, p.url);
        } else {
            QCOMPARE(e.url, QStringLiteral("http://new"));
            QCOMPARE(e.host, p.host);
            QCOMPARE(e.username, p.username);
        }
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerDetection)
#include "test_server_detection.moc"
