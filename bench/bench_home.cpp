// Home screen on a 300,000-entry catalogue at 1280x720 with the software renderer: frame times
// and the longest stretch the UI thread stays busy while the keyboard switches tabs, changes
// categories and scrolls a 200-tile grid, then while a search is typed, while the playlist
// switches to another (served on 127.0.0.1) and while that playlist's guide is read behind the
// live list. Run under an X server (xvfb-run) for real frames.
// Headlines against an empty scene (one moving square) measured first in the same run, on the
// same display and renderer:
//   home.frame_p95_vs_empty, home.frame_max_vs_empty, home.ui_block_vs_empty
// and against one frame at 60 Hz (16.7 ms):
//   home.frame_p95_vs_frame                 frame time p95 while browsing
//   ui.stall_search_vs_frame                longest UI-thread stretch while a search is typed
//   ui.stall_switch_vs_frame                ... from choosing another playlist to its list shown
//   ui.stall_guide_vs_frame                 ... while its guide is read and the live rows show it
#include "api_security.h"
#include "app_provider.h"
#include "database_service.h"
#include "focus_navigator.h"
#include "fonts.h"
#include "generated_catalogue.h"
#include "image_cache.h"

#include "fakes/fake_server.h"

#include <QCoreApplication>
#include <QDateTime>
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

constexpr int kLive = 60'000;
constexpr int kMovies = 180'000;
constexpr int kSeries = 60'000;
// The playlist switched to: its live channels, each with a guide of two days around now.
constexpr int kGuideChannels = 3'000;
constexpr int kGuideHours = 48;
constexpr double kFrameMs = 1000.0 / 60.0;

// A playlist whose header names its guide, and that guide: hour-long programmes from a day
// ago to a day ahead, with descriptions of a usual length.
QByteArray guidedPlaylist(const QString &base)
{
    QByteArray out = "#EXTM3U url-tvg=\"" + base.toUtf8() + "/guide.xml\"\n";
    for (int c = 0; c < kGuideChannels; ++c) {
        const QByteArray n = QByteArray::number(c);
        out += "#EXTINF:-1 tvg-id=\"c" + n + ".tv\" group-title=\"Group " + QByteArray::number(c % 30)
               + "\",Channel " + n + "\nhttp://127.0.0.1:9/live/" + n + ".ts\n";
    }
    return out;
}

QByteArray generatedGuide()
{
    const qint64 first = (QDateTime::currentSecsSinceEpoch() / 3600 - kGuideHours / 2) * 3600;
    const auto stamp = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + " +0000";
    };
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int c = 0; c < kGuideChannels; ++c)
        out += "<channel id=\"c" + QByteArray::number(c) + ".tv\"><display-name>Channel " + QByteArray::number(c)
               + "</display-name></channel>\n";
    const QByteArray desc = QByteArray("A programme of the evening, with its guests and what they bring. ").repeated(3);
    for (int c = 0; c < kGuideChannels; ++c) {
        for (int h = 0; h < kGuideHours; ++h) {
            const qint64 start = first + qint64(h) * 3600;
            out += "<programme start=\"" + stamp(start) + "\" stop=\"" + stamp(start + 3600) + "\" channel=\"c"
                   + QByteArray::number(c) + ".tv\"><title>Show " + QByteArray::number(h) + "</title><desc>" + desc
                   + "</desc></programme>\n";
        }
    }
    out += "</tv>\n";
    return out;
}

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

void key(QQuickWindow *w, int k, int gapMs = 60, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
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
    FakeServer server;
    const QByteArray guide = generatedGuide();
    server.route(QStringLiteral("/list.m3u"), FakeResponse::ok(guidedPlaylist(server.base()), "audio/x-mpegurl"));
    server.route(QStringLiteral("/guide.xml"), FakeResponse::ok(guide, "application/xml"));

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

    // The holder starts on the stored catalogue; the guide is read soon after a playlist is
    // shown, as in the application.
    AppProvider::install({.database = DatabaseService::shared(), .guideStartDelay = std::chrono::milliseconds(200)});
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

        const std::vector<double> f = frames.m_frames;
        std::printf("frames: %zu (tabs %zu, categories %zu, grid %zu)\n", f.size(), afterTabs,
                    afterCategories - afterTabs, f.size() - afterCategories);
        std::printf("frame median %.1f ms, p95 %.1f ms, worst %.1f ms\n", percentile(f, 0.5),
                    percentile(f, 0.95), f.empty() ? 0.0 : *std::max_element(f.begin(), f.end()));
        const double frameMax = f.empty() ? 0.0 : *std::max_element(f.begin(), f.end());

        // A search typed letter by letter into the movie tab's box.
        AppProvider *provider = AppProvider::instance();
        BusyProbe searchProbe(&app);
        searchProbe.start();
        if (QQuickItem *box = waitFor(root, QStringLiteral("streamSearch"), 2000)) {
            press(w, box);
            for (const QChar c : QStringLiteral("title 1234"))
                key(w, c == u' ' ? Qt::Key_Space : (c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.unicode() - 'a')), 150, c);
            pump(1000);
            key(w, Qt::Key_Escape, 300);
        } else {
            std::printf("search box not found\n");
        }
        searchProbe.stop = true;
        searchProbe.wait();
        const double searchBlock = searchProbe.worstNs / 1e6;
        std::printf("search: %d rows; longest UI-thread stretch %.1f ms\n", provider->filteredStreams()->count(),
                    searchBlock);

        // Another playlist, chosen from the live tab: from the choice to its list shown.
        press(w, shown(root, QStringLiteral("tab_live")));
        pump(500);
        ServerProfile other;
        other.id = QStringLiteral("1700000000001");
        other.name = QStringLiteral("Guided");
        other.type = QStringLiteral("m3u");
        other.url = server.url(QStringLiteral("/list.m3u")).toString();
        bool guideRead = false;
        qint64 guideProgrammes = 0;
        // The first refresh may find nothing to read yet (the playlist still loading).
        QObject::connect(provider->guide(), &Guide::refreshed, &app, [&](int complete, int, qint64 programmes) {
            guideRead = guideRead || complete > 0;
            guideProgrammes = std::max(guideProgrammes, programmes);
        });
        BusyProbe switchProbe(&app);
        switchProbe.start();
        QElapsedTimer switchClock;
        switchClock.start();
        bool switched = false;
        auto activating = provider->addAndActivateServer(other);
        QCoro::connect(std::move(activating), &app, [&switched](bool) { switched = true; });
        while (!switched && switchClock.elapsed() < 120'000)
            pump(20);
        const auto shownOther = [&] {
            const StreamList &rows = provider->filteredStreams()->rows();
            return !rows.isEmpty() && rows.first().name.startsWith(QLatin1String("Channel"));
        };
        while ((provider->isLoading() || !provider->isReady()) && switchClock.elapsed() < 120'000)
            pump(20);
        // The new playlist's live list, on its tab.
        press(w, waitFor(root, QStringLiteral("tab_live"), 5000));
        while ((!shownOther() || !shown(root, QStringLiteral("row_0"))) && switchClock.elapsed() < 120'000)
            pump(20);
        switched = switched && shownOther();
        switchProbe.stop = true;
        switchProbe.wait();
        const double switchBlock = switchProbe.worstNs / 1e6;
        std::printf("switch: %s after %lld ms, %d rows; longest UI-thread stretch %.1f ms\n",
                    switched ? "shown" : "not done", switchClock.elapsed(), provider->filteredStreams()->count(),
                    switchBlock);

        // Its guide, read behind the live list, then the list walked with what is on now.
        BusyProbe guideProbe(&app);
        guideProbe.start();
        QElapsedTimer guideClock;
        guideClock.start();
        while (!guideRead && guideClock.elapsed() < 300'000)
            pump(20);
        const qint64 guideMs = guideClock.elapsed();
        if (QQuickItem *first = waitFor(root, QStringLiteral("row_0"), 5000)) {
            if (QQuickItem *name = first->findChild<QQuickItem *>(QStringLiteral("rowName")))
                name->forceActiveFocus();
            pump(300);
            for (int i = 0; i < 40; ++i)
                key(w, Qt::Key_Down, 70);
        }
        pump(1000);
        guideProbe.stop = true;
        guideProbe.wait();
        const double guideBlock = guideProbe.worstNs / 1e6;
        std::printf("guide: %s after %lld ms%s; longest UI-thread stretch %.1f ms\n",
                    guideRead ? "read" : "not read", guideMs,
                    qPrintable(QStringLiteral(", %1 programmes").arg(guideProgrammes)), guideBlock);

        std::printf("BENCH home.frame_p95_vs_empty %.2f x\n", percentile(f, 0.95) / empty.frameP95);
        std::printf("BENCH home.frame_max_vs_empty %.2f x\n", frameMax / empty.frameMax);
        std::printf("BENCH home.ui_block_vs_empty %.2f x\n",
                    std::max({tabsBlock, categoriesBlock, gridBlock}) / empty.blockMs);
        std::printf("BENCH home.frame_p95_vs_frame %.2f x\n", percentile(f, 0.95) / kFrameMs);
        std::printf("BENCH ui.stall_search_vs_frame %.2f x\n", searchBlock / kFrameMs);
        std::printf("BENCH ui.stall_switch_vs_frame %.2f x\n", switchBlock / kFrameMs);
        std::printf("BENCH ui.stall_guide_vs_frame %.2f x\n", guideBlock / kFrameMs);
        code = switched && guideRead ? 0 : 1;
    }
    AppProvider::destroyInstance();
    return code;
}
