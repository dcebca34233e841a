// Playlists and Xtream lists whose connection breaks inside the body, through the holder's load
// paths against a real database file: a cut body never replaces or adds to what is stored, and
// the failure is reported the way other network failures are. A whole Xtream list, saved in
// portions while it is decoded, stores exactly what decoding it whole gives.
#include "api_security.h"
#include "app_provider.h"
#include "logging.h"
#include "m3u_service.h"
#include "xtream_json.h"

#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using xtream::EntryKind;

namespace {

QMutex capturedMutex;
QStringList captured;

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker lock(&capturedMutex);
    captured << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
}

// The warnings of the HTTP client while it lives.
class HttpWarnings {
public:
    HttpWarnings()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zavora.http.warning=true"));
        const QMutexLocker lock(&capturedMutex);
        captured.clear();
        m_previous = qInstallMessageHandler(capture);
    }
    ~HttpWarnings()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    HttpWarnings(const HttpWarnings &) = delete;
    HttpWarnings &operator=(const HttpWarnings &) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&capturedMutex);
        return captured;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// A list of `count` generated entries with what panels also send among them: elements that are
// no entry, escapes, raw controls and a title that is a number.
QByteArray oddList(EntryKind kind, int count)
{
    QByteArray body = FakeXtream::generatedEntries(kind, count, 4);
    body.chop(1);
    const QByteArray idKey = kind == EntryKind::Series ? "series_id" : "stream_id";
    // Ids of their own per kind: the catalogue keeps one entry per id.
    const QByteArray id = QByteArray::number(990001 + 10 * int(kind));
    body += R"(,7,null,{"name":"no id"},{")" + idKey + R"(":)" + id + R"(,"name":"Tab\there \u0041\" and\u0009a raw	tab","category_id":"2"},)"
            + R"({")" + idKey + R"(":)" + id + R"(2,"name":1917,"category_id":"99","rating":7.25})" + "]";
    return body;
}

// The stored form of entries, sorted (a read of the catalogue follows its indexes' order).
QStringList rowsOf(const StreamList &entries)
{
    QStringList rows;
    for (const StreamModel &s : entries)
        rows << QStringList{s.id, s.name, s.url, s.streamType, s.categoryName, s.iconUrl, s.rating,
                            QString::number(s.isSeries)}
                    .join(QLatin1Char('|'));
    rows.sort();
    return rows;
}

QByteArray playlist(int channels)
{
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < channels; ++i)
        text += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"News\",Channel "
                + QByteArray::number(i) + "\nhttp://127.0.0.1/live/" + QByteArray::number(i) + ".ts\n";
    return text;
}

// The answer with its connection dropped at a random point inside the framed body (never at its
// end: a chunked body keeps back at least its last chunk, a sized one at least its last byte).
FakeResponse cutAnswer(const QByteArray &body, const QByteArray &contentType, const QString &framing,
                       QRandomGenerator &random)
{
    FakeResponse r = FakeResponse::ok(body, contentType);
    r.gzip = framing.startsWith(QLatin1String("gzip"));
    r.chunked = framing.endsWith(QLatin1String("chunked"));
    const qint64 payload = r.gzip ? gzipBytes(body).size() : body.size();
    r.closeAfter = random.bounded(payload); // the chunks' framing only adds to what is kept back
    return r;
}

} // namespace

class TestCutLists : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeXtream> m_xtream;
    quint32 m_seed = 0;

    std::unique_ptr<AppProvider> provider()
    {
        auto p = std::make_unique<AppProvider>(m_db.get(), false);
        p->setXtreamTimeouts({2000ms, 2000ms, 2000ms, 10000ms});
        M3uService::Options options;
        options.timeout = 5000ms;
        p->setM3uOptions(options);
        AppProvider::CatalogueTimings t;
        t.backgroundDelay = 1h; // no background download unless a test runs one
        t.sampleWait = test::scaled(1500ms);
        t.workerTimeout = test::scaled(5000ms);
        p->setCatalogueTimings(t);
        p->setTmdbListWait(100ms);
        return p;
    }

    qint64 count(const QString &type) { return test::wait(m_db->countStreamsByType(type)); }

    ServerProfile m3uProfile(const QString &path) const
    {
        ServerProfile p;
        p.id = QStringLiteral("7");
        p.name = QStringLiteral("List");
        p.type = QStringLiteral("m3u");
        p.url = m_server->base() + path;
        return p;
    }

    static QStringList cutWarnings(const QStringList &lines)
    {
        QStringList out;
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("body cut short")) || line.contains(QLatin1String("bad compressed body")))
                out << line;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
        qunsetenv("ZAVORA_TMDB_API_KEY");
        qunsetenv("ZAVORA_BACKEND_URL");
        ApiSecurity::reload();
        m_seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", m_seed);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<DatabaseService>(m_dir->filePath("zavora_v4.db"));
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->isListening());
        m_xtream = std::make_unique<FakeXtream>(*m_server);
    }

    void cleanup()
    {
        m_xtream.reset();
        m_server.reset();
        m_db.reset();
        m_dir.reset();
    }

    void framings_data()
    {
        QTest::addColumn<QString>("framing");
        QTest::newRow("chunked") << "chunked";
        QTest::newRow("sized") << "sized";
        QTest::newRow("gzip, chunked") << "gzip-chunked";
        QTest::newRow("gzip, sized") << "gzip-sized";
    }

    // A list without movies is downloaded again at every start; a cut download leaves the
    // stored one as it was.
    void m3uStartKeepsTheStoredList_data() { framings_data(); }
    void m3uStartKeepsTheStoredList()
    {
        QFETCH(QString, framing);
        QRandomGenerator random(m_seed);
        ServerProfile profile = m3uProfile(QStringLiteral("/list.m3u"));
        profile.isActive = true;
        test::wait(m_db->saveServer(profile));
        test::wait(m_db->saveStreams(M3uService::parseBytes(playlist(1200))));
        QCOMPARE(count("live"), qint64(1200));

        const QByteArray longer = playlist(2000);
        for (int round = 0; round < 10; ++round) {
            const FakeResponse answer = cutAnswer(longer, "audio/x-mpegurl", framing, random);
            m_server->route(QStringLiteral("/list.m3u"), answer);
            m_server->clearRequests();
            const HttpWarnings warnings;
            auto p = provider();
            test::wait(p->_init());
            QVERIFY(p->isReady());
            QCOMPARE(m_server->requests(QStringLiteral("/list.m3u")).size(), 1);
            QVERIFY2(count("live") == 1200,
                     qPrintable(QStringLiteral("cut after %1 bytes: %2 stored").arg(answer.closeAfter).arg(count("live"))));
            QCOMPARE(cutWarnings(warnings.lines()).size(), 1);
        }
    }

    // Activating a playlist whose download breaks off shows the playlist error and stores none
    // of the part that came.
    void m3uActivationShowsTheError_data() { framings_data(); }
    void m3uActivationShowsTheError()
    {
        QFETCH(QString, framing);
        QRandomGenerator random(m_seed);
        const QByteArray text = playlist(2000);
        for (int round = 0; round < 5; ++round) {
            m_server->route(QStringLiteral("/list.m3u"), cutAnswer(text, "audio/x-mpegurl", framing, random));
            auto p = provider();
            test::wait(p->activateServer(m3uProfile(QStringLiteral("/list.m3u"))));
            QCOMPARE(p->errorMessageText(), QStringLiteral("لا يمكن تحميل قائمة التشغيل - تأكد من الرابط"));
            QCOMPARE(count("live") + count("movie") + count("series"), qint64(0));
        }
        // The same list sent whole loads.
        m_server->route(QStringLiteral("/list.m3u"), FakeResponse::ok(text, "audio/x-mpegurl"));
        auto p = provider();
        test::wait(p->activateServer(m3uProfile(QStringLiteral("/list.m3u"))));
        QCOMPARE(p->errorMessageText(), QString());
        QCOMPARE(count("live"), qint64(2000));
    }

    // A forced reload of a missing Xtream list that breaks off stores nothing of it and leaves
    // the stored lists alone.
    void xtreamReloadStoresNothingOfACutList_data() { framings_data(); }
    void xtreamReloadStoresNothingOfACutList()
    {
        QFETCH(QString, framing);
        QRandomGenerator random(m_seed);
        m_xtream->serveGenerated(300, 0, 0, 3);
        ServerProfile profile;
        profile.id = QStringLiteral("8");
        profile.type = QStringLiteral("xtream");
        profile.host = m_xtream->host();
        profile.username = m_xtream->username();
        profile.password = m_xtream->password();
        profile.isActive = true;
        test::wait(m_db->saveServer(profile));
        auto p = provider();
        test::wait(p->activateServer(profile));
        QCOMPARE(count("live"), qint64(300));
        QCOMPARE(count("movie"), qint64(0));

        const QByteArray movies = FakeXtream::generatedEntries(EntryKind::Movie, 1500, 3);
        for (int round = 0; round < 10; ++round) {
            m_xtream->override(QStringLiteral("get_vod_streams"), cutAnswer(movies, "application/json", framing, random));
            const HttpWarnings warnings;
            test::wait(p->loadData(QStringLiteral("movie"), true));
            QVERIFY(!p->isLoading());
            QCOMPARE(count("movie"), qint64(0));
            QCOMPARE(count("live"), qint64(300));
            QCOMPARE(cutWarnings(warnings.lines()).size(), 1);
        }
    }

    // Whole lists are saved a portion at a time while they are decoded; what is stored is what
    // decoding each list whole gives (every entry and field, categories and their counts), by
    // the activation's foreground loads and by the background download alike. The lists are
    // longer than a portion and a save's transaction, and hold elements that are no entry.
    void wholeListsStoreWhatTheirDecodeGives_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("activation") << false;
        QTest::newRow("background download") << true;
    }
    void wholeListsStoreWhatTheirDecodeGives()
    {
        QFETCH(bool, background);
        m_xtream->serveGenerated(0, 0, 0, 3);
        const QList<std::pair<EntryKind, QByteArray>> lists = {
            {EntryKind::Live, oddList(EntryKind::Live, 700)},
            {EntryKind::Movie, oddList(EntryKind::Movie, 1337)},
            {EntryKind::Series, oddList(EntryKind::Series, 911)},
        };
        for (const auto &[kind, body] : lists)
            m_xtream->override(xtream::streamsAction(kind), FakeResponse::json(body));
        ServerProfile profile;
        profile.id = QStringLiteral("1");
        profile.type = QStringLiteral("xtream");
        profile.host = m_xtream->host();
        profile.username = m_xtream->username();
        profile.password = m_xtream->password();
        profile.isActive = true;
        test::wait(m_db->saveServer(profile));
        auto p = provider();
        if (background) {
            // An instant start over a stored copy; the full lists then replace the copies.
            StreamList copies;
            for (const char *type : {"live", "movie"}) {
                StreamModel s;
                s.id = QStringLiteral("m3u_") + QLatin1String(type);
                s.name = QStringLiteral("Exported");
                s.url = QStringLiteral("http://127.0.0.1/1");
                s.streamType = QLatin1String(type);
                s.categoryName = QStringLiteral("Export");
                copies << s;
            }
            test::wait(m_db->saveStreams(copies));
            test::wait(p->_init());
            for (const QString type : {"movie", "series"}) {
                const QString action = type == QLatin1String("movie") ? "get_vod" : "get_series";
                test::wait(p->download()->_downloadAndSaveType(
                    p->xtreamService()->baseUrl() + "&action=" + (type == QLatin1String("movie") ? "get_vod_streams" : "get_series"),
                    action + "_categories", type));
            }
            QCOMPARE(p->movieLoadState(), QStringLiteral("done"));
            QCOMPARE(p->seriesLoadState(), QStringLiteral("done"));
        } else {
            test::wait(p->activateServer(profile));
            QCOMPARE(p->errorMessageText(), QString());
        }

        const xtream::Account account(m_xtream->host(), m_xtream->username(), m_xtream->password());
        XtreamService client(m_xtream->host(), m_xtream->username(), m_xtream->password());
        for (const auto &[kind, body] : lists) {
            const QString type = xtream::kindName(kind);
            if (background && kind == EntryKind::Live)
                continue; // the download leaves live channels alone
            const xtream::CategoryMap categories = test::wait(client.fetchCategories(xtream::categoriesAction(kind)));
            QVERIFY(!categories.isEmpty());
            const xtream::StreamDecode whole = xtream::decodeStreams(
                body, kind, categories, account, background ? xtream::Keys::OwnKind : xtream::Keys::Either);
            QVERIFY2(whole.complete && whole.skipped == 3,
                     qPrintable(QStringLiteral("%1: %2 skipped of %3").arg(type).arg(whole.skipped).arg(whole.elements)));
            const StreamList stored = test::wait(m_db->getStreamsByTypeAndCategory(type, QStringLiteral("الكل"), 100000));
            QCOMPARE(rowsOf(stored), rowsOf(whole.entries));

            QMap<QString, qint64> expected;
            for (const StreamModel &s : whole.entries)
                ++expected[s.categoryName];
            QMap<QString, qint64> counted;
            for (const auto &[name, n] : test::wait(m_db->getCategoryCounts(type)))
                counted.insert(name, n);
            QCOMPARE(counted, expected);
        }
        QCOMPARE(test::wait(m_db->incompleteTypes()), QStringList());
    }

    // The background download of a full list that breaks off keeps the exported copies, stores
    // none of the part that came and does not mark the type complete.
    void backgroundDownloadKeepsTheExport_data() { framings_data(); }
    void backgroundDownloadKeepsTheExport()
    {
        QFETCH(QString, framing);
        QRandomGenerator random(m_seed);
        m_xtream->serveGenerated(0, 0, 0, 3);
        ServerProfile profile;
        profile.id = QStringLiteral("1");
        profile.type = QStringLiteral("xtream");
        profile.host = m_xtream->host();
        profile.username = m_xtream->username();
        profile.password = m_xtream->password();
        profile.isActive = true;
        test::wait(m_db->saveServer(profile));
        StreamList copies;
        for (int i = 0; i < 40; ++i) {
            StreamModel s;
            s.id = QStringLiteral("m3u_%1").arg(i);
            s.name = QStringLiteral("Exported %1").arg(i);
            s.url = QStringLiteral("http://127.0.0.1/%1").arg(i);
            s.streamType = i == 0 ? QStringLiteral("live") : QStringLiteral("movie");
            s.categoryName = QStringLiteral("Export");
            copies << s;
        }
        test::wait(m_db->saveStreams(copies));
        auto p = provider();
        test::wait(p->_init());

        const QByteArray movies = FakeXtream::generatedEntries(EntryKind::Movie, 1500, 3);
        for (int round = 0; round < 10; ++round) {
            const FakeResponse answer = cutAnswer(movies, "application/json", framing, random);
            m_xtream->override(QStringLiteral("get_vod_streams"), answer);
            test::wait(p->download()->_downloadAndSaveType(p->xtreamService()->baseUrl() + "&action=get_vod_streams",
                                                           "get_vod_categories", "movie"));
            QCOMPARE(p->movieLoadState(), QStringLiteral("idle"));
            QVERIFY2(count("movie") == 39,
                     qPrintable(QStringLiteral("cut after %1 bytes: %2 stored").arg(answer.closeAfter).arg(count("movie"))));
            QCOMPARE(test::wait(m_db->getSetting("movies_complete")).value_or(QString()), QString());
        }
    }
};

QTEST_MAIN(TestCutLists)
#include "test_cut_lists.moc"
