// Home screen on a 100,000-entry catalogue at 1280x720 with the software renderer: frame times
// and the longest stretch the UI thread stays busy while the keyboard switches tabs, changes
// categories and scrolls a 200-tile grid. Run under an X server (xvfb-run) for real frames.
// Each headline is a ratio against an empty scene (one moving square) measured first in the same
// run, on the same display and renderer:
//   home.frame_p95_vs_empty, home.frame_max_vs_empty, home.ui_block_vs_empty
#include "api_security.h"
#include "app_provider.h"
#include "database_service.h"
#include "focus_navigator.h"
#include "fonts.h"
#include "generated_catalogue.h"
#include "image_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLive = 20'000;
constexpr int kMovies = 50'000;
constexpr int kSeries = 30'000;

void settle(QCoro::Task<> task)
{
    QCoro::waitFor(task);
}

// A thread that asks the UI thread to run a no-op every 2 ms and records how long each request
// waited: the longest wait is the longest stretch the UI thread was busy.
class BusyProbe : public QThread {
public:
    explicit BusyProbe(QObject *receiver)
        : m_receiver(receiver) {}
    std::atomic<bool> stop{false};
    std::atomic<qint64> worstNs{0};

    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        while (!stop) {
            const qint64 sent = clock.nsecsElapsed();
            std::atomic<bool> done{false};
            QMetaObject::invokeMethod(
                m_receiver, [&done] { done = true; }, Qt::QueuedConnection);
            while (!done && !stop)
                QThread::usleep(200);
            const qint64 waited = clock.nsecsElapsed() - sent;
            if (waited > worstNs)
                worstNs = waited;
            QThread::msleep(2);
        }
    }

private:
    QObject *m_receiver;
};

// Frame durations on the UI thread: from the start of a frame's animation step to the swap.
class FrameClock : public QObject {
public:
    explicit FrameClock(QQuickWindow *w)
    {
        m_clock.start();
        connect(
            w, &QQuickWindow::afterAnimating, this, [this] { m_start = m_clock.nsecsElapsed(); },
            Qt::DirectConnection);
        connect(
            w, &QQuickWindow::frameSwapped, this, [this] {
                if (m_start >= 0)
                    m_frames.push_back((m_clock.nsecsElapsed() - m_start) / 1e6);
                m_start = -1;
            },
            Qt::DirectConnection);
    }
    std::vector<double> m_frames;

private:
    QElapsedTimer m_clock;
    qint64 m_start = -1;
};

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void key(QQuickWindow *w, int k, int gapMs = 60)
{
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
    pump(gapMs);
}

// A visible item of that name in the visual tree (view delegates have no QObject parent).
QQuickItem *shownIn(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = shownIn(child, name))
            return found;
    return nullptr;
}

QQuickItem *shown(QObject *root, const QString &name)
{
    return shownIn(qobject_cast<QQuickWindow *>(root)->contentItem(), name);
}

QQuickItem *waitFor(QObject *root, const QString &name, int ms = 10'000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QQuickItem *i = shown(root, name))
            return i;
        pump(20);
    }
    return nullptr;
}

void press(QQuickWindow *w, QQuickItem *item)
{
    if (!item)
        return;
    item->forceActiveFocus();
    pump(20);
    key(w, Qt::Key_Return, 300);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Figures {
    double frameP95 = 0;
    double frameMax = 0;
    double blockMs = 0;
};

// An empty scene of the same size on the same display: one square moving, so that frames keep
// coming. What any scene costs here, before the home screen adds its own.
Figures emptyScene(QObject *receiver)
{
    QQmlApplicationEngine engine;
    engine.loadData(R"QML(
import QtQuick
Window {
    width: 1280; height: 720; visible: true; color: "black"
    Rectangle {
        width: 40; height: 40; color: "white"
        NumberAnimation on x { from: 0; to: 1200; duration: 2000; loops: Animation.Infinite }
    }
}
)QML");
    auto *w = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!w)
        return {};
    pump(500);
    FrameClock frames(w);
    BusyProbe probe(receiver);
    probe.start();
    pump(4000);
    probe.stop = true;
    probe.wait();
    const std::vector<double> &f = frames.m_frames;
    return {percentile(f, 0.95), f.empty() ? 0.0 : *std::max_element(f.begin(), f.end()), probe.worstNs / 1e6};
}

} // namespace

Q_IMPORT_QML_PLUGIN(ZavoraPlugin)

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    qputenv("ZAVORA_DATA_DIR", dir.path().toUtf8());
    qputenv("ZAVORA_CONFIG_DIR", (dir.path() + "/config").toUtf8());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ApiSecurity::reload();
    registerFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    FocusNavigator::install();

    {
        DatabaseService *db = DatabaseService::shared();
        QElapsedTimer t;
        t.start();
        settle(db->saveStreams(generatedCatalogue(kLive, kMovies, kSeries)));
        ServerProfile server;
        server.id = QStringLiteral("1700000000000");
        server.name = QStringLiteral("Bench");
        server.type = QStringLiteral("m3u");
        server.url = QStringLiteral("http://127.0.0.1:9/list.m3u");
        server.isActive = true;
        settle(db->saveServer(server));
        AppSettings settings;
        settings.language = QStringLiteral("en");
        settle(db->saveSettings(settings));
        std::printf("catalogue of %d entries written in %lld ms\n", kLive + kMovies + kSeries,
                    t.elapsed());
    }

    const Figures empty = emptyScene(&app);
    std::printf("empty scene: frame p95 %.2f ms, worst %.2f ms, longest UI-thread stretch %.2f ms\n",
                empty.frameP95, empty.frameMax, empty.blockMs);

    int code = 0;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        ImageCacheFactory::install(&engine, dir.path());
        engine.load(QUrl(QStringLiteral("qrc:/Zavora/views/ZavoraApp.qml")));
        auto *w = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (!w)
            return 1;
        w->resize(1280, 720);
        QObject *root = w;
        if (!waitFor(root, QStringLiteral("tab_dashboard"), 30'000)) {
            std::printf("home screen did not appear\n");
            return 1;
        }
        pump(1500);

        // One round of tabs first: the first showing of each view compiles its components once
        // per run; its cost is printed apart from the steady-state figures.
        BusyProbe coldProbe(&app);
        coldProbe.start();
        for (const char *tab : {"tab_live", "tab_movie", "tab_series", "tab_dashboard"}) {
            press(w, shown(root, QString::fromLatin1(tab)));
            pump(400);
        }
        coldProbe.stop = true;
        coldProbe.wait();
        std::printf("first showing of each tab: longest UI-thread stretch %.1f ms\n",
                    coldProbe.worstNs / 1e6);

        FrameClock frames(w);
        BusyProbe probe(&app);
        probe.start();

        // Tabs, three rounds.
        for (int round = 0; round < 3; ++round)
            for (const char *tab : {"tab_live", "tab_movie", "tab_series", "tab_dashboard"}) {
                press(w, shown(root, QString::fromLatin1(tab)));
                pump(400);
            }
        const size_t afterTabs = frames.m_frames.size();
        const double tabsBlock = probe.worstNs.exchange(0) / 1e6;

        // Categories of the movie tab, chosen one after another.
        press(w, shown(root, QStringLiteral("tab_movie")));
        pump(500);
        std::printf("movie tab: %s\n", qPrintable(AppProvider::instance()->currentType()));
        for (int c = 1; c <= 12; ++c) {
            press(w, waitFor(root, QStringLiteral("category_%1").arg(c), 2000));
            pump(250);
        }
        const size_t afterCategories = frames.m_frames.size();
        const double categoriesBlock = probe.worstNs.exchange(0) / 1e6;

        // Back to all movies (200 tiles) and down the grid and up again by keyboard.
        press(w, waitFor(root, QStringLiteral("category_0"), 2000));
        pump(500);
        if (QQuickItem *first = waitFor(root, QStringLiteral("tile_0"), 5000)) {
            first->forceActiveFocus();
            pump(50);
            for (int i = 0; i < 34; ++i)
                key(w, Qt::Key_Down, 70);
            for (int i = 0; i < 34; ++i)
                key(w, Qt::Key_Up, 70);
        }

        probe.stop = true;
        probe.wait();
        const double gridBlock = probe.worstNs / 1e6;
        std::printf("longest UI-thread stretch: tabs %.1f ms, categories %.1f ms, grid %.1f ms\n",
                    tabsBlock, categoriesBlock, gridBlock);

        const std::vector<double> &f = frames.m_frames;
        std::printf("frames: %zu (tabs %zu, categories %zu, grid %zu)\n", f.size(), afterTabs,
                    afterCategories - afterTabs, f.size() - afterCategories);
        std::printf("frame median %.1f ms, p95 %.1f ms, worst %.1f ms\n", percentile(f, 0.5),
                    percentile(f, 0.95), f.empty() ? 0.0 : *std::max_element(f.begin(), f.end()));
        const double frameMax = f.empty() ? 0.0 : *std::max_element(f.begin(), f.end());
        std::printf("BENCH home.frame_p95_vs_empty %.2f x\n", percentile(f, 0.95) / empty.frameP95);
        std::printf("BENCH home.frame_max_vs_empty %.2f x\n", frameMax / empty.frameMax);
        std::printf("BENCH home.ui_block_vs_empty %.2f x\n",
                    std::max({tabsBlock, categoriesBlock, gridBlock}) / empty.blockMs);
        code = 0;
    }
    AppProvider::destroyInstance();
    return code;
}
