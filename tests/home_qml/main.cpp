#include "app_provider.h"
#include "fakes/fake_server.h"
#include "fakes/fake_xtream.h"
#include "fakes/media_factory.h"
#include "common/focus_probe.h"
#include "common/quick_limits.h"
#include "common/real_playback.h"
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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest>

#include <memory>

// What the home scenes need beside the screen: the one state holder over the prepared
// database, and ways to put history, favourites and TMDB rows into it.
class HomeTest : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QObject *provider() const { return AppProvider::instance(); }

    // The quiet point between scene functions, which share this holder: no loading flow runs,
    // no download pass is under way, and every read and write queued on the database so far
    // has answered and been handed back (they run and answer in order). What one function
    // started ends here instead of running on into the next.
    Q_INVOKABLE void quiet()
    {
        AppProvider *p = AppProvider::instance();
        const auto idle = [p] { return !p->isLoading() && !p->download()->isRunning(); };
        if (!QTest::qWaitFor(idle, int(test::waitLimit().count())))
            qFatal("the holder did not come to rest");
        test::wait(p->databaseService()->database());
    }

    // Back to a fresh start: nothing watched, no favourites, no TMDB rows, nothing playing.
    Q_INVOKABLE void reset()
    {
        quiet();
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

    // Extra entries for one scene, and their removal (by id prefix) when it ends.
    Q_INVOKABLE void saveEntry(const QString &id, const QString &name, const QString &type, const QString &category)
    {
        const QString base = mediaBase().isEmpty() ? QStringLiteral("http://127.0.0.1:9") : mediaBase();
        test::wait(AppProvider::instance()->databaseService()->saveStream(homecat::entry(id, name, type, category, base)));
    }
    Q_INVOKABLE void removeEntries(const QString &type, const QString &idPrefix)
    {
        test::wait(AppProvider::instance()->databaseService()->removeStreamsByIdPrefix(type, idPrefix, 1'000'000));
        AppProvider::instance()->catalogue()->clearCache();
    }
    Q_INVOKABLE void reloadNumbers() { test::wait(AppProvider::instance()->numbers()->reload()); }

    // A catalogue entry by id, as the holder takes it.
    Q_INVOKABLE StreamModel entry(const QString &id)
    {
        const QString base = mediaBase().isEmpty() ? QStringLiteral("http://127.0.0.1:9") : mediaBase();
        for (const StreamModel &e : homecat::catalogue(base)) {
            if (e.id == id)
                return e;
        }
        return {};
    }

    Q_INVOKABLE void reloadDashboard() { test::wait(AppProvider::instance()->_loadDashboard()); }
    // Re-reads the history into the library, as playback does after saving a position.
    Q_INVOKABLE void reloadHistory() { test::wait(AppProvider::instance()->library()->reloadHistory()); }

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
        auto *model = p->discovery()->property(row.toUtf8().constData()).value<StreamListModel *>();
        if (!model)
            qFatal("no dashboard row named %s", qPrintable(row)); // a renamed row fails loudly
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

    // A server on 127.0.0.1 that answers every path with a short clip made by ffmpeg, so the
    // catalogue's streams really play; empty without ffmpeg.
    QString mediaBase()
    {
        if (!m_server) {
            m_mediaDir = std::make_unique<QTemporaryDir>();
            MediaFactory::ClipOptions clip;
            clip.width = 640;
            clip.height = 360;
            const QString path = MediaFactory::makeClip(m_mediaDir->path(), "clip.ts", 30, clip);
            QFile file(path);
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
                return {};
            const QByteArray media = file.readAll();
            m_server = std::make_unique<FakeServer>();
            m_server->setFallback([media](const FakeRequest &) {
                return FakeResponse::ok(media, "video/mp2t");
            });
        }
        return m_server->base();
    }

    // A fake Xtream panel on the same server (its streams play the clip); answers the profile a
    // user would add for it, or nothing without ffmpeg.
    Q_INVOKABLE QVariant startProvider()
    {
        if (mediaBase().isEmpty())
            return {};
        if (!m_provider) {
            m_provider = std::make_unique<FakeXtream>(*m_server);
            m_provider->fillSample(60, 240, 40);
        }
        ServerProfile p;
        p.id = QString::number(QDateTime::currentMSecsSinceEpoch());
        p.name = QStringLiteral("Fake Provider");
        p.type = QStringLiteral("xtream");
        p.host = m_provider->host();
        p.username = m_provider->username();
        p.password = m_provider->password();
        return QVariant::fromValue(p);
    }

    // A plain playlist link on the same server: three channels and a film, playing the clip.
    Q_INVOKABLE QString playlistUrl()
    {
        if (mediaBase().isEmpty())
            return {};
        const QString base = m_server->base();
        QByteArray list = "#EXTM3U\n";
        for (int i = 1; i <= 3; ++i)
            list += QStringLiteral("#EXTINF:-1 group-title=\"Walk\",Walk Channel %1\n%2/walk/%1.ts\n")
                        .arg(i)
                        .arg(base)
                        .toUtf8();
        list += QStringLiteral("#EXTINF:-1 group-title=\"Walk Films\",Walk Film (2020)\n%1/movie/walk.mp4\n")
                    .arg(base)
                    .toUtf8();
        m_server->route(QStringLiteral("/walk.m3u"), FakeResponse::ok(list, "audio/x-mpegurl", "utf-8"));
        return base + QStringLiteral("/walk.m3u");
    }

    // Changes one setting the way the settings screen does (a changed copy handed back).
    Q_INVOKABLE void setSetting(const QString &name, const QVariant &value)
    {
        AppProvider *p = AppProvider::instance();
        AppSettings s = p->settings();
        const QMetaObject &mo = AppSettings::staticMetaObject;
        const int index = mo.indexOfProperty(name.toUtf8().constData());
        if (index >= 0)
            mo.property(index).writeOnGadget(&s, value);
        test::wait(p->updateSettings(s));
    }

    // Empty when the focus of the item's window is sound (given up to 1 s to settle), else what is
    // wrong with it.
    Q_INVOKABLE QString focusProblem(QQuickItem *item) const { return test::settledFocusProblem(item); }

    Q_INVOKABLE QString env(const QString &name) const
    {
        return qEnvironmentVariable(name.toUtf8().constData());
    }

    // Writes a picture of the window to `path` (the walk's screenshots).
    Q_INVOKABLE bool saveShot(QQuickItem *item, const QString &path)
    {
        QQuickWindow *w = item ? item->window() : nullptr;
        return w && w->grabWindow().save(path);
    }

    // The servers run threads of their own: they stop while the application still exists.
    void shutDown()
    {
        m_provider.reset();
        m_server.reset();
        m_mediaDir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_mediaDir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeXtream> m_provider;

    static QList<StreamListModel *> tmdbRows()
    {
        AppProvider *p = AppProvider::instance();
        return {p->discovery()->trendingMovies(), p->discovery()->trendingSeries(), p->discovery()->netflixLatest(),
                p->discovery()->disneyLatest(), p->discovery()->amazonPrimeLatest(), p->discovery()->shahidLatest()};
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
        prepareDatabase(m_helper.mediaBase());
        m_playback.install();
        // The full download of an account starts and rests between its lists only briefly:
        // the walk waits for its end before it reads rows.
        AppProvider::CatalogueTimings timings;
        timings.backgroundDelay = std::chrono::milliseconds(10);
        timings.betweenTypes = std::chrono::milliseconds(10);
        AppProvider::instance()->setCatalogueTimings(timings);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraHomeTest", 1, 0, "HomeTest", &m_helper);
        QuickLimits::registerIn("ZavoraHomeTest");
    }

    void cleanupTestCase()
    {
        m_playback.tearDown();
        m_helper.shutDown();
    }

private:
    // The shared database of this run's data folder, filled before the holder first reads it.
    static void prepareDatabase(const QString &mediaBase)
    {
        DatabaseService *db = DatabaseService::shared();
        test::wait(db->clearAllStreams());
        // Without ffmpeg the entries point at a closed port; playback then fails quickly.
        const QString base = mediaBase.isEmpty() ? QStringLiteral("http://127.0.0.1:9") : mediaBase;
        test::wait(db->saveStreams(homecat::catalogue(base)));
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
    RealPlayback m_playback;
};

QUICK_TEST_MAIN_WITH_SETUP(home_qml, Setup)

#include "main.moc"
