/*
 * Checks AppProvider against a real SQLite file: start-up, category lists and their cache,
 * sorting, search, favourites, watch progress and failed saves. A typical slot writes rows through
 * the database service, makes a provider on the same database, drives it and compares what its
 * models and properties show. The work is asynchronous, so test::wait() waits for a task, while
 * QTRY_COMPARE polls for the outcome of search(), which is not waited for. init() opens the
 * database before each slot and cleanup() closes it afterwards.
 */
#include "api_security.h"
#include "app_provider.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "common/records.h"
#include "common/holder_fixture.h"
#include "common/wait.h"
#include <sqlite3.h>

namespace {

// Sets only the fields these tests compare or filter on, plus a URL made from the id; the others
// keep their defaults.
StreamModel entry(const QString &id, const QString &name, const QString &type,
                  const QString &category)
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = "http://127.0.0.1/" + id;
    s.streamType = type;
    s.categoryName = category;
    return s;
}

// Runs SQL on the file behind the service's back, as another program would.
void rawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // QCOMPARE returns from this helper only: a failure marks the test as failed, but the calling
    // slot carries on.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied before sqlite3_free() releases it, and the check comes last because
    // QVERIFY2 returns on failure and would skip the close.
    const QByteArray message = err ? QByteArray(err) : QByteArray();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, message.constData());
}

} // namespace

class TestAppProvider : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;

    // The slot owns the provider through the pointer, so it is destroyed when the slot returns,
    // before cleanup() closes the database.
    std::unique_ptr<AppProvider> provider()
    {
        return m_data.holder();
    }

    // Stores four live and two movie rows and waits until they are saved. The order matters:
    // neither type is stored alphabetically, so sorted and unsorted lists differ, and "Alpha"
    // beside "alpha" shows whether case counts.
    void seedLive()
    {
        test::wait(m_data.db()->saveStreams({
            entry("1", "beta", "live", "News"),
            entry("2", "Alpha", "live", "Sports"),
            entry("3", "alpha", "live", "Kids"),
            entry("4", "Zed", "live", "News"),
            entry("5", "Movie B", "movie", "Action"),
            entry("6", "Movie A", "movie", "Action"),
        }));
    }

private slots:
    void initTestCase()
    {
        // Installation settings of this run only: no TMDB key, no user config touched.
        QVERIFY(m_data.isolateInstallation());
    }

    void init()
    {
        QVERIFY(m_data.open());
    }

    void cleanup()
    {
        m_data.close();
    }

    // Looks at a provider on which _init() has not run, hence neither ready nor initialised. The
    // category list already holds its one fixed entry, the Arabic word for "all", which is also
    // the selection.
    void startValues()
    {
        auto p = provider();
        QCOMPARE(p->currentType(), QString("dashboard"));
        QCOMPARE(p->selectedCategory(), QString("الكل"));
        QCOMPARE(p->categories()->names(), QStringList{"الكل"});
        QCOMPARE(p->movieLoadState(), QString("idle"));
        QCOMPARE(p->episodeIndex(), -1);
        QVERIFY(!p->isReady());
        QVERIFY(!p->isInitialized());
        QVERIFY(!p->activeServer());
        QVERIFY(!p->errorMessage());
        QCOMPARE(p->settings(), AppSettings());
    }

    void disposeOnce()
    {
        auto p = provider();
        QSignalSpy changed(p.get(), &AppProvider::changed);
        test::wait(p->dispose());
        test::wait(p->dispose()); // a second call is harmless
        // Emitted by hand because a silent dispose() alone would prove nothing: the spy would
        // count 1 here if it were still connected.
        emit p->changed();
        QCOMPARE(changed.count(), 0); // listeners are gone
    }

    // In code order "A" is 65, "Z" 90, "a" 97 and "b" 98, which gives Alpha, Zed, alpha, beta. An
    // order that ignores case would put Zed last.
    void sortMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");
        // Code order: upper case sorts before lower case.
        QTest::newRow("live alphabetical") << "live"
                                           << "alphabetical"
                                           << QStringList{"Alpha", "Zed", "alpha", "beta"};
        // The categories in order are Kids, News, News, Sports, so alpha comes first and Alpha
        // last; beta and Zed share News and may swap.
        QTest::newRow("live by category") << "live"
                                          << "category"
                                          << QStringList{"alpha", "beta", "Zed", "Alpha"};
        QTest::newRow("live default keeps order") << "live"
                                                  << "default"
                                                  << QStringList{"beta", "Alpha", "alpha", "Zed"};
        // The mode under test is liveSortMode, so movies must keep their stored order, B before A,
        // even when it says alphabetical.
        QTest::newRow("movies never sorted") << "movie"
                                             << "alphabetical"
                                             << QStringList{"Movie B", "Movie A"};
    }

    void sortMode()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        seedLive();
        auto p = provider();
        AppSettings s;
        s.liveSortMode = mode;
        // The mode is set before the category is read, so the list is built under it.
        test::wait(p->updateSettings(s));
        p->catalogue()->setCurrentType(type);
        test::wait(p->filterByCategory("الكل"));
        QStringList got = test::namesOf(p->filteredStreams()->rows());
        if (mode == "category") {
            // Equal categories may come in either order; compare the category sequence.
            QStringList cats;
            for (const StreamModel &m : p->filteredStreams()->rows())
                cats << m.categoryName;
            QCOMPARE(cats, (QStringList{"Kids", "News", "News", "Sports"}));
            return;
        }
        QTEST(got, "expected");
    }

    // Hiding Sports must drop it from the category names and counts, while the "all" list still
    // shows its channel Alpha. "Nope" matches no stored category and must do no harm.
    void hiddenCategoriesLeaveTheListButNotAll()
    {
        seedLive();
        auto p = provider();
        AppSettings s;
        s.hiddenLiveCategories = {"Sports", "Nope"};
        test::wait(p->updateSettings(s));
        p->catalogue()->setCurrentType("live");
        // Counts are read and set by hand, then filtered: Kids 1, News 2 and Sports 1 go in, and
        // Sports must be gone afterwards.
        p->catalogue()->setCategoryCounts(test::wait(m_data.db()->getCategoryCounts("live")));
        p->catalogue()->_applyHiddenFilter("live");
        QCOMPARE(p->categories()->names(), (QStringList{"الكل", "Kids", "News"}));
        for (const auto &[name, count] : p->catalogue()->categoryCounts())
            QVERIFY(name != "Sports");
        test::wait(p->filterByCategory("الكل"));
        QVERIFY(test::namesOf(p->filteredStreams()->rows()).contains("Alpha"));

        // Other types and an empty list change nothing.
        QCOMPARE(p->catalogue()->_getHiddenCategories("dashboard"), QStringList{});
        // The stored list comes back as it was set, with "Nope" still in it; the dashboard type
        // has no hidden categories.
        QCOMPARE(p->catalogue()->_getHiddenCategories("live"), (QStringList{"Sports", "Nope"}));
    }

    void categoryListIsCachedUntilSettingsChange()
    {
        seedLive();
        auto p = provider();
        p->catalogue()->setCurrentType("movie");
        test::wait(p->filterByCategory("Action"));
        QCOMPARE(p->filteredStreams()->count(), 2);
        // The cache key is the type and the category joined by an underscore.
        QVERIFY(p->catalogue()->typeCache().contains("movie_Action"));

        // The second choice of the same category must not read the database again.
        test::wait(m_data.db()->clearAllStreams());
        test::wait(p->filterByCategory("Action"));
        QCOMPARE(p->filteredStreams()->count(), 2);

        // Saving the same settings again is enough to empty the cache. The next read then meets
        // the cleared database and gives 0 rows instead of 2.
        test::wait(p->updateSettings(p->settings()));
        QVERIFY(p->catalogue()->typeCache().isEmpty());
        test::wait(p->filterByCategory("Action"));
        QCOMPARE(p->filteredStreams()->count(), 0);
    }

    // Records the selected category at each notification. The first must already carry "News", so
    // the choice shows at once, and at least one more must follow before the task ends.
    void selectingACategoryNotifiesBeforeTheRead()
    {
        seedLive();
        auto p = provider();
        p->catalogue()->setCurrentType("live");
        QStringList seen;
        connect(p.get(), &AppProvider::changed, this, [&] { seen << p->selectedCategory(); });
        test::wait(p->filterByCategory("News"));
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.first(), QString("News"));
        QCOMPARE(test::namesOf(p->filteredStreams()->rows()), (QStringList{"beta", "Zed"}));
    }

    void searchOrderAndRestore()
    {
        seedLive();
        auto p = provider();
        p->catalogue()->setCurrentType("live");
        test::wait(p->filterByCategory("News"));

        QSignalSpy changed(p.get(), &AppProvider::changed);
        // Both searches start without waiting, so the first is still open when the second begins.
        // "zed" finds "Zed", so case does not count in a search.
        p->search("alp");
        p->search("zed");
        // Whichever search completes last decides the list.
        QTRY_COMPARE(test::namesOf(p->filteredStreams()->rows()), QStringList{"Zed"});

        // An empty query goes back to the list of the selected category, here News.
        p->search("");
        QTRY_COMPARE(test::namesOf(p->filteredStreams()->rows()), (QStringList{"beta", "Zed"}));

        // The dashboard type has no entries to search, so even "a", which occurs in several names,
        // leaves the list empty.
        p->catalogue()->setCurrentType("dashboard");
        p->search("a");
        QTRY_COMPARE(p->filteredStreams()->count(), 0);
    }

    // A category read or a search that answers after a newer request never replaces it.
    void lateAnswersNeverReplaceNewerOnes_data()
    {
        // The sequence column picks the branch in the slot; the other two hold the selection and
        // the rows that must remain once all reads have answered.
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("uncached category, then a cached one") << "categories"
                                                              << "Sports" << QStringList{"Alpha"};
        QTest::newRow("query, then the field cleared") << "cleared"
                                                       << "News" << QStringList{"beta", "Zed"};
        // The query wins over the list of Kids, although Kids stays selected. Zed belongs to News,
        // so a search is not limited to the selected category.
        QTest::newRow("uncached category, then a query") << "category, query"
                                                         << "Kids" << QStringList{"Zed"};
    }

    void lateAnswersNeverReplaceNewerOnes()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        seedLive();
        auto p = provider();
        p->catalogue()->setCurrentType("live");
        test::wait(p->filterByCategory("Sports")); // cached from now on
        test::wait(p->filterByCategory("News"));
        if (sequence == "categories") {
            // The task starts running when called and is kept unwaited, so its read is under way
            // while Sports is answered from the cache. Waiting for it afterwards lets the late
            // answer arrive before the checks.
            auto slow = p->filterByCategory("Kids"); // read from the file, answers last
            test::wait(p->filterByCategory("Sports"));
            test::wait(std::move(slow));
        } else if (sequence == "cleared") {
            p->search("alp");
            p->search("");
        } else {
            auto slow = p->filterByCategory("Kids");
            p->search("zed");
            test::wait(std::move(slow));
        }
        // Everything queued on the database has answered and been handed back: reads run in
        // order on one thread and their answers come back in that order, so the flows' single
        // reads were handed back before this later round trip's.
        test::wait(m_data.db()->database());
        QCOMPARE(p->selectedCategory(), category);
        QCOMPARE(test::namesOf(p->filteredStreams()->rows()), shown);
    }

    // Toggling the same film twice must leave no trace of it: after film, Alpha and film again,
    // only id "2" remains in both the id set and the list.
    void favouritesToggle()
    {
        seedLive();
        auto p = provider();
        const StreamModel film = entry("5", "Movie B", "movie", "Action");
        test::wait(p->toggleFavorite(film));
        QVERIFY(p->isFavorite("5"));
        QCOMPARE(p->favorites()->count(), 1);
        test::wait(p->toggleFavorite(entry("2", "Alpha", "live", "Sports")));
        QCOMPARE(p->favorites()->rows().first().id, QString("2")); // newest first
        test::wait(p->toggleFavorite(film));
        QVERIFY(!p->isFavorite("5"));
        QCOMPARE(p->favoriteIds(), QSet<QString>{"2"});
        QCOMPARE(p->favorites()->count(), 1);
    }

    void startUpChoosesActiveServer_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("activeIndex");
        QTest::addColumn<QString>("expected");
        // An activeIndex of -1 means that no server is flagged. With none stored the expected id
        // is empty; with some stored, the first one is taken.
        QTest::newRow("none stored") << QStringList{} << -1 << "";
        QTest::newRow("flagged one") << QStringList{"a", "b", "c"} << 1 << "b";
        QTest::newRow("first without flag") << QStringList{"a", "b"} << -1 << "a";
    }

    void startUpChoosesActiveServer()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, activeIndex);
        QFETCH(QString, expected);
        for (const QString &id : ids) {
            ServerProfile sp;
            sp.id = id;
            // indexOf() gives 0 or more for an id from the list, so -1 flags none. Each save is
            // waited for, which fixes the order in which the servers are stored.
            sp.isActive = ids.indexOf(id) == activeIndex;
            test::wait(m_data.db()->saveServer(sp));
        }
        test::wait(m_data.db()->saveSetting("language", "en"));
        auto p = provider();
        QSignalSpy changed(p.get(), &AppProvider::changed);
        test::wait(p->_init());
        QVERIFY(p->isInitialized());
        QVERIFY(p->isReady());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(p->settings().language, QString("en"));
        QCOMPARE(p->servers()->count(), ids.size());
        // Without an active server the left side is a null QString, which compares equal to the
        // empty expected text.
        QCOMPARE(p->activeServer() ? p->activeServer()->id : QString(), expected);
        QCOMPARE(p->hasActiveServer(), !expected.isEmpty());
    }

    // A failed start-up must still end as ready and initialised; the error message is what tells
    // it from a good one. Only the message's fixed Arabic beginning is compared, since the rest
    // depends on the failure.
    void startUpFailureIsReported()
    {
        // A data "folder" that is a file cannot hold a database.
        QFile blocker(m_data.path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DatabaseService broken(m_data.path("blocker/zavora_v4.db"));
        AppProvider p(&broken, false);
        test::wait(p._init());
        QVERIFY(p.isReady());
        QVERIFY(p.isInitialized());
        QVERIFY(p.errorMessage());
        QVERIFY2(p.errorMessage()->startsWith("خطأ في التهيئة: "), qPrintable(*p.errorMessage()));
    }

    // The expected value is position divided by duration, kept between 0 and 1: 50 of 100 gives
    // 0.5, 130 of 100 would be 1.3 and is cut to 1.0, and a duration of 0 gives 0.0 instead of a
    // division.
    void watchProgress_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("expected");
        QTest::newRow("half") << qint64(50) << qint64(100) << 0.5;
        QTest::newRow("not started") << qint64(0) << qint64(100) << 0.0;
        QTest::newRow("no duration") << qint64(30) << qint64(0) << 0.0;
        QTest::newRow("past the end") << qint64(130) << qint64(100) << 1.0;
    }

    void watchProgress()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        seedLive();
        // Written before the provider exists, so the progress can reach it only through the
        // history that _init() loads. The entry counts as history even at position 0.
        test::wait(m_data.db()->updateWatchProgress("5", position, duration));
        // History is read with the dashboard, which start-up loads for the active playlist.
        ServerProfile active;
        active.id = "1";
        active.type = "m3u";
        active.isActive = true;
        test::wait(m_data.db()->saveServer(active));
        auto p = provider();
        test::wait(p->_init());
        QCOMPARE(p->history()->count(), 1);
        QTEST(p->getWatchProgress("5"), "expected");
        QCOMPARE(p->getWatchProgress("unknown"), 0.0);
    }

    // Makes the database itself refuse the save. The DatabaseError must reach the caller of
    // updateSettings(), and changed must stay silent, so listeners do not hear of settings that
    // were not stored.
    void failedSettingsSaveEscapesWithoutNotifying()
    {
        test::wait(m_data.db()->saveSetting("probe", "1")); // creates the file
        // The trigger aborts every insert into settings. It can be created only once that table
        // exists, hence the probe setting before it.
        rawSql(m_data.dbPath(), "CREATE TRIGGER refuse BEFORE INSERT ON settings "
                                "BEGIN SELECT RAISE(ABORT, 'read-only installation'); END;");
        auto p = provider();
        QSignalSpy changed(p.get(), &AppProvider::changed);
        AppSettings s;
        s.language = "en";
        bool thrown = false;
        try {
            test::wait(p->updateSettings(s));
        } catch (const DatabaseError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(changed.count(), 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included below; the
// private slots are found and run through that meta-object.
QTEST_MAIN(TestAppProvider)
#include "test_app_provider.moc"
