#include "m3u_service.h"

#include "common/wait.h"
#include "fakes/fake_server.h"

#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QByteArray playlistUtf8 = QStringLiteral("#EXTM3U\r\n#EXTINF:-1 tvg-id=\"j\" group-title=\"أخبار\",الجزيرة\r\n"
                                               "http://h/1.ts\r\n#EXTINF:-1,Film (2020)\r\nhttp://h/2.mp4\r\n")
                                    .toUtf8();
const QStringList expected{QStringLiteral("الجزيرة|أخبار|live"), QStringLiteral("Film (2020)|عام / General|movie")};

// "#EXTINF:-1 group-title="أخبار",الجزيرة" in windows-1256.
const QByteArray playlist1256("#EXTINF:-1 group-title=\"\xC3\xCE\xC8\xC7\xD1\",\xC7\xE1\xCC\xD2\xED\xD1\xC9\nhttp://h/1.ts\n");

QStringList summary(const StreamList &list)
{
    QStringList out;
    for (const StreamModel &s : list)
        out.append(s.name + u'|' + s.categoryName + u'|' + s.streamType);
    return out;
}

FakeResponse silentAnswer()
{
    FakeResponse r;
    r.silent = true;
    return r;
}

FakeResponse gzipped(QByteArray body)
{
    FakeResponse r = FakeResponse::ok(std::move(body));
    r.gzip = true;
    return r;
}

} // namespace

class TestM3uService : public QObject {
    Q_OBJECT

private slots:
    void parseFromUrl_data();
    void parseFromUrl();
    void manualRedirectSendsPlainGet_data();
    void manualRedirectSendsPlainGet();
    void unusableLinks_data();
    void unusableLinks();
    void playlistChoices_data();
    void playlistChoices();

private:
    HttpClient m_http;
};

void TestM3uService::parseFromUrl_data()
{
    QTest::addColumn<FakeResponse>("first");  // answer of /list.m3u
    QTest::addColumn<FakeResponse>("second"); // answer of /moved.m3u
    QTest::addColumn<bool>("clientFollows");
    QTest::addColumn<QStringList>("entries");

    const FakeResponse unused = FakeResponse::status(500);
    const FakeResponse good = FakeResponse::ok(playlistUtf8, "audio/x-mpegurl");
    const QString moved = QStringLiteral("/moved.m3u"); // relative: resolved against the link

    QTest::newRow("200") << good << unused << true << expected;
    QTest::newRow("client follows 302") << FakeResponse::redirect(302, moved) << good << true << expected;
    QTest::newRow("client follows 301") << FakeResponse::redirect(301, moved) << good << true << expected;
    QTest::newRow("manual 301") << FakeResponse::redirect(301, moved) << good << false << expected;
    QTest::newRow("manual 302") << FakeResponse::redirect(302, moved) << good << false << expected;
    QTest::newRow("manual 302, target 404") << FakeResponse::redirect(302, moved) << FakeResponse::status(404)
                                            << false << QStringList{};
    QTest::newRow("manual 307 is not handled") << FakeResponse::redirect(307, moved) << good << false
                                               << QStringList{};
    QTest::newRow("301 without location") << FakeResponse::status(301) << good << true << QStringList{};
    QTest::newRow("404") << FakeResponse::status(404, playlistUtf8) << unused << true << QStringList{};
    QTest::newRow("500") << FakeResponse::status(500, playlistUtf8) << unused << true << QStringList{};
    QTest::newRow("silent server times out") << silentAnswer() << unused << true << QStringList{};
    QTest::newRow("silent redirect target times out") << FakeResponse::redirect(302, moved) << silentAnswer()
                                                      << false << QStringList{};
    QTest::newRow("undeclared UTF-8 Arabic") << FakeResponse::ok(playlistUtf8, "text/plain") << unused << true
                                             << expected;
    QTest::newRow("declared windows-1256") << FakeResponse::ok(playlist1256, "audio/x-mpegurl", "windows-1256")
                                           << unused << true << QStringList{QStringLiteral("الجزيرة|أخبار|live")};
    QTest::newRow("undeclared windows-1256: read as Arabic")
        << FakeResponse::ok(playlist1256, "audio/x-mpegurl") << unused << true
        << QStringList{QStringLiteral("الجزيرة|أخبار|live")};
    QTest::newRow("undeclared, not UTF-8: Latin-1")
        << FakeResponse::ok("#EXTINF:-1,Caf\xE9\nhttp://h/1\n") << unused << true
        << QStringList{QStringLiteral("Café|عام / General|live")};
    QTest::newRow("undeclared, one stray byte: the other names stay UTF-8")
        << FakeResponse::ok(QByteArray("#EXTINF:-1,Caf\xE9\nhttp://h/1\n#EXTINF:-1,الجزيرة\nhttp://h/2\n"))
        << unused << true
        << QStringList{QStringLiteral("Café|عام / General|live"), QStringLiteral("الجزيرة|عام / General|live")};
    QTest::newRow("declared ISO-8859-1 over UTF-8 bytes")
        << FakeResponse::ok("#EXTINF:-1,Caf\xC3\xA9\nhttp://h/1\n", "text/plain", "iso-8859-1") << unused << true
        << QStringList{QStringLiteral("CafÃ©|عام / General|live")};
    QTest::newRow("gzip") << gzipped(playlistUtf8) << unused << true << expected;
    QTest::newRow("empty body") << FakeResponse::ok({}) << unused << true << QStringList{};
}

void TestM3uService::parseFromUrl()
{
    QFETCH(FakeResponse, first);
    QFETCH(FakeResponse, second);
    QFETCH(bool, clientFollows);
    QFETCH(QStringList, entries);

    FakeServer server;
    server.route(QStringLiteral("/list.m3u"), first);
    server.route(QStringLiteral("/moved.m3u"), second);
    M3uService::Options options;
    options.timeout = 300ms;
    options.redirectTimeout = 300ms;
    options.redirects = clientFollows ? RedirectPolicy::Follow : RedirectPolicy::Manual;
    M3uService m3u(&m_http, options);

    const StreamList list = test::wait(m3u.parseFromUrl(server.url(QStringLiteral("/list.m3u?u=a&p=b")).toString()));
    QCOMPARE(summary(list), entries);
}

void TestM3uService::manualRedirectSendsPlainGet_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("301") << 301;
    QTest::newRow("302") << 302;
}

void TestM3uService::manualRedirectSendsPlainGet()
{
    QFETCH(int, code);

    FakeServer server;
    server.route(QStringLiteral("/list.m3u"), FakeResponse::redirect(code, server.base() + QStringLiteral("/moved.m3u?x=1")));
    server.route(QStringLiteral("/moved.m3u"), FakeResponse::ok(playlistUtf8));
    M3uService::Options options;
    options.redirects = RedirectPolicy::Manual;
    M3uService m3u(&m_http, options);

    QCOMPARE(test::wait(m3u.parseFromUrl(server.url(QStringLiteral("/list.m3u")).toString())).size(), 2);
    const QList<FakeRequest> got = server.requests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].header("user-agent"), QByteArray("okhttp/4.9.0"));
    QCOMPARE(got[0].header("accept"), QByteArray("*/*"));
    QCOMPARE(got[0].header("connection").toLower(), QByteArray("keep-alive"));
    QCOMPARE(got[1].path, QStringLiteral("/moved.m3u"));
    QCOMPARE(got[1].rawQuery, QByteArray("x=1"));
    // Only what the client adds by itself (its own User-Agent), none of the first request's headers.
    QVERIFY(got[1].header("user-agent") != "okhttp/4.9.0");
    QVERIFY(!got[1].hasHeader("accept"));
}

void TestM3uService::unusableLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("empty") << QString();
    QTest::newRow("not a link") << QStringLiteral("just words");
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/list.m3u");
}

void TestM3uService::unusableLinks()
{
    QFETCH(QString, link);
    M3uService m3u(&m_http);
    QVERIFY(test::wait(m3u.parseFromUrl(link)).isEmpty());
}

// What the user set on a playlist: its user agent goes with the request, and its encoding wins
// over what the server declares (or leaves out).
void TestM3uService::playlistChoices_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("userAgent");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("sentAgent");
    QTest::addColumn<QStringList>("entries");

    const QStringList arabic{QStringLiteral("الجزيرة|أخبار|live")};
    QTest::newRow("nothing set") << FakeResponse::ok(playlist1256, "audio/x-mpegurl", "iso-8859-1") << QString()
                                 << QString() << QByteArray("okhttp/4.9.0")
                                 << QStringList{QStringLiteral("ÇáÌÒíÑÉ|ÃÎÈÇÑ|live")};
    QTest::newRow("forced windows-1256 over a wrong charset")
        << FakeResponse::ok(playlist1256, "audio/x-mpegurl", "iso-8859-1") << QString() << "windows-1256"
        << QByteArray("okhttp/4.9.0") << arabic;
    QTest::newRow("forced UTF-8 over a wrong charset")
        << FakeResponse::ok(playlistUtf8, "audio/x-mpegurl", "iso-8859-1") << QString() << "utf-8"
        << QByteArray("okhttp/4.9.0") << expected;
    QTest::newRow("an encoding nobody knows is ignored")
        << FakeResponse::ok(playlistUtf8, "audio/x-mpegurl") << QString() << "no-such-encoding"
        << QByteArray("okhttp/4.9.0") << expected;
    QTest::newRow("the user's user agent") << FakeResponse::ok(playlistUtf8, "audio/x-mpegurl") << "Box/2 (TV)"
                                           << QString() << QByteArray("Box/2 (TV)") << expected;
}

void TestM3uService::playlistChoices()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, userAgent);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, sentAgent);
    QFETCH(QStringList, entries);

    FakeServer server;
    server.route(QStringLiteral("/list.m3u"), answer);
    M3uService m3u(&m_http);
    const StreamList list = test::wait(m3u.parseFromUrl(server.url(QStringLiteral("/list.m3u")).toString(),
                                                        {.userAgent = userAgent, .encoding = encoding}));
    QCOMPARE(summary(list), entries);
    QCOMPARE(server.requests(QStringLiteral("/list.m3u")).size(), 1);
    QCOMPARE(server.requests(QStringLiteral("/list.m3u")).first().header("User-Agent"), sentAgent);
}

QTEST_GUILESS_MAIN(TestM3uService)
#include "test_m3u_service.moc"
