#include "http_client.h"

#include "common/wait.h"
#include "fakes/body_server.h"
#include "fakes/fake_server.h"

#include <QHostAddress>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(RedirectPolicy)

namespace {

const auto shortTimeout = 300ms;
const auto longTimeout = 10s;

// "مرحبا" in windows-1256 and in UTF-8.
const QByteArray arabic1256("\xE3\xD1\xCD\xC8\xC7");
const QString arabic = QStringLiteral("مرحبا");

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

FakeResponse with(FakeResponse r, const std::function<void(FakeResponse &)> &change)
{
    change(r);
    return r;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void statuses_data();
    void statuses();
    void requestHeadersReachServer();
    void redirects_data();
    void redirects();
    void gzip_data();
    void gzip();
    void charsets_data();
    void charsets();
    void failures_data();
    void failures();
    void refusedConnection();
    void bodyMethods_data();
    void bodyMethods();
    void bodyLimit_data();
    void bodyLimit();
    void endlessBodyStopsNearTheLimit();
    void cutBodiesAreNeverWhole();

private:
    HttpClient m_http;
};

void TestHttpClient::statuses_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200 with body") << FakeResponse::ok("hello") << 200 << QByteArray("hello");
    QTest::newRow("200 empty") << FakeResponse::ok({}) << 200 << QByteArray();
    QTest::newRow("204") << FakeResponse::status(204) << 204 << QByteArray();
    QTest::newRow("404 keeps its body") << FakeResponse::status(404, "missing") << 404 << QByteArray("missing");
    QTest::newRow("500") << FakeResponse::status(500, "boom") << 500 << QByteArray("boom");
    QTest::newRow("401") << FakeResponse::status(401) << 401 << QByteArray();
}

void TestHttpClient::statuses()
{
    QFETCH(FakeResponse, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    FakeServer server;
    server.route(QStringLiteral("/r"), answer);
    const HttpResponse r = test::wait(m_http.get(server.url(QStringLiteral("/r")), {}, longTimeout));
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, body);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(!r.timedOut);
}

void TestHttpClient::requestHeadersReachServer()
{
    FakeServer server;
    FakeResponse answer = FakeResponse::ok("x");
    answer.headers = {{"X-Custom-Reply", "yes"}};
    server.route(QStringLiteral("/h"), answer);
    const HttpHeaders sent{{"User-Agent", "okhttp/4.9.0"}, {"Accept", "*/*"}, {"X-Token", "a b&c"}};
    const HttpResponse r =
        test::wait(m_http.get(server.url(QStringLiteral("/h?username=u%26x&password=p")), sent, longTimeout));

    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("x-custom-reply"), QByteArray("yes")); // names ignore case
    QCOMPARE(r.header("X-CUSTOM-REPLY"), QByteArray("yes"));
    QVERIFY(!r.hasHeader("x-absent"));
    const QList<FakeRequest> got = server.requests(QStringLiteral("/h"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("GET"));
    for (const auto &[name, value] : sent)
        QCOMPARE(got[0].header(name), value);
    QCOMPARE(got[0].queryValue(QStringLiteral("username")), QStringLiteral("u&x"));
}

void TestHttpClient::redirects_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<RedirectPolicy>("policy");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    for (int code : {301, 302, 307, 308}) {
        const QByteArray c = QByteArray::number(code);
        QTest::newRow(c + " followed") << code << RedirectPolicy::Follow << 200 << QByteArray("target");
        QTest::newRow(c + " kept") << code << RedirectPolicy::Manual << code << QByteArray();
    }
}

void TestHttpClient::redirects()
{
    QFETCH(int, code);
    QFETCH(RedirectPolicy, policy);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    FakeServer server;
    const QString target = server.base() + QStringLiteral("/target");
    server.route(QStringLiteral("/from"), FakeResponse::redirect(code, target));
    server.route(QStringLiteral("/target"), FakeResponse::ok("target"));
    const HttpResponse r = test::wait(m_http.get(server.url(QStringLiteral("/from")), {}, longTimeout, policy));

    QCOMPARE(r.status, status);
    QCOMPARE(r.body, body);
    if (policy == RedirectPolicy::Manual) {
        QCOMPARE(r.header("Location"), target.toUtf8());
        QCOMPARE(server.requests(QStringLiteral("/target")).size(), 0);
    }
}

void TestHttpClient::gzip_data()
{
    QTest::addColumn<bool>("handSet");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<int>("lines");

    QTest::newRow("Qt's own Accept-Encoding") << false << true << 20000;
    QTest::newRow("hand-set Accept-Encoding") << true << true << 20000;
    QTest::newRow("hand-set, plain answer") << true << false << 20000;
    // Past 10 MiB a body that inflates more than 40:1 is not an attack but a long list of
    // near-identical lines; it must arrive whole.
    QTest::newRow("Qt's own, 200,000 lines") << false << true << 200000;
    QTest::newRow("hand-set, 200,000 lines") << true << true << 200000;
}

void TestHttpClient::gzip()
{
    QFETCH(bool, handSet);
    QFETCH(bool, compressed);
    QFETCH(int, lines);

    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"News Channel HD\" tvg-logo=\"\" group-title=\"News\",News Channel HD\n"
                "http://panel.example:8080/live/username/password/"
                + QByteArray::number(i) + ".ts\n";
    if (lines > 100000)
        QVERIFY(text.size() > 40 * gzipBytes(text).size() && text.size() > 10 * 1024 * 1024);
    FakeServer server;
    FakeResponse answer = FakeResponse::ok(text);
    answer.gzip = compressed;
    server.route(QStringLiteral("/z"), answer);
    HttpHeaders headers;
    if (handSet)
        headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, deflate")));
    const HttpResponse r = test::wait(m_http.get(server.url(QStringLiteral("/z")), headers, longTimeout));

    QCOMPARE(r.status, 200);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.body.size(), text.size());
    QCOMPARE(r.body, text);
}

void TestHttpClient::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");

    QTest::newRow("undeclared UTF-8") << arabic.toUtf8() << QByteArray() << arabic;
    QTest::newRow("undeclared UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + arabic.toUtf8() << QByteArray() << arabic;
    QTest::newRow("undeclared, not UTF-8: Latin-1")
        << QByteArray("caf\xE9 \xFF") << QByteArray() << QStringLiteral("café ÿ");
    QTest::newRow("undeclared, one stray byte: only its line is Latin-1")
        << arabic.toUtf8() + "\ncaf\xE9\r\n" + arabic.toUtf8() + "\r" + arabic.toUtf8() << QByteArray()
        << arabic + QStringLiteral("\ncafé\r\n") + arabic + u'\r' + arabic;
    QTest::newRow("undeclared, a mark inside a line is text")
        << QByteArray("caf\xE9\n\xEF\xBB\xBFx") << QByteArray() << QStringLiteral("café\n\uFEFFx");
    QTest::newRow("undeclared, every leading mark dropped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF") + arabic.toUtf8() << QByteArray() << arabic;
    QTest::newRow("undeclared, leading marks before a Latin-1 body")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "caf\xE9")
        << QByteArray() << QStringLiteral("café");
    QTest::newRow("declared utf-8, every leading mark dropped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + arabic.toUtf8() << QByteArray("utf-8") << arabic;
    QTest::newRow("declared windows-1256") << arabic1256 << QByteArray("windows-1256") << arabic;
    QTest::newRow("declared ISO-8859-1") << QByteArray("caf\xE9") << QByteArray("ISO-8859-1") << QStringLiteral("café");
    QTest::newRow("declared ISO-8859-1 wins over valid UTF-8")
        << QByteArray("\xC3\xA9") << QByteArray("iso-8859-1") << QStringLiteral("Ã©");
    QTest::newRow("declared utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + arabic.toUtf8() << QByteArray("UTF-8")
                                             << arabic;
    QTest::newRow("unknown charset falls back") << arabic.toUtf8() << QByteArray("x-made-up") << arabic;
}

void TestHttpClient::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);

    FakeServer server;
    server.route(QStringLiteral("/t"), FakeResponse::ok(bytes, "audio/x-mpegurl", charset));
    const HttpResponse r = test::wait(m_http.get(server.url(QStringLiteral("/t")), {}, longTimeout));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.charset, charset.toLower());
    QCOMPARE(r.text(), text);
    QCOMPARE(decodeBody(bytes, charset), text); // the same rule off the network, on any thread
}

void TestHttpClient::failures_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("timedOut");

    const QByteArray body(200, 'x');
    QTest::newRow("silent server") << with({}, [](FakeResponse &r) { r.silent = true; }) << true;
    QTest::newRow("slow start") << with(FakeResponse::ok(body), [](FakeResponse &r) { r.delay = 5s; }) << true;
    // Bytes keep coming, so only a total deadline (not an inactivity one) ends this.
    QTest::newRow("trickling body") << with(FakeResponse::ok(body), [](FakeResponse &r) { r.trickle = 50ms; })
                                    << true;
    QTest::newRow("closed mid-body") << with(FakeResponse::ok(body), [](FakeResponse &r) { r.closeAfter = 10; })
                                     << false;
    QTest::newRow("malformed answer") << with({}, [](FakeResponse &r) { r.raw = "garbage\r\n\r\n"; }) << false;
    QTest::newRow("corrupt gzip")
        << with(FakeResponse::ok("x"), [](FakeResponse &r) {
               r.headers = {{"Content-Encoding", "gzip"}};
               r.body = "\x1f\x8b not really gzip";
           })
        << false;
}

void TestHttpClient::failures()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, timedOut);

    FakeServer server;
    server.route(QStringLiteral("/f"), answer);
    // Hand-set Accept-Encoding so the corrupt body reaches our own inflater.
    const HttpResponse r = test::wait(m_http.get(server.url(QStringLiteral("/f")),
                                                 {{"Accept-Encoding", "gzip"}}, shortTimeout));
    QCOMPARE(r.timedOut, timedOut);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!r.is(200));
}

void TestHttpClient::refusedConnection()
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()));
    const HttpResponse r = test::wait(m_http.get(url, {}, longTimeout));
    QCOMPARE(r.status, 0);
    QVERIFY(!r.timedOut);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!r.error.contains(QStringLiteral("/x"))); // the address never shows in errors
}

void TestHttpClient::bodyMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("POST json") << QByteArray("POST") << QByteArray(R"({"device_id":"AA:BB"})");
    QTest::newRow("POST empty") << QByteArray("POST") << QByteArray();
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
    QTest::newRow("DELETE with body") << QByteArray("DELETE") << QByteArray("{}");
}

void TestHttpClient::bodyMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    FakeServer server;
    server.route(QStringLiteral("/rest/v1/playlists"), [](const FakeRequest &req) {
        return FakeResponse::status(req.method == "POST" ? 201 : 204, req.method == "POST" ? "[]" : "");
    });
    const QUrl url = server.url(QStringLiteral("/rest/v1/playlists?id=eq.7"));
    const HttpHeaders headers{{"apikey", "k"}, {"Content-Type", "application/json"}, {"Prefer", "return=minimal"}};
    const HttpResponse r = test::wait(method == "POST" ? m_http.post(url, headers, body, longTimeout)
                                                       : m_http.deleteResource(url, headers, longTimeout, body));

    QCOMPARE(r.status, method == "POST" ? 201 : 204);
    const QList<FakeRequest> got = server.requests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, method);
    QCOMPARE(got[0].body, body);
    QCOMPARE(got[0].rawQuery, QByteArray("id=eq.7"));
    for (const auto &[name, value] : headers)
        QCOMPARE(got[0].header(name), value);
}

void TestHttpClient::bodyLimit_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("handSet");
    QTest::addColumn<bool>("refused");

    const qint64 limit = 1024 * 1024;
    const QByteArray atLimit(limit, 'a');
    const QByteArray overLimit(limit + 1, 'a');
    QTest::newRow("plain, at the limit") << FakeResponse::ok(atLimit) << false << false;
    QTest::newRow("plain, one byte over") << FakeResponse::ok(overLimit) << false << true;
    FakeResponse chunked = FakeResponse::ok(overLimit);
    chunked.trickle = 1ms;
    chunked.trickleBytes = 64 * 1024;
    QTest::newRow("over, arriving in pieces") << chunked << false << true;
    // Compressed, a few kilobytes; inflated, over the limit: the limit is on what it inflates to.
    FakeResponse zipped = FakeResponse::ok(overLimit);
    zipped.gzip = true;
    QTest::newRow("gzip inflating past the limit") << zipped << false << true;
    QTest::newRow("hand-set gzip inflating past the limit") << zipped << true << true;
    FakeResponse zippedFits = FakeResponse::ok(atLimit);
    zippedFits.gzip = true;
    QTest::newRow("gzip inflating to the limit") << zippedFits << false << false;
}

void TestHttpClient::bodyLimit()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, handSet);
    QFETCH(bool, refused);

    HttpClient http;
    http.setBodyLimit(1024 * 1024);
    FakeServer server;
    server.route(QStringLiteral("/b"), answer);
    HttpHeaders headers;
    if (handSet)
        headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip")));
    const HttpResponse r = test::wait(http.get(server.url(QStringLiteral("/b")), headers, longTimeout));
    if (refused) {
        QVERIFY(!r.error.isEmpty());
        QVERIFY(r.body.isEmpty());
    } else {
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.body.size(), 1024 * 1024);
    }
}

// While the caller's thread is busy, Qt must not go on buffering the body by itself: what the
// server can push is bounded by the limit and a few megabytes of buffers, never by how long the
// caller was away.
void TestHttpClient::endlessBodyStopsNearTheLimit()
{
    const qint64 limit = 16 * 1024 * 1024;
    HttpClient http;
    http.setBodyLimit(limit);
    BodyServer server;
    std::optional<HttpResponse> answer;
    auto run = [&]() -> QCoro::Task<> { answer = co_await http.get(server.url(QStringLiteral("/endless")), {}, longTimeout); };
    auto task = run();
    QVERIFY(QTest::qWaitFor([&] { return server.sent() > 0; }, test::scaled(5000)));
    QThread::msleep(1500); // the caller is busy elsewhere
    QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, test::scaled(10000)));
    QCOMPARE(answer->error, QStringLiteral("body too large"));
    QVERIFY(answer->body.isEmpty());
    QVERIFY2(server.sent() < limit + 64 * 1024 * 1024, qPrintable(QString::number(server.sent())));
}

// A server that breaks the connection inside a body: whatever the framing (a declared length, the
// chunks' last-chunk mark, a gzip stream's own end), a body that stopped short of it is a failed
// exchange and never a 200 with part of the bytes. Every tenth load is sent whole and must arrive.
void TestHttpClient::cutBodiesAreNeverWhole()
{
    const QByteArray framings[] = {"chunked", "sized", "gzip-chunked", "gzip-sized", "gzip-unsized"};
    const QByteArray closes[] = {"fin", "half", "rst"};
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    BodyServer server;
    const int loads = 600;
    int cut = 0;
    int whole = 0;
    QStringList accepted;
    QMap<QByteArray, int> acceptedBy;
    for (int i = 0; i < loads; ++i) {
        const QByteArray framing = framings[random.bounded(int(std::size(framings)))];
        const bool sendWhole = i % 10 == 9;
        // A reset may drop bytes the reader had not taken yet: a whole body ends in an orderly close.
        const QByteArray close = closes[random.bounded(sendWhole ? 2 : int(std::size(closes)))];
        const qint64 bytes = 100 + random.bounded(40000);
        const int permille = sendWhole ? -1 : random.bounded(1001);
        const bool handSet = random.bounded(2) == 1;
        const QString path = QStringLiteral("/cut/%1/%2/%3/%4")
                                 .arg(QString::fromLatin1(framing))
                                 .arg(bytes)
                                 .arg(permille)
                                 .arg(QString::fromLatin1(close));
        HttpHeaders headers;
        if (handSet)
            headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip")));
        const HttpResponse r = test::wait(m_http.get(server.url(path), headers, longTimeout));
        if (sendWhole) {
            ++whole;
            QVERIFY2(r.is(200), qPrintable(path + QStringLiteral(": ") + r.error));
            QCOMPARE(r.body, BodyServer::playlistText(bytes));
            continue;
        }
        ++cut;
        if (r.is(200)) {
            ++acceptedBy[framing];
            accepted.append(path + (handSet ? QStringLiteral(" (hand-set encoding)") : QString())
                            + QStringLiteral(", %1 of %2 bytes").arg(r.body.size()).arg(bytes));
        } else {
            QVERIFY(r.body.isEmpty());
        }
    }
    qInfo("%d loads: %d cut, %d whole; %lld cut bodies accepted", loads, cut, whole, qint64(accepted.size()));
    for (auto it = acceptedBy.cbegin(); it != acceptedBy.cend(); ++it)
        qInfo("  accepted %s: %d", it.key().constData(), it.value());
    QVERIFY2(accepted.isEmpty(), qPrintable(accepted.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
