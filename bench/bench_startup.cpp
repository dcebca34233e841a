// Start-up of the real player beside a minimal Qt Quick window, both started as processes on the
// same X display and watched from outside: when the window is mapped, when it first shows
// anything, and (the player) when the home screen is on screen (its top bar and its first row). The player starts on a
// generated database whose active playlist points at a panel that never answers, so what it shows
// comes from the stored catalogue alone. Run under an X server (scripts/bench gives it Xvfb).
//
// Headlines, each the median of several starts of the same run:
//   startup.map_vs_floor      player's window mapped / minimal window mapped
//   startup.splash_vs_floor   player's first paint / minimal window's first paint
//   startup.home_vs_floor     player's home screen drawn (300,000 entries) / minimal window's
//                             first paint
//   startup.size_cost         home time with 300,000 entries / home time with 10,000
//
// `bench_startup --floor` is the minimal window itself; `bench_startup --prepare <folder> <entries>`
// writes such a data folder (for ZAVORA_DATA_DIR) to look at a start by hand.
#include "database_service.h"
#include "fakes/fake_server.h"
#include "generated_catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr qint64 kLimitMs = 30'000;

// The minimal window: one coloured rectangle with a line of text, as small as Qt Quick gets.
int runFloor(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { visible: true; width: 1280; height: 720; color: '#0b2414'\n"
                    "  Text { anchors.centerIn: parent; text: 'Zavora'; color: 'white'; font.pixelSize: 40 } }\n");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}

// Writes `entries` stored entries and an active account on `host` into `folder`.
void writeData(const QString &folder, int entries, const QString &host)
{
    DatabaseService db(folder + QStringLiteral("/zavora_v4.db"));
    const int live = entries / 5;
    const int movies = entries / 2;
    QCoro::waitFor(db.saveStreams(generatedCatalogue(live, movies, entries - live - movies), {QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series")}));
    ServerProfile p;
    p.id = QStringLiteral("1700000000000");
    p.name = QStringLiteral("Stalled panel");
    p.type = QStringLiteral("xtream");
    p.host = host;
    p.username = QStringLiteral("user");
    p.password = QStringLiteral("pass");
    p.isActive = true;
    QCoro::waitFor(db.saveServer(p));
}

std::unique_ptr<QTemporaryDir> prepareData(int entries, const QString &host)
{
    auto dir = std::make_unique<QTemporaryDir>();
    writeData(dir->path(), entries, host);
    return dir;
}

struct Times {
    double mapMs = -1;
    double paintMs = -1;
    double homeMs = -1;
};

// Watches the display for the first top-level window mapped after it starts.
class XDisplay {
public:
    XDisplay()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }
    ~XDisplay()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool ok() const { return m_conn && !xcb_connection_has_error(m_conn); }

    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn))
            std::free(e);
    }

    // The next window mapped directly under the root, if one is.
    std::optional<xcb_window_t> mapped()
    {
        std::optional<xcb_window_t> out;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !out)
                out = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
            std::free(e);
        }
        return out;
    }

    // Pixels (BGRX) of a rectangle of the window; empty when it cannot be read.
    std::vector<uint8_t> grab(xcb_window_t w, int x, int y, int width, int height)
    {
        auto cookie = xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y),
                                    uint16_t(width), uint16_t(height), ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_conn, cookie, nullptr);
        if (!reply)
            return {};
        const uint8_t *data = xcb_get_image_data(reply);
        std::vector<uint8_t> out(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        return out;
    }

    std::pair<int, int> size(xcb_window_t w)
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr);
        if (!g)
            return {0, 0};
        std::pair<int, int> out{g->width, g->height};
        std::free(g);
        return out;
    }

private:
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
};

bool anyPixel(const std::vector<uint8_t> &px)
{
    for (size_t i = 0; i + 2 < px.size(); i += 4) {
        if (px[i] || px[i + 1] || px[i + 2])
            return true;
    }
    return false;
}

// The home screen's top bar: the selected tab (green) or its focus frame (blue) in the
// top-right corner, where the Arabic layout puts the tabs.
bool homeTopBar(const std::vector<uint8_t> &px)
{
    int hits = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 4) {
        const int b = px[i], g = px[i + 1], r = px[i + 2];
        if ((b > 200 && g > 130 && r < 110) || (g > 160 && r < 110 && b < 150))
            ++hits;
    }
    return hits > 150;
}

// The home screen's content: the row of smart-pick cards under the top bar, green cards across
// most of the width (the splash is far darker there).
bool homeContent(const std::vector<uint8_t> &px)
{
    const size_t pixels = px.size() / 4;
    size_t hits = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 4) {
        const int b = px[i], g = px[i + 1], r = px[i + 2];
        if (g >= 45 && g > 2 * r && g > b + 15)
            ++hits;
    }
    return pixels > 0 && hits * 10 > pixels * 4;
}

// Starts `program` and times its window: mapped, first paint and (when `home`) the home screen.
Times measure(XDisplay &display, const QString &program, const QStringList &args,
              const QProcessEnvironment &env, bool home)
{
    display.drain();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    Times t;
    std::optional<xcb_window_t> window;
    while (clock.elapsed() < kLimitMs) {
        if (!window) {
            window = display.mapped();
            if (window)
                t.mapMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (window) {
            const auto [w, h] = display.size(*window);
            if (t.paintMs < 0 && w > 0 && anyPixel(display.grab(*window, 0, h / 2 - 8, w, 16)))
                t.paintMs = double(clock.nsecsElapsed()) / 1e6;
            if (t.paintMs >= 0 && home && w > 240 && h >= 720 && homeTopBar(display.grab(*window, w - 240, 0, 240, 48))
                && homeContent(display.grab(*window, 0, 96, w, 10)))
                t.homeMs = double(clock.nsecsElapsed()) / 1e6;
            if (t.paintMs >= 0 && (!home || t.homeMs >= 0))
                break;
        }
        QThread::usleep(1000);
    }
    process.kill();
    process.waitForFinished(5000);
    QThread::msleep(300); // the display settles before the next start
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--floor") == 0)
        return runFloor(argc, argv);

    QCoreApplication app(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--prepare") == 0) {
        writeData(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QStringLiteral("http://127.0.0.1:9"));
        return 0;
    }
    const QString player = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zavora");
    XDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }

    // The account's panel accepts connections and never answers.
    FakeServer stalled;
    stalled.setFallback([](const FakeRequest &) {
        FakeResponse r;
        r.silent = true;
        return r;
    });
    auto small = prepareData(10'000, stalled.base());
    auto large = prepareData(300'000, stalled.base());

    auto envFor = [](const QTemporaryDir *data, const QTemporaryDir &config) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("ZAVORA_TMDB_API_KEY"));
        env.remove(QStringLiteral("ZAVORA_BACKEND_URL"));
        if (data)
            env.insert(QStringLiteral("ZAVORA_DATA_DIR"), data->path());
        env.insert(QStringLiteral("ZAVORA_CONFIG_DIR"), config.path());
        return env;
    };
    QTemporaryDir config;

    std::vector<double> floorMap, floorPaint, map, splash, homeSmall, homeLarge;
    for (int run = 0; run < kRuns; ++run) {
        const Times f = measure(display, QCoreApplication::applicationFilePath(), {QStringLiteral("--floor")},
                                envFor(nullptr, config), false);
        const Times s = measure(display, player, {}, envFor(small.get(), config), true);
        const Times l = measure(display, player, {}, envFor(large.get(), config), true);
        std::printf("run %d: floor map %.0f paint %.0f | 10k map %.0f splash %.0f home %.0f | 300k map %.0f splash %.0f home %.0f ms\n",
                    run, f.mapMs, f.paintMs, s.mapMs, s.paintMs, s.homeMs, l.mapMs, l.paintMs, l.homeMs);
        std::fflush(stdout);
        if (f.mapMs < 0 || f.paintMs < 0 || s.homeMs < 0 || l.homeMs < 0) {
            std::fprintf(stderr, "bench_startup: a window did not show within %lld ms\n", kLimitMs);
            return 1;
        }
        floorMap.push_back(f.mapMs);
        floorPaint.push_back(f.paintMs);
        for (const Times &t : {s, l}) {
            map.push_back(t.mapMs);
            splash.push_back(t.paintMs);
        }
        homeSmall.push_back(s.homeMs);
        homeLarge.push_back(l.homeMs);
    }
    std::printf("floor: map %.0f ms, first paint %.0f ms; player: map %.0f ms, splash %.0f ms, home %.0f ms "
                "(10,000 entries), %.0f ms (300,000)\n",
                median(floorMap), median(floorPaint), median(map), median(splash), median(homeSmall),
                median(homeLarge));
    std::printf("BENCH startup.map_vs_floor %.2f x\n", median(map) / median(floorMap));
    std::printf("BENCH startup.splash_vs_floor %.2f x\n", median(splash) / median(floorPaint));
    std::printf("BENCH startup.home_vs_floor %.2f x\n", median(homeLarge) / median(floorPaint));
    std::printf("BENCH startup.size_cost %.2f x\n", median(homeLarge) / median(homeSmall));
    return 0;
}
