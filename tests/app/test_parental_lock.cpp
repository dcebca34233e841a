#include "api_security.h"
#include "app_provider.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "common/records.h"
#include "common/holder_fixture.h"
#include "common/wait.h"

// The parental lock against a real catalogue file: blocked and adult categories leave every
// read the screens make (lists, counts, search, dashboard rows, favourites, history, channel
// numbers, the last channel) until the PIN is given, and come back when it is.
namespace {

StreamModel entry(const QString &id, const QString &name, const QString &type, const QString &category,
                  const QString &rating = {})
{
    StreamModel s;
    s.id = id;
    s.name = name;
    s.url = "http://127.0.0.1/" + id;
    s.streamType = type;
    s.categoryName = category;
    s.rating = rating;
    s.isSeries = type == "series";
    return s;
}

const QStringList kShown{"News One", "News Two", "Kids Fun"};
const QStringList kAdult{"Late Show", "Hot Night"};
const QStringList kBlocked{"Scary Film"};

} // namespace

class TestParentalLock : public QObject {
    Q_OBJECT

    test::HolderFixture m_data;

    void seed()
    {
        test::wait(m_data.db()->saveStreams({
            entry("1", "News One", "live", "News"),
            entry("2", "Late Show", "live", "XXX Adults"),
            entry("3", "News Two", "live", "News"),
            entry("4", "Hot Night", "live", "For Adults 18+"),
            entry("5", "Kids Fun", "live", "Kids"),
            entry("6", "Scary Film", "movie", "Horror", "8.1"),
            entry("7", "Nice Film", "movie", "Family", "7.5"),
        }));
        // The user's own lists hold locked entries too.
        test::wait(m_data.db()->addFavorite("2"));
        test::wait(m_data.db()->addFavorite("1"));
        test::wait(m_data.db()->updateWatchProgress("6", 10, 100));
        test::wait(m_data.db()->updateWatchProgress("7", 10, 100));
    }

    static AppSettings withPin(const QStringList &blocked = {"Horror"})
    {
        AppSettings s;
        s.parentalPin = "1234";
        s.blockedCategories = blocked;
        return s;
    }

    // Every name a screen can reach through the provider's reads.
    QStringList everythingShown(AppProvider &p)
    {
        QStringList names;
        for (const QString type : {"live", "movie"}) {
            names += test::namesOf(test::wait(m_data.db()->getStreamsByTypeAndCategory(type, "الكل", 200)));
            for (const auto &[category, count] : test::wait(m_data.db()->getCategoryCounts(type)))
                names += test::namesOf(test::wait(m_data.db()->getStreamsByTypeAndCategory(type, category, 200)));
            names += test::namesOf(test::wait(m_data.db()->searchStreams(type, "o")));
            names += test::namesOf(test::wait(m_data.db()->searchStreams(type, "%t%")));
            names += test::namesOf(test::wait(m_data.db()->getTopRatedStreams(type)));
            names += test::namesOf(test::wait(m_data.db()->getNewestStreams(type)));
        }
        test::wait(p.library()->reloadFavorites());
        test::wait(p.library()->reloadHistory());
        names += test::namesOf(p.favorites()->rows());
        names += test::namesOf(p.history()->rows());
        names.removeDuplicates();
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isolateInstallation());
    }

    void init()
    {
        QVERIFY(m_data.open());
        seed();
    }

    void cleanup()
    {
        m_data.close();
    }

    void adultNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adult");
        QTest::newRow("xxx") << "XXX Channels" << true;
        QTest::newRow("adults word") << "For Adults" << true;
        QTest::newRow("18+") << "Movies 18+" << true;
        QTest::newRow("+18 spaced") << "+ 18 VOD" << true;
        QTest::newRow("arabic") << "أفلام للكبار" << true;
        QTest::newRow("adult swim is for children") << "Adult Swim" << false;
        QTest::newRow("plain") << "News" << false;
        QTest::newRow("number inside a word") << "Top 180" << false;
    }

    void adultNames()
    {
        QFETCH(QString, name);
        QTEST(parental::isAdultName(name), "adult");
    }

    // What shows with each setting: nothing is hidden without a PIN, adult content shows when
    // the settings allow it, blocked categories never do while locked.
    void whatTheLockHides_data()
    {
        QTest::addColumn<AppSettings>("settings");
        QTest::addColumn<QStringList>("hidden");
        AppSettings none;
        none.blockedCategories = {"Horror"};
        QTest::newRow("no PIN") << none << QStringList{};
        QTest::newRow("PIN") << withPin() << (kAdult + kBlocked);
        AppSettings adultAllowed = withPin();
        adultAllowed.showAdultContent = true;
        QTest::newRow("PIN, adult content allowed") << adultAllowed << kBlocked;
        QTest::newRow("PIN, nothing blocked") << withPin({}) << kAdult;
    }

    void whatTheLockHides()
    {
        QFETCH(AppSettings, settings);
        QFETCH(QStringList, hidden);
        AppProvider p(m_data.db(), false);
        test::wait(p.updateSettings(settings));
        QStringList expected = kShown + kAdult + kBlocked + QStringList{"Nice Film"};
        for (const QString &name : hidden)
            expected.removeAll(name);
        expected.sort();
        QCOMPARE(everythingShown(p), expected);
    }

    void thePinOpensAndLockCloses()
    {
        AppProvider p(m_data.db(), false);
        test::wait(p.updateSettings(withPin()));
        ParentalLock *lock = p.lock();
        QVERIFY(lock->enabled());
        QVERIFY(lock->hiding());

        // The category list: locked categories are one row at the end, with what it hides.
        p.catalogue()->setCurrentType("live");
        test::wait(p.catalogue()->_showType("live", test::wait(m_data.db()->getCategoryCounts("live"))));
        const QStringList names = p.categories()->names();
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.first(), QString("الكل"));
        QVERIFY(names.contains("News") && names.contains("Kids"));
        QCOMPARE(names.last(), CatalogueBrowser::lockedRow());
        QCOMPARE(p.categories()->rows().constFirst().count, 3);
        QCOMPARE(p.categories()->rows().constLast().count, 2);
        QCOMPARE(test::namesOf(p.filteredStreams()->rows()), (QStringList{"News One", "News Two", "Kids Fun"}));
        // Asking for a locked category by name gives nothing.
        test::wait(p.filterByCategory("XXX Adults"));
        QCOMPARE(p.filteredStreams()->count(), 0);
        // The settings' category dialogs do not name them either.
        QCOMPARE(test::wait(p.categoryCounts("live")).size(), 2);

        QSignalSpy filterChanged(lock, &ParentalLock::filterChanged);
        QCOMPARE(lock->tryPin("9999").value("ok").toBool(), false);
        QVERIFY(lock->hiding());
        QCOMPARE(lock->tryPin("1234").value("ok").toBool(), true);
        QVERIFY(lock->unlocked());
        QVERIFY(!lock->hiding());
        QCOMPARE(filterChanged.count(), 1);
        QCOMPARE(everythingShown(p).size(), 7);
        test::wait(p.catalogue()->_showType("live", test::wait(m_data.db()->getCategoryCounts("live"))));
        QCOMPARE(p.categories()->names().constLast(), CatalogueBrowser::lockedRow()); // to lock again
        QCOMPARE(p.categories()->rows().constLast().count, 0);
        QVERIFY(p.categories()->names().contains("XXX Adults"));

        lock->lock();
        QVERIFY(lock->hiding());
        QCOMPARE(everythingShown(p), (QStringList{"Kids Fun", "News One", "News Two", "Nice Film"}));

        // A new PIN starts locked; removing the PIN hides nothing.
        AppSettings changed = withPin();
        changed.parentalPin = "4321";
        test::wait(p.updateSettings(changed));
        QVERIFY(!lock->unlocked());
        QVERIFY(lock->hiding());
        test::wait(p.updateSettings(AppSettings()));
        QVERIFY(!lock->enabled());
        QVERIFY(!lock->hiding());
    }

    // The backend copy of the user's lists is whole: the lock only hides.
    void theBackendCopyKeepsLockedEntries()
    {
        AppProvider p(m_data.db(), false);
        test::wait(p.updateSettings(withPin()));
        QCOMPARE(test::namesOf(test::wait(m_data.db()->getFavorites())), QStringList{"News One"});
        QCOMPARE(test::wait(m_data.db()->getFavorites(DatabaseService::LockScope::All)).size(), 2);
        QCOMPARE(test::namesOf(test::wait(m_data.db()->getHistory())), QStringList{"Nice Film"});
        QCOMPARE(test::wait(m_data.db()->getHistory(DatabaseService::LockScope::All)).size(), 2);
    }

    void wrongPinsAreSlowedDown()
    {
        AppProvider p(m_data.db(), false);
        test::wait(p.updateSettings(withPin()));
        ParentalLock *lock = p.lock();
        qint64 now = 1'000'000;
        lock->setClock([&now] { return now; });

        for (int i = 0; i < parental::Throttle::kFreeTries; ++i) {
            const QVariantMap attempt = lock->tryPin("0000");
            QCOMPARE(attempt.value("ok").toBool(), false);
            QCOMPARE(attempt.value("wait").toInt(), 0);
        }
        // Now even the right PIN is not heard until the wait is over.
        QCOMPARE(lock->secondsToWait(), 15);
        QVariantMap attempt = lock->tryPin("1234");
        QCOMPARE(attempt.value("ok").toBool(), false);
        QCOMPARE(attempt.value("wait").toInt(), 15);
        QVERIFY(!lock->unlocked());
        now += 14'000;
        QCOMPARE(lock->secondsToWait(), 1);
        now += 1'000;
        // One more wrong try doubles the wait.
        QCOMPARE(lock->tryPin("0000").value("wait").toInt(), 0);
        QCOMPARE(lock->secondsToWait(), 30);
        now += 30'000;
        QCOMPARE(lock->tryPin("1234").value("ok").toBool(), true);
        QVERIFY(lock->unlocked());
        // The right PIN forgets the count.
        lock->lock();
        QCOMPARE(lock->tryPin("0000").value("wait").toInt(), 0);
        QCOMPARE(lock->secondsToWait(), 0);
        QCOMPARE(ParentalLock::refusal(0, false), QString("Wrong PIN"));
        QCOMPARE(ParentalLock::refusal(0, true), QString("رمز خاطئ"));
    }

    // Numbers: the playlist's own first, then the rest after the highest in stored order; a
    // channel the lock hides has no number to zap to.
    // The count and the time of the last wrong try outlive the program: a restart in the
    // middle of a wait keeps it, and the next wrong try after it waits longer still.
    void wrongTriesSurviveARestart()
    {
        qint64 now = 1'765'000'000'000; // a real date's milliseconds
        {
            AppProvider p(m_data.db(), false);
            test::wait(p._init());
            test::wait(p.updateSettings(withPin()));
            p.lock()->setClock([&now] { return now; });
            for (int i = 0; i < parental::Throttle::kFreeTries; ++i)
                QCOMPARE(p.lock()->tryPin("0000").value("ok").toBool(), false);
            QCOMPARE(p.lock()->secondsToWait(), 15);
            test::wait(p.dispose());
        }
        now += 5'000;
        {
            AppProvider p(m_data.db(), false);
            p.lock()->setClock([&now] { return now; });
            test::wait(p._init());
            QCOMPARE(p.lock()->secondsToWait(), 10);
            QCOMPARE(p.lock()->tryPin("1234").value("wait").toInt(), 10);
            QVERIFY(!p.lock()->unlocked());
            now += 10'000;
            QCOMPARE(p.lock()->tryPin("0000").value("wait").toInt(), 0);
            QCOMPARE(p.lock()->secondsToWait(), 30);
            test::wait(p.dispose());
        }
        // A clock set back an hour waits the longest wait at most; the right PIN then forgets.
        now -= 3'600'000;
        {
            AppProvider p(m_data.db(), false);
            p.lock()->setClock([&now] { return now; });
            test::wait(p._init());
            QCOMPARE(p.lock()->secondsToWait(), int(parental::Throttle::kLongestWaitSeconds));
            now += parental::Throttle::kLongestWaitSeconds * 1000;
            QCOMPARE(p.lock()->tryPin("1234").value("ok").toBool(), true);
            test::wait(p.dispose());
        }
        {
            AppProvider p(m_data.db(), false);
            p.lock()->setClock([&now] { return now; });
            test::wait(p._init());
            QCOMPARE(p.lock()->secondsToWait(), 0);
            for (int i = 0; i < parental::Throttle::kFreeTries - 1; ++i)
                QCOMPARE(p.lock()->tryPin("0000").value("wait").toInt(), 0);
            QCOMPARE(p.lock()->secondsToWait(), 0);
            test::wait(p.dispose());
        }
    }

    void channelNumbers()
    {
        AppProvider p(m_data.db(), false);
        ChannelNumbers *numbers = p.numbers();
        test::wait(numbers->reload());
        QCOMPARE(numbers->numberOf("1"), 1);
        QCOMPARE(numbers->numberOf("5"), 5);
        QCOMPARE(numbers->numberOf("6"), 0); // a movie

        test::wait(m_data.db()->replaceChannelMarks({{"3", 101, false}, {"1", 100, false}}));
        test::wait(numbers->reload());
        QCOMPARE(numbers->numberOf("1"), 100);
        QCOMPARE(numbers->numberOf("3"), 101);
        QCOMPARE(numbers->numberOf("2"), 102);
        QCOMPARE(numbers->numberOf("5"), 104);
        QCOMPARE(test::wait(numbers->entryOf(101))->name, QString("News Two"));
        QVERIFY(!test::wait(numbers->entryOf(7)));

        test::wait(p.updateSettings(withPin()));
        QVERIFY(!test::wait(numbers->entryOf(102))); // "Late Show", adult
        QCOMPARE(numbers->numberOf("2"), 102);       // still its number
        QVERIFY(test::wait(numbers->entryOf(104)));

        // A new playlist starts without the old numbers.
        test::wait(m_data.db()->clearAllStreams());
        test::wait(numbers->reload());
        QCOMPARE(numbers->numberOf("1"), 0);
    }

    // An entry the panel marks adult is locked wherever it is filed, search included.
    void panelAdultMarks()
    {
        AppProvider p(m_data.db(), false);
        test::wait(m_data.db()->replaceChannelMarks({{"5", 0, true}}));
        test::wait(p.updateSettings(withPin()));
        QCOMPARE(everythingShown(p), (QStringList{"News One", "News Two", "Nice Film"}));
        QVERIFY(test::namesOf(test::wait(m_data.db()->searchStreams("live", "Fun"))).isEmpty());
        QVERIFY(!test::wait(m_data.db()->getStreamById("5")));
        // "Kids" held nothing else: it leaves the categories, its entry counts as locked.
        p.catalogue()->setCurrentType("live");
        test::wait(p.catalogue()->_showType("live", test::wait(m_data.db()->getCategoryCounts("live"))));
        QVERIFY(!p.categories()->names().contains("Kids"));
        QCOMPARE(p.categories()->rows().constFirst().count, 2);
        QCOMPARE(p.categories()->rows().constLast().count, 3);
        AppSettings adultAllowed = withPin();
        adultAllowed.showAdultContent = true;
        test::wait(p.updateSettings(adultAllowed));
        QCOMPARE(test::namesOf(test::wait(m_data.db()->searchStreams("live", "Fun"))), QStringList{"Kids Fun"});
    }

    void lastChannelToggles()
    {
        AppProvider p(m_data.db(), false);
        const StreamModel one = test::wait(m_data.db()->getStreamById("1")).value();
        const StreamModel five = test::wait(m_data.db()->getStreamById("5")).value();
        QVERIFY(!test::wait(p.playLastChannel()));
        test::wait(p.playStream(one));
        QVERIFY(!p.playback()->previousChannel());
        test::wait(p.playStream(five));
        QCOMPARE(p.playback()->previousChannel()->id, QString("1"));
        // A movie in between changes nothing.
        test::wait(p.playStream(test::wait(m_data.db()->getStreamById("7")).value()));
        test::wait(p.playStream(five));
        QCOMPARE(p.playback()->previousChannel()->id, QString("1"));

        QVERIFY(test::wait(p.playLastChannel()));
        QCOMPARE(p.currentStream()->id, QString("1"));
        QVERIFY(test::wait(p.playLastChannel()));
        QCOMPARE(p.currentStream()->id, QString("5"));

        // A channel locked meanwhile is not toggled to.
        test::wait(p.playStream(test::wait(m_data.db()->getStreamById("2")).value()));
        test::wait(p.playStream(five));
        test::wait(p.updateSettings(withPin()));
        QVERIFY(!test::wait(p.playLastChannel()));
        QCOMPARE(p.currentStream()->id, QString("5"));
    }
};

QTEST_GUILESS_MAIN(TestParentalLock)
#include "test_parental_lock.moc"
