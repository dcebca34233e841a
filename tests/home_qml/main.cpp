#include "app_provider.h"
#include "common/wait.h"
#include "focus_navigator.h"
#include "fonts.h"
#include "home_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQuickTest>

// What the home scenes need beside the screen: the one state holder over the prepared
// database, and ways to put history, favourites and TMDB rows into it.
class HomeTest : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QObject *provider() const { return AppProvider::instance(); }

    // Back to a fresh start: nothing watched, no favourites, no TMDB rows, nothing playing.
    Q_INVOKABLE void reset()
    {
        AppProvider *p = AppProvider::instance();
        DatabaseService *db = p->databaseService();
        test::wait(p->stopPlayback());
        test::wait(db->clearHistory());
        for (const StreamModel &f : test::wait(db->getFavorites()))
            test::wait(db->removeFavorite(f.id));
        reloadDashboard();
        for (StreamListModel *row : tmdbRows())
            row->clear();
    }

    Q_INVOKABLE void addHistory(const QString &id, qint64 position, qint64 duration)
    {
        test::wait(AppProvider::instance()->databaseService()->updateWatchProgress(id, position,
                                                                                   duration));
    }

    Q_INVOKABLE void reloadDashboard() { test::wait(AppProvider::instance()->_loadDashboard()); }

    // Fills one TMDB row ("trendingMovies", "netflixLatest", ...) with TMDB items.
    Q_INVOKABLE void setTmdbRow(const QString &row, const QVariantList &items)
    {
        AppProvider *p = AppProvider::instance();
        StreamList rows;
        for (const QVariant &v : items) {
            const QVariantMap m = v.toMap();
            StreamModel s;
            s.id = QStringLiteral("tmdb_") + m.value(QStringLiteral("id")).toString();
            s.name = m.value(QStringLiteral("name")).toString();
            s.streamType = m.value(QStringLiteral("type")).toString();
            s.categoryName = QStringLiteral("TMDB");
            s.isSeries = s.streamType == QLatin1String("series");
            rows.append(s);
        }
        auto *model = p->property(row.toUtf8().constData()).value<StreamListModel *>();
        if (model)
            model->replace(rows);
    }

    // Holds a key down long enough to auto-repeat (QtTest cannot mark a repeat).
    Q_INVOKABLE void holdKey(QQuickItem *item, int key, int repeats)
    {
        QQuickWindow *w = item ? item->window() : nullptr;
        if (!w)
            return;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        for (int i = 0; i < repeats; ++i) {
            QKeyEvent rep(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(w, &rep);
        }
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }

private:
    static QList<StreamListModel *> tmdbRows()
    {
        AppProvider *p = AppProvider::instance();
        return {p->trendingMovies(), p->trendingSeries(),    p->netflixLatest(),
                p->disneyLatest(),   p->amazonPrimeLatest(), p->shahidLatest()};
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        registerFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        FocusNavigator::install();
        prepareDatabase();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraHomeTest", 1, 0, "HomeTest", &m_helper);
    }

    void cleanupTestCase() { AppProvider::destroyInstance(); }

private:
    // The shared database of this run's data folder, filled before the holder first reads it.
    static void prepareDatabase()
    {
        DatabaseService *db = DatabaseService::shared();
        test::wait(db->clearAllStreams());
        test::wait(db->saveStreams(homecat::catalogue(QStringLiteral("http://127.0.0.1:9"))));
        ServerProfile server;
        server.id = QStringLiteral("1700000000000");
        server.name = QStringLiteral("Home Test");
        server.type = QStringLiteral("m3u");
        server.url = QStringLiteral("http://127.0.0.1:9/list.m3u");
        server.isActive = true;
        test::wait(db->saveServer(server));
        AppSettings settings;
        settings.language = QStringLiteral("en");
        test::wait(db->saveSettings(settings));
    }

    HomeTest m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(home_qml, Setup)

#include "main.moc"
