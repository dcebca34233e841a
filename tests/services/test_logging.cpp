#include "common/log_capture.h"
#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_tmdb.h"
#include "fakes/fake_xtream.h"
#include "http_client.h"
#include "logging.h"
#include "m3u_service.h"
#include "tmdb_service.h"
#include "xtream_service.h"

#include <QStringList>
#include <QtTest>

using namespace std::chrono_literals;

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void redactsCredentialsInUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        QTest::newRow("player api query")
            << "http://h.example:8080/player_api.php?username=alice&password=s3cret&action=get_live_streams"
            << "http://h.example:8080/player_api.php?username=***&password=***&action=get_live_streams";
        QTest::newRow("export query") << "http://h.example/get.php?username=a&password=b&type=m3u_plus&output=ts"
                                      << "http://h.example/get.php?username=***&password=***&type=m3u_plus&output=ts";
        QTest::newRow("key names ignore case") << "https://api.example/3/search?API_KEY=abc&query=Dune"
                                               << "https://api.example/3/search?API_KEY=***&query=Dune";
        QTest::newRow("token and key") << "https://b.example/rest?token=t0k&key=k3y&select=*"
                                       << "https://b.example/rest?token=***&key=***&select=*";
        QTest::newRow("encoded value") << "http://h.example/get.php?password=p%26ss%3Dword&x=1"
                                       << "http://h.example/get.php?password=***&x=1";
        QTest::newRow("user info") << "http://alice:s3cret@h.example/list.m3u"
                                   << "http://***@h.example/list.m3u";
        QTest::newRow("user without password") << "http://alice@h.example/list.m3u"
                                               << "http://***@h.example/list.m3u";
        QTest::newRow("live path") << "http://h.example:8080/live/alice/s3cret/123.ts"
                                   << "http://h.example:8080/live/***/***/123.ts";
        QTest::newRow("movie path") << "http://h.example/movie/alice/s3cret/55.mkv"
                                    << "http://h.example/movie/***/***/55.mkv";
        QTest::newRow("series path") << "http://h.example/series/alice/s3cret/9001.mp4"
                                     << "http://h.example/series/***/***/9001.mp4";
        QTest::newRow("timeshift path") << "http://h.example/timeshift/alice/s3cret/60/2024-01-01:10-00/7.ts"
                                        << "http://h.example/timeshift/***/***/60/2024-01-01:10-00/7.ts";
        QTest::newRow("fragment") << "https://h.example/cb#access_token=abc"
                                  << "https://h.example/cb#***";
        QTest::newRow("nothing secret") << "https://image.example/t/p/w500/poster.jpg?size=2"
                                        << "https://image.example/t/p/w500/poster.jpg?size=2";
        QTest::newRow("live path without account") << "http://h.example/live/1.ts"
                                                   << "http://h.example/live/1.ts";
        QTest::newRow("not a url") << "::"
                                   << "<invalid url>";
    }

    void redactsCredentialsInUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(logging::redactedUrl(QUrl(url, QUrl::StrictMode)), expected);
    }

    void redactsUrlsInsideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in a message") << "GET http://h.example/live/u/p/1.ts failed: timed out"
                                      << "GET http://h.example/live/***/***/1.ts failed: timed out";
        QTest::newRow("two urls") << "from http://a:b@x.example/ to https://y.example/?token=z"
                                  << "from http://***@x.example/ to https://y.example/?token=***";
        QTest::newRow("quoted") << "option refused: \"http://x.example/?password=z\""
                                << "option refused: \"http://x.example/?password=***\"";
        QTest::newRow("plain text") << "no url here"
                                    << "no url here";
    }

    void redactsUrlsInsideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(logging::redacted(text), expected);
    }

    void currentErrorIsRedacted()
    {
        QString described;
        try {
            throw std::runtime_error("no answer from http://h.example/get.php?username=alice&password=s3cret");
        } catch (...) {
            described = logging::currentError();
        }
        QCOMPARE(described, "no answer from http://h.example/get.php?username=***&password=***");
    }

    // Real requests with credentials in every place a URL carries them, against fakes on
    // 127.0.0.1, with every category switched on: the log tells what happened and never the secrets.
    void noCredentialReachesTheLog()
    {
        const QString user = QStringLiteral("alice-user");
        const QString password = QStringLiteral("Pa55-secret");
        FakeServer server;
        FakeXtream panel(server, user, password);
        panel.fillSample(3, 3, 1);
        FakeResponse silent;
        silent.silent = true;
        panel.override(QStringLiteral("get_vod_streams"), silent);
        server.route(QStringLiteral("/list.m3u"), FakeResponse::status(404));
        FakeTmdb tmdb;
        tmdb.setTrending(QStringLiteral("movie"), FakeResponse::status(500));
        HttpClient http;

        const test::LogCapture log(QStringLiteral("zavora.*=true"));

        const XtreamService xtream(panel.host(), user, password, {400ms, 400ms, 400ms, 400ms}, &http);
        QVERIFY(test::wait(xtream.authenticate()).has_value());
        QVERIFY(test::wait(xtream.fetchMovies()).isEmpty()); // silent: times out
        M3uService m3u(&http);
        const QUrl withUserInfo(server.base() + QStringLiteral("/list.m3u"));
        QUrl listUrl = withUserInfo;
        listUrl.setUserName(user);
        listUrl.setPassword(password);
        QVERIFY(test::wait(m3u.parseFromUrl(listUrl.toString())).isEmpty());
        const TmdbService tmdbService(tmdb.options({1s, 1s, 1s, 1s}), &http);
        QVERIFY(test::wait(tmdbService.fetchTrendingMovies()).isEmpty());

        const QStringList lines = log.lines();
        // The requests were logged (so the check below looks at real lines) ...
        QVERIFY2(lines.filter(QStringLiteral("player_api.php")).size() >= 2, qPrintable(lines.join('\n')));
        QVERIFY2(!lines.filter(QStringLiteral("timed out")).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY2(!lines.filter(QStringLiteral("/list.m3u")).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY2(!lines.filter(QStringLiteral("/trending/movie")).isEmpty(), qPrintable(lines.join('\n')));
        // ... and no line holds a secret.
        for (const QString &secret : {user, password, FakeTmdb::kApiKey}) {
            const QStringList leaks = lines.filter(secret);
            QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
        }
    }

    // Without a rule every category stays silent.
    void silentByDefault()
    {
        if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set for this run");
        for (const QLoggingCategory *category : {&lcDb(), &lcHttp(), &lcXtream(), &lcM3u(), &lcTmdb(), &lcPlayer(),
                                                 &lcPlayback(), &lcLoader(), &lcDownload(), &lcDiscovery()}) {
            QVERIFY2(!category->isWarningEnabled(), category->categoryName());
            QVERIFY2(!category->isDebugEnabled(), category->categoryName());
            QVERIFY2(!category->isCriticalEnabled(), category->categoryName());
        }
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
