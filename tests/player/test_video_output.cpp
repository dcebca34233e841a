// Real video drawn into a Qt Quick scene through mpv's render API (OpenGL, under an X server),
// with QML items over it, and the hand-over of the one render context between two items.
#include "await_task.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "mpv_player.h"
#include "video_controller.h"
#include "video_output.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickView>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The magenta box covers x 20 to 219 and y 20 to 89, so the tests look for video from y 120 down,
// clear of it. makeVideo() adds an output at run time as the last child of the root, which puts it
// above the box; tests that use it check only the lower area.
constexpr auto OverlayScene = R"(
import QtQuick
import Zavora

Item {
    id: root
    required property VideoController controller
    width: 480; height: 360

    VideoOutput { objectName: "video"; anchors.fill: parent; controller: root.controller }

    Component {
        id: videoComponent
        VideoOutput { anchors.fill: parent; controller: root.controller }
    }
    function makeVideo() { return videoComponent.createObject(root) }

    Rectangle {
        x: 20; y: 20; width: 200; height: 70
        color: "#ff00ff"
        Text { anchors.centerIn: parent; text: "Overlay"; color: "white"; font.pixelSize: 24 }
    }
}
)";

// Both items share one controller and sit side by side, 320 pixels each. The green behind them
// tells an output that paints black from one that paints nothing: bare green counts as fully lit,
// so isBlack() rejects it.
constexpr auto TwoOutputScene = R"(
import QtQuick
import Zavora

Rectangle {
    id: root
    required property VideoController controller
    width: 640; height: 240
    color: "#00ff00"

    VideoOutput { objectName: "preview"; x: 0; width: 320; height: 240; controller: root.controller }
    VideoOutput { objectName: "player"; x: 320; width: 320; height: 240; controller: root.controller; visible: false }
}
)";

struct RegionLook {
    double lit = 0;  // share of pixels that are not near black
    int colours = 0; // distinct colours, coarsely binned
    // An unsampled copy of the region, which expectMoving() compares pixel by pixel.
    QImage pixels;
};

// Takes every third pixel in both directions, which is enough for shares and colour counts and
// keeps the repeated polling cheap. The region is in image pixels and must lie inside the image.
RegionLook look(const QImage &image, const QRect &region)
{
    RegionLook result;
    result.pixels = image.copy(region);
    QSet<int> bins;
    int lit = 0;
    int total = 0;
    for (int y = region.top(); y <= region.bottom(); y += 3) {
        for (int x = region.left(); x <= region.right(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            ++total;
            // The brightest channel decides, so pure blue counts as lit just as white does, while
            // dark noise up to 32 does not.
            if (std::max({c.red(), c.green(), c.blue()}) > 32)
                ++lit;
            // Keeps the top three bits of each channel as a number from 0 to 511, so shades within
            // one step of 32 fall together. Magenta (255, 0, 255) becomes 7 << 6 | 0 | 7 = 455.
            bins.insert((c.red() >> 5) << 6 | (c.green() >> 5) << 3 | (c.blue() >> 5));
        }
    }
    // A region without samples gives 0 instead of a division by zero.
    result.lit = total ? double(lit) / total : 0;
    result.colours = int(bins.size());
    return result;
}

// The test pattern is colourful and fills the frame; black or a flat colour is no video.
bool showsVideo(const RegionLook &region)
{
    // An area of 480x240 gives 160 x 80 = 12800 samples, so more than 7680 must be lit. The colour
    // count is needed as well: the bare green background has a lit share of 1 but only one colour.
    return region.lit > 0.6 && region.colours >= 8;
}

bool isBlack(const RegionLook &region)
{
    return region.lit < 0.02;
}

// Does nothing unless the environment names a folder, so a plain run leaves no files behind. The
// outcome of the save is not checked and cannot fail a test.
void saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZAVORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name));
}

} // namespace

class TestVideoOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the tests and skips them all if a check here fails. The folder
    // made here holds both the served clip and the scene files.
    void initTestCase()
    {
        QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
        QVERIFY(m_dir.isValid());
        QVERIFY(!MediaFactory::makeClip(m_dir.path(), QStringLiteral("clip.ts"), 20).isEmpty());
        m_server = std::make_unique<MediaServer>(m_dir.path());
        QVERIFY(m_server->isListening());
        writeScene(QStringLiteral("overlay.qml"), OverlayScene);
        writeScene(QStringLiteral("two_outputs.qml"), TwoOutputScene);
    }

    // Runs before each data row, so no row inherits a render context or playback state from the
    // one before.
    void init()
    {
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        m_player = std::make_unique<MpvPlayer>(options);
        m_controller = std::make_unique<VideoController>(m_player.get());
    }

    // Runs after each row, also after a failed one. The scene goes first because its items use the
    // controller, and the controller was built on the player. Pointers a test has already reset
    // are simply reset again.
    void cleanup()
    {
        m_view.reset();
        m_controller.reset();
        m_player.reset();
    }

    void videoUnderOverlay()
    {
        showScene(QStringLiteral("overlay.qml"));
        QVERIFY(play());

        QImage frame;
        const QRect video(0, 120, 480, 240);
        // The macro evaluates its expression again on each try, so each try grabs a new frame. The
        // assignment inside keeps the frame that passed, and the checks below look at that same
        // picture.
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(frame = m_view->grabWindow(), video)), 15000);
        saveScreenshot(frame, QStringLiteral("video_overlay.png"));

        // Away from the text, the overlay's own colour is on top of the video.
        QCOMPARE(frame.pixelColor(30, 28), QColor(QStringLiteral("#ff00ff")));
        QCOMPARE(frame.pixelColor(210, 80), QColor(QStringLiteral("#ff00ff")));
        // The text is drawn too: the overlay holds more than one colour.
        QVERIFY(look(frame, QRect(20, 20, 200, 70)).colours > 1);
        expectMoving(video);
        saveScreenshot(m_view->grabWindow(), QStringLiteral("video_overlay_later.png"));
    }

    void handover_data()
    {
        QTest::addColumn<bool>("previewBefore");
        QTest::addColumn<bool>("playerBefore");
        QTest::addColumn<bool>("previewAfter");
        QTest::addColumn<bool>("playerAfter");
        QTest::addColumn<QString>("drawsAfter");

        // The item that became visible last draws; the other shows black or is hidden.
        QTest::newRow("player screen opens over the preview") << true << false << false << true << "player";
        QTest::newRow("both visible: the newer one draws") << true << false << true << true << "player";
        QTest::newRow("back to the preview") << false << true << true << false << "preview";
        // The preview stays visible throughout, so it has to take over because the player goes,
        // without being shown anew.
        QTest::newRow("player hidden while both showed") << true << true << true << false << "preview";
    }

    void handover()
    {
        QFETCH(bool, previewBefore);
        QFETCH(bool, playerBefore);
        QFETCH(bool, previewAfter);
        QFETCH(bool, playerAfter);
        QFETCH(QString, drawsAfter);

        showScene(QStringLiteral("two_outputs.qml"));
        auto *preview = m_view->rootObject()->findChild<VideoOutput *>(QStringLiteral("preview"));
        auto *player = m_view->rootObject()->findChild<VideoOutput *>(QStringLiteral("player"));
        QVERIFY(preview && player);
        const QRect previewArea(0, 0, 320, 240);
        const QRect playerArea(320, 0, 320, 240);

        // The player is changed second on purpose: when both end up visible, it is the one shown
        // last and so the one expected to draw.
        preview->setVisible(previewBefore);
        player->setVisible(playerBefore);
        QVERIFY(play());
        VideoOutput *first = playerBefore ? player : preview;
        QTRY_COMPARE(m_controller->activeOutput(), first);
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(m_view->grabWindow(), first == player ? playerArea : previewArea)),
                                 15000);

        preview->setVisible(previewAfter);
        player->setVisible(playerAfter);
        VideoOutput *second = drawsAfter == QLatin1String("player") ? player : preview;
        QTRY_COMPARE(m_controller->activeOutput(), second);
        QVERIFY(second->isActive());
        // The controller's view and the items' own must agree: one active output, and the other no
        // longer claiming to be active.
        const VideoOutput *other = second == player ? preview : player;
        QVERIFY(!other->isActive());

        const QRect drawn = second == player ? playerArea : previewArea;
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(frame = m_view->grabWindow(), drawn)), 15000);
        // A hidden item paints nothing and leaves the green background in its place, so black is
        // expected only from an output that is still visible.
        if (other->isVisible())
            QTRY_VERIFY(isBlack(look(frame = m_view->grabWindow(), second == player ? previewArea : playerArea)));
        saveScreenshot(frame, QStringLiteral("handover_%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        expectMoving(drawn);
    }

    // The only item goes and a new one comes at once, with a load started in between: the old
    // context is still being released on the render thread when the load is asked for.
    void replacedOutput_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<bool>("frameBetween"); // the old item's renderer is gone before the new one comes
        QTest::newRow("same window at once, after stop") << true << false << false;
        QTest::newRow("same window next frame, after stop") << true << false << true;
        QTest::newRow("same window next frame, while playing") << false << false << true;
        QTest::newRow("new window, after stop") << true << true << false;
        QTest::newRow("new window, while playing") << false << true << false;
    }

    void replacedOutput()
    {
        QFETCH(bool, stopFirst);
        QFETCH(bool, newWindow);
        QFETCH(bool, frameBetween);
        const QRect video(0, 120, 480, 240);

        showScene(QStringLiteral("overlay.qml"));
        QVERIFY(play());
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(m_view->grabWindow(), video)), 15000);
        if (stopFirst)
            QVERIFY(awaitTask(m_player->stop()));

        // A direct delete takes effect at once, not at the next turn of the event loop. The check
        // below therefore does not retry: the controller must already have let go of the item.
        delete m_view->rootObject()->findChild<VideoOutput *>(QStringLiteral("video"));
        QVERIFY(!m_controller->activeOutput());
        // The spies exist before open() is called, so no signal of this load can be missed.
        QSignalSpy restarted(m_player.get(), &MpvPlayer::playbackRestarted);
        QSignalSpy errors(m_player.get(), &MpvPlayer::error);
        // The task is kept and awaited only after the new output exists, so the load overlaps the
        // change of outputs.
        auto opening = m_player->open(m_server->url(QStringLiteral("clip.ts")).toString());
        if (frameBetween) {
            // A swap after the deletion means the scene has been rendered without the old item.
            // The spy comes before update() so that this frame is counted.
            QSignalSpy swapped(m_view.get(), &QQuickWindow::frameSwapped);
            m_view->update();
            QTRY_VERIFY(!swapped.isEmpty());
        }
        std::unique_ptr<QQuickView> previous;
        if (newWindow) {
            // Moves the old window out of m_view and keeps it alive to the end of the test;
            // otherwise showScene() would destroy it while replacing it.
            previous = std::exchange(m_view, {});
            showScene(QStringLiteral("overlay.qml"));
        } else {
            // A QML function without declared types hands its result back as a QVariant. If the
            // creation failed, the conversion below gives null.
            QVariant made;
            QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "makeVideo", Q_RETURN_ARG(QVariant, made)));
            QVERIFY(made.value<VideoOutput *>());
        }

        // An empty optional fails here just as false does.
        QCOMPARE(awaitTask(std::move(opening)), std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(!restarted.isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 0, 15000);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(frame = m_view->grabWindow(), video)), 15000);
        // The tag "new window, after stop" becomes replaced_new_window_after_stop.png.
        saveScreenshot(frame, QStringLiteral("replaced_%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')));
        expectMoving(video);
        // Losing the context on the way is no failure of the stream (hardware decoders that are
        // missing here may still complain).
        for (const auto &error : std::as_const(errors)) {
            const QString text = error.first().toString();
            QVERIFY2(!text.contains(QLatin1String("render context")) && !text.contains(QLatin1String("video_out")),
                     qPrintable(text));
        }
    }

    void shutdownOrder_data()
    {
        QTest::addColumn<bool>("sceneFirst");
        QTest::newRow("scene first") << true;
        QTest::newRow("player first") << false;
    }

    // The render context must go before the core, whichever owner is destroyed first.
    void shutdownOrder()
    {
        QFETCH(bool, sceneFirst);
        showScene(QStringLiteral("overlay.qml"));
        QVERIFY(play());
        QTRY_VERIFY_WITH_TIMEOUT(showsVideo(look(m_view->grabWindow(), QRect(0, 120, 480, 240))), 15000);
        // There is nothing to compare afterwards: the row passes when both orders of destruction
        // finish without a crash or a hang.
        if (sceneFirst) {
            m_view.reset();
            m_controller.reset();
            m_player.reset();
        } else {
            m_controller.reset();
            m_player.reset();
            QTest::qWait(200); // let the scene draw without its controller
            m_view.reset();
        }
        // Gives late events a chance to run while the test can still be blamed for them.
        QTest::qWait(100);
    }

private:
    void writeScene(const QString &name, const char *text)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void showScene(const QString &name)
    {
        // The scenes declare controller as a required property, so it has to be set before
        // setSource() creates the root item; without it the creation fails.
        m_view = std::make_unique<QQuickView>();
        m_view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_controller.get())}});
        m_view->setSource(QUrl::fromLocalFile(m_dir.filePath(name)));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Waits for the open to finish, not for a picture, so callers poll the window afterwards. A
    // task that ends without a value counts as failure.
    bool play()
    {
        return awaitTask(m_player->open(m_server->url(QStringLiteral("clip.ts")).toString())).value_or(false);
    }

    // The picture changes as the clip plays: video keeps being drawn.
    void expectMoving(const QRect &area)
    {
        // Playback must advance by more than half a second and the picture must differ as well:
        // the clock alone could run on over a frozen frame.
        const double start = m_player->position();
        const QImage before = look(m_view->grabWindow(), area).pixels;
        QTRY_VERIFY(m_player->position() > start + 0.5);
        QTRY_VERIFY(look(m_view->grabWindow(), area).pixels != before);
    }

    // Members are destroyed in reverse order, so the window goes first and the folder with the
    // clip last. Keep this order when adding members.
    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<MpvPlayer> m_player;
    std::unique_ptr<VideoController> m_controller;
    std::unique_ptr<QQuickView> m_view;
};

int main(int argc, char *argv[])
{
    // A Vulkan or software scene graph would silently show no video.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    MpvPlayer::initializeEngine();
    TestVideoOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_video_output.moc"
