// From an empty database to the home screen by the remote alone: the servers screen, the
// add-playlist dialog filled by key events with a link to a fake Xtream panel on 127.0.0.1,
// the playlist stored and activated, and the home screen in the start screen's place.
#include "api_security.h"
#include "app_provider.h"
#include "focus_navigator.h"
#include "fonts.h"

#include "common/wait.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Searches the visual tree (popups included: they live under the window's overlay).
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QString contentName(QQuickWindow *window)
{
    QObject *start = findItem(window->contentItem(), QStringLiteral("initialCheck"));
    if (!start)
        return {};
    auto *content = start->property("content").value<QObject *>();
    return content ? content->objectName() : QString();
}

} // namespace

class TestServersEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_data.isValid());
        qputenv("ZAVORA_CONFIG_DIR", m_config.path().toUtf8());
        qputenv("ZAVORA_DATA_DIR", m_data.path().toUtf8());
        qunsetenv("ZAVORA_TMDB_API_KEY");
        qunsetenv("ZAVORA_BACKEND_URL");
        qunsetenv("ZAVORA_QR_SERVICE_BASE");
        ApiSecurity::reload();
        registerFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        FocusNavigator::install();
    }

    void emptyDatabaseToHome_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("linkUser");
        QTest::addColumn<QString>("linkPassword");
        QTest::newRow("plain account") << "user"
                                       << "pass"
                                       << "user"
                                       << "pass";
        QTest::newRow("password with & and #") << "user"
                                               << "p&ss#1"
                                               << "user"
                                               << "p%26ss%231";
    }

    void emptyDatabaseToHome()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, linkUser);
        QFETCH(QString, linkPassword);

        FakeServer server;
        QVERIFY(server.isListening());
        FakeXtream panel(server, username, password);
        panel.fillSample(4, 3, 2);

        QTemporaryDir dir;
        DatabaseService db(dir.filePath(QStringLiteral("zavora_v4.db")));
        AppProvider provider(&db, false);
        AppProvider::CatalogueTimings timings;
        timings.backgroundDelay = 1h; // the background download is not part of this road
        provider.setCatalogueTimings(timings);
        provider.setTmdbListWait(100ms);
        auto starting = provider._init();
        test::wait(std::move(starting));
        QVERIFY(provider.isReady());
        QVERIFY(!provider.hasActiveServer());

        QQmlApplicationEngine engine;
        // However the test ends, the activation (which goes on with the dashboard after the
        // loading flag clears) has finished before the holder and the QML engine that waits
        // on it go away: the holder has been quiet for a second.
        struct Settle {
            AppProvider &p;
            ~Settle()
            {
                QElapsedTimer quiet;
                quiet.start();
                auto connection = QObject::connect(&p, &AppProvider::changed,
                                                   [&quiet] { quiet.restart(); });
                (void)QTest::qWaitFor([&] { return !p.isLoading() && quiet.elapsed() > 1000; }, 20000);
                QObject::disconnect(connection);
            }
        } settle{provider};
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties({{QStringLiteral("provider"), QVariant::fromValue(&provider)}});
        engine.load(QUrl(QStringLiteral("qrc:/Zavora/views/ZavoraApp.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The start screen shows the servers screen; its only card, the add card, has the focus.
        QTRY_COMPARE(contentName(window), QStringLiteral("serversScreen"));
        QQuickItem *addCard = findItem(window->contentItem(), QStringLiteral("addPlaylistCard"));
        QVERIFY(addCard);
        QTRY_VERIFY(addCard->hasActiveFocus());

        QTest::keyClick(window, Qt::Key_Return);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QObject *>(QStringLiteral("addPlaylistDialog")))
                    && dialog->property("opened").toBool());
        QTRY_COMPARE(window->activeFocusItem()->objectName(), QStringLiteral("apiName"));

        // Down to the link field, OK to edit, type, Back to leave editing, Down past the user agent
        // and the encoding (both left as they are) to the button.
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("apiLink"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(window->activeFocusItem()->objectName(), QStringLiteral("tv_field"));
        const QString link = panel.host() + QStringLiteral("/get.php?username=") + linkUser
                             + QStringLiteral("&password=") + linkPassword
                             + QStringLiteral("&type=m3u_plus");
        for (const QChar c : link)
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("apiLink"));
        QVERIFY(dialog->property("visible").toBool());
        for (const char *next : {"apiUserAgent", "apiEncoding", "apiAdd"}) {
            QTest::keyClick(window, Qt::Key_Down);
            QCOMPARE(window->activeFocusItem()->objectName(), QLatin1String(next));
        }
        QTest::keyClick(window, Qt::Key_Return);

        // Stored, activated, and the home screen in the start screen's place.
        QTRY_COMPARE_WITH_TIMEOUT(contentName(window), QStringLiteral("homeScreen"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading(), 20000);
        QCOMPARE(contentName(window), QStringLiteral("homeScreen"));
        QVERIFY(provider.errorMessage() == std::nullopt);
        QVERIFY(provider.activeServer().has_value());
        const ServerProfile active = *provider.activeServer();
        QCOMPARE(active.type, QStringLiteral("xtream"));
        QCOMPARE(active.host, panel.host());
        QCOMPARE(active.username, username);
        QCOMPARE(active.password, password);
        QCOMPARE(active.name, QStringLiteral("My Server"));
        auto listing = db.getServers();
        const QList<ServerProfile> stored = test::wait(std::move(listing));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, active.id);
        auto counting = db.countStreamsByType(QStringLiteral("live"));
        QCOMPARE(test::wait(std::move(counting)), 4);
    }
};

QTEST_MAIN(TestServersEndToEnd)
#include "test_servers_e2e.moc"
