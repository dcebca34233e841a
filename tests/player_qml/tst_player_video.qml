import QtQuick
import QtTest
import Zavora
import ZavoraPlayerTest

// The player screen over the real state holder and engine, with real video drawn.
TestCase {
    id: testCase

    name: "PlayerVideo"
    when: windowShown
    width: 1280
    height: 720

    Component {
        id: screenComponent
        PlayerScreen {
            width: 1280
            height: 720
        }
    }

    SignalSpy {
        id: closeSpy
        signalName: "closeRequested"
    }

    function initTestCase() {
        verify(TestMedia.ready, "media and server")
        tryVerify(() => AppProvider.isInitialized, Limits.timeout(20000))
        verify(AppProvider.hasActiveServer)
        verify(TestMedia.isSharedHolder(AppProvider))
    }

    // The previous test's screen has gone; its render context may still be on its way out when
    // the next case opens a stream, as when the app pops the player and plays elsewhere at once.
    function init() {
        verify(!AppProvider.controller.activeOutput)
    }

    function cleanup() {
        let stopped = false
        AppProvider.stopPlaybackQml().then(() => stopped = true)
        tryVerify(() => stopped, Limits.timeout(10000))
    }

    function shot(item, name) {
        if (!TestMedia.shotDir)
            return
        waitForRendering(item, Limits.timeout())
        const image = grabImage(item)
        image.save(TestMedia.shotDir + "/" + name + ".png")
        TestMedia.captureScreen(name)
    }

    // After every key one shown item draws the focus, and it is the item OK acts on.
    function pressKey(k) {
        keyClick(k)
        const problem = TestMedia.focusProblem(testCase.parent)
        verify(problem === "", "after key " + k + ": " + problem)
    }

    // Opens an entry the way the screens do: playStream first, then the player.
    function openPlayer(entry) {
        AppProvider.playStreamQml(entry)
        const screen = createTemporaryObject(screenComponent, testCase.parent)
        verify(screen)
        closeSpy.clear()
        closeSpy.target = screen
        const output = findChild(screen, "videoOutput")
        tryVerify(() => AppProvider.player.playing && AppProvider.player.position > 1.5, Limits.timeout(30000),
                  "playing; loaded " + AppProvider.player.loaded + ", context " + AppProvider.controller.renderContextReady
                  + ", output active " + (output && output.active) + ", error " + AppProvider.errorMessage)
        verify(output)
        tryVerify(() => output.active, Limits.timeout())
        return screen
    }

    function litShare(image, x0, y0, w, h) {
        let lit = 0, total = 0
        for (let y = y0; y < y0 + h; y += 8) {
            for (let x = x0; x < x0 + w; x += 8) {
                const c = image.pixel(x, y)
                ++total
                if (Math.max(c.r, c.g, c.b) > 0.15)
                    ++lit
            }
        }
        return lit / total
    }

    function test_1_playingWithControls() {
        const screen = openPlayer(TestMedia.entry("mv", "فيلم الاختبار", "movie.mkv", "movie", "أفلام"))
        pressKey(Qt.Key_Return)
        verify(screen.controlsVisible)
        tryVerify(() => screen.duration >= 59, Limits.timeout())
        waitForRendering(screen, Limits.timeout())
        // Video is drawn under the overlay: the middle of the window is not black.
        const image = grabImage(screen)
        verify(litShare(image, 400, 250, 480, 200) > 0.5)
        shot(screen, "player_controls")
    }

    function test_2_trackMenuOnRealTracks() {
        const screen = openPlayer(TestMedia.entry("mv", "فيلم الاختبار", "movie.mkv", "movie", "أفلام"))
        pressKey(Qt.Key_Return)
        pressKey(Qt.Key_Left)
        pressKey(Qt.Key_Left)
        pressKey(Qt.Key_Return)
        verify(screen.trackMenuVisible)
        compare(screen.subtitleLabels, ["Arabic", "English"])
        compare(screen.audioLabels, ["Arabic", "English"])
        // English subtitles: row 2.
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryVerify(() => AppProvider.player.tracks.some(t => t.type === "sub" && t.lang === "eng" && t.selected), Limits.timeout())
        shot(screen, "menu_subtitles")
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryVerify(() => AppProvider.player.tracks.some(t => t.type === "audio" && t.lang === "eng" && t.selected), Limits.timeout())
        shot(screen, "menu_audio")
        // Appearance: yellow text on black, stored in the settings.
        pressKey(Qt.Key_Right)
        compare(screen.menuTab, 2)
        for (let i = 0; i < 3; ++i)
            pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryVerify(() => AppProvider.settings.subtitleColor === "yellow", Limits.timeout())
        for (let i = 0; i < 4; ++i)
            pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryVerify(() => AppProvider.settings.subtitleBackground === "black", Limits.timeout())
        // The holder notifies once the settings are stored; the video view follows then.
        tryCompare(findChild(screen, "videoOutput"), "subtitleColor", "yellow", Limits.timeout())
        tryCompare(findChild(screen, "videoOutput"), "subtitleBackground", "black", Limits.timeout())
        shot(screen, "menu_appearance")
        pressKey(Qt.Key_Escape)
        verify(!screen.trackMenuVisible)
        wait(600)
        shot(screen, "subtitles_styled")
    }

    function test_3_countdownStartsNextEpisode() {
        TestMedia.setAutoPlay(true)
        AppProvider.setEpisodeList([{ id: "ep1", title: "One", container_extension: "ts" },
                                    { id: "ep2", title: "Two", container_extension: "ts" }],
                                   0, "Show", "", "Drama")
        const first = TestMedia.entry("ep1", "Show - One", "series/u/p/ep1.ts", "series", "Drama")
        const screen = openPlayer(first)
        tryVerify(() => screen.duration > 180, Limits.timeout())
        AppProvider.seekTo(Math.floor(screen.duration) - 85)
        tryVerify(() => screen.countdownActive, Limits.timeout(20000))
        wait(300)
        shot(screen, "countdown")
        tryVerify(() => AppProvider.currentStream && AppProvider.currentStream.id === "episode_ep2", Limits.timeout(20000))
        compare(AppProvider.currentStream.name, "Show - Two")
        compare(AppProvider.episodeIndex, 1)
        verify(!screen.countdownActive)
        verify(screen.skipIntroAvailable)
        compare(closeSpy.count, 0)
        tryVerify(() => AppProvider.player.playing, Limits.timeout(10000))
    }

    function test_4_exitAsksAndStops() {
        const screen = openPlayer(TestMedia.entry("mv", "فيلم الاختبار", "movie.mkv", "movie", "أفلام"))
        pressKey(Qt.Key_Escape)
        verify(screen.exitDialogVisible)
        shot(screen, "exit_dialog")
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Return)
        tryCompare(closeSpy, "count", 1, Limits.timeout(10000))
        verify(!AppProvider.currentStream)
    }
}
