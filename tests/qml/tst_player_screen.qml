import QtQuick
import QtTest
import Zavora
import ZavoraTest

// The player screen driven by keys and taps over the real state holder, with the scripted media
// engine in place of libmpv: what the screen asks for is what the engine is asked to do.
TestCase {
    id: testCase

    name: "PlayerScreen"
    when: windowShown
    width: 1280
    height: 720

    // The flows a test started end while this file's engine exists.
    function cleanupTestCase() {
        TestCore.drain()
    }

    readonly property var live: ({ id: "c2", name: "Channel 2", streamType: "live", categoryName: "News" })
    readonly property var movie: ({ id: "m1", name: "A Movie", streamType: "movie", categoryName: "Action" })
    readonly property var episode: ({ id: "e1", name: "Show - Pilot", streamType: "series", categoryName: "Drama" })
    // The active playlist the episodes' addresses are made from.
    readonly property var server: ({ id: "p1", name: "Panel", type: "xtream", host: TestCore.panelHost,
                                     username: TestCore.panelUser, password: TestCore.panelPassword })
    readonly property var channels: [
        { id: "c1", name: "Channel 1", streamType: "live", categoryName: "" },
        { id: "c2", name: "Channel 2", streamType: "live", categoryName: "" },
        { id: "c3", name: "Channel 3", streamType: "live", categoryName: "" },
    ]
    readonly property var tracks: [
        { id: 1, type: "video", title: "", lang: "" },
        { id: 1, type: "audio", title: "Arabic", lang: "ara" },
        { id: 2, type: "audio", title: "", lang: "eng" },
        { id: 5, type: "sub", title: "", lang: "" },
        { id: 6, type: "sub", title: "English", lang: "eng" },
    ]

    Component {
        id: screenComponent
        PlayerScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy {
        id: closeSpy
        signalName: "closeRequested"
    }

    // A fresh holder playing `stream` at 100 s of 600, with the channels listed for zapping.
    // state: episodes (a count) and episodeIndex, settings, channels.
    function makeScreen(stream, state) {
        const s = state || {}
        const provider = TestCore.make({ start: false, active: server, settings: s.settings || {},
                                         channels: s.channels !== undefined ? s.channels : channels })
        if (s.episodes !== undefined)
            provider.setEpisodeList(TestCore.episodes(s.episodes), s.episodeIndex, "Show", "", "Drama")
        TestCore.play(stream)
        TestCore.setMedia(100, 600)
        TestCore.clearCalls()
        // The test case itself is invisible: the screen goes on the window's own root.
        const screen = createTemporaryObject(screenComponent, testCase.parent, { provider: provider })
        verify(screen)
        closeSpy.clear()
        closeSpy.target = screen
        tryVerify(() => findChild(screen, "playerKeys").activeFocus, Limits.timeout())
        return { screen: screen, provider: provider }
    }

    // What the engine was asked since the screen appeared, of the kinds named ("seek", "open",
    // "pause", "stop", "track"); all kinds without names.
    function calls(kinds) {
        const all = TestCore.calls()
        return kinds ? all.filter(c => kinds.indexOf(c.split(":")[0]) >= 0) : all
    }

    // After every key one shown item draws the focus, and it is the item OK acts on.
    function pressKey(k) {
        keyClick(k)
        const problem = TestEnv.focusProblem(testCase.parent)
        verify(problem === "", "after key " + k + ": " + problem)
    }

    function entryOf(kind) {
        return kind === "live" ? live : kind === "movie" ? movie : episode
    }

    function labels(screen) {
        return screen.buttons.map(b => b.label)
    }

    // --- formatting

    function test_fmt_data() {
        return [
            { tag: "over an hour", seconds: 3725, text: "1:02:05" },
            { tag: "minutes", seconds: 65, text: "01:05" },
            { tag: "zero", seconds: 0, text: "00:00" },
            { tag: "exactly an hour", seconds: 3600, text: "1:00:00" },
            { tag: "fraction dropped", seconds: 307.9, text: "05:07" },
        ]
    }

    function test_fmt(data) {
        const made = makeScreen(movie)
        compare(made.screen._fmt(data.seconds), data.text)
    }

    // --- buttons per entry kind

    function test_buttons_data() {
        return [
            { tag: "live", kind: "live", episodes: 0,
              labels: ["ترجمة", "السابقة", "إيقاف", "التالية", "ملء", "ملء الشاشة"] },
            { tag: "movie", kind: "movie", episodes: 0,
              labels: ["ترجمة", "-30", "إيقاف", "+30", "ملء", "ملء الشاشة"] },
            { tag: "movie after a series", kind: "movie", episodes: 2,
              labels: ["ترجمة", "-30", "إيقاف", "+30", "ملء", "ملء الشاشة"] },
            { tag: "episode", kind: "episode", episodes: 0,
              labels: ["ترجمة", "-30", "إيقاف", "+30", "التالية", "ملء", "ملء الشاشة"] },
        ]
    }

    function test_buttons(data) {
        const made = makeScreen(entryOf(data.kind), { episodes: data.episodes, episodeIndex: 0 })
        compare(labels(made.screen), data.labels)
        compare(made.screen.buttons[2].isPrimary, true)
    }

    // --- keys with nothing shown

    function test_keysWithNothingShown_data() {
        return [
            { tag: "live OK", kind: "live", key: Qt.Key_Return, calls: [], controls: true },
            { tag: "movie Select", kind: "movie", key: Qt.Key_Select, calls: [], controls: true },
            { tag: "live Back leaves", kind: "live", key: Qt.Key_Escape, calls: ["stop"], controls: false },
            { tag: "movie Back asks", kind: "movie", key: Qt.Key_Back, calls: [], controls: false, dialog: true },
            { tag: "live Left", kind: "live", key: Qt.Key_Left, calls: [], controls: false },
            { tag: "live Right", kind: "live", key: Qt.Key_Right, calls: [], controls: false },
            { tag: "movie Left", kind: "movie", key: Qt.Key_Left, calls: ["seek:70"], controls: false },
            { tag: "movie Right", kind: "movie", key: Qt.Key_Right, calls: ["seek:130"], controls: false },
            { tag: "live Up", kind: "live", key: Qt.Key_Up, calls: ["open:c1"], controls: false },
            { tag: "live Down", kind: "live", key: Qt.Key_Down, calls: ["open:c3"], controls: false },
            { tag: "movie Up", kind: "movie", key: Qt.Key_Up, calls: [], controls: true },
            { tag: "episode Down", kind: "episode", key: Qt.Key_Down, calls: [], controls: true },
            { tag: "other key", kind: "movie", key: Qt.Key_A, calls: [], controls: false },
        ]
    }

    function test_keysWithNothingShown(data) {
        const made = makeScreen(entryOf(data.kind))
        pressKey(data.key)
        tryVerify(() => calls(["seek", "open", "pause", "stop"]).length >= data.calls.length, Limits.timeout())
        compare(calls(["seek", "open", "pause", "stop"]), data.calls)
        compare(made.screen.controlsVisible, data.controls)
        compare(made.screen.exitDialogVisible, !!data.dialog)
        if (data.controls)
            compare(made.screen.focusedButton, 2)
    }

    function test_liveBackClosesTheScreen() {
        const made = makeScreen(live)
        pressKey(Qt.Key_Escape)
        tryCompare(closeSpy, "count", 1, Limits.timeout())
    }

    // --- controls shown

    function test_controlsFocus() {
        const made = makeScreen(movie)
        pressKey(Qt.Key_Return)
        verify(made.screen.controlsVisible)
        compare(made.screen.focusedButton, 2)
        // Right stops at the last button, Left at the first.
        for (let i = 0; i < 6; ++i)
            pressKey(Qt.Key_Right)
        compare(made.screen.focusedButton, 5)
        for (let i = 0; i < 8; ++i)
            pressKey(Qt.Key_Left)
        compare(made.screen.focusedButton, 0)
        // Up and Down do nothing while the controls are shown.
        pressKey(Qt.Key_Up)
        pressKey(Qt.Key_Down)
        compare(calls(), [])
        verify(made.screen.controlsVisible)
        // OK runs the focused button: -30.
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Enter)
        compare(calls(), ["seek:70"])
        // Play/pause flips the flag at once.
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Return)
        compare(calls(), ["seek:70", "pause"])
        compare(made.screen.isPlaying, false)
        compare(made.screen.buttons[2].label, "تشغيل")
        // Back only hides them.
        pressKey(Qt.Key_Escape)
        verify(!made.screen.controlsVisible)
        verify(!made.screen.exitDialogVisible)
        compare(closeSpy.count, 0)
    }

    function test_fitButtonToggles() {
        const made = makeScreen(movie)
        pressKey(Qt.Key_Return)
        made.screen.focusedButton = 4
        pressKey(Qt.Key_Return)
        compare(made.screen.fitMode, "cover")
        compare(made.screen.buttons[4].label, "ملائم")
        pressKey(Qt.Key_Return)
        compare(made.screen.fitMode, "contain")
    }

    // --- exit dialog

    function test_exitDialog_data() {
        return [
            { tag: "OK on continue", keys: [Qt.Key_Return], leaves: false },
            { tag: "Back continues", keys: [Qt.Key_Escape], leaves: false },
            { tag: "Right then OK leaves", keys: [Qt.Key_Right, Qt.Key_Return], leaves: true },
            { tag: "Left twice then OK continues", keys: [Qt.Key_Left, Qt.Key_Left, Qt.Key_Enter], leaves: false },
            { tag: "other keys ignored", keys: [Qt.Key_Up, Qt.Key_A, Qt.Key_Left, Qt.Key_Select], leaves: true },
        ]
    }

    function test_exitDialog(data) {
        const made = makeScreen(episode)
        pressKey(Qt.Key_Escape)
        verify(made.screen.exitDialogVisible)
        const dialog = findChild(made.screen, "exitButton_0").parent
        for (const key of data.keys)
            pressKey(key)
        verify(!made.screen.exitDialogVisible)
        if (data.leaves) {
            tryCompare(closeSpy, "count", 1, Limits.timeout())
            compare(calls(), ["stop"])
            compare(made.provider.currentStream, undefined)
        } else {
            compare(calls(), [])
            // Playback goes on and the player has the keys again.
            verify(findChild(made.screen, "playerKeys").activeFocus)
            pressKey(Qt.Key_Return)
            verify(made.screen.controlsVisible)
        }
    }

    // --- zapping

    function test_zapping_data() {
        return [
            { tag: "down from the last wraps", current: "c3", key: Qt.Key_Down, plays: "c1", banner: "Channel 1" },
            { tag: "up from the first wraps", current: "c1", key: Qt.Key_Up, plays: "c3", banner: "Channel 3" },
            { tag: "missing current counts as first", current: "x", key: Qt.Key_Down, plays: "c2", banner: "Channel 2" },
        ]
    }

    function test_zapping(data) {
        const made = makeScreen({ id: data.current, name: "?", streamType: "live", categoryName: "" })
        pressKey(data.key)
        tryVerify(() => made.provider.currentStream.id === data.plays, Limits.timeout())
        tryVerify(() => calls(["open"]).length > 0, Limits.timeout())
        compare(calls(["open"]), ["open:" + data.plays])
        verify(made.screen.bannerVisible)
        compare(made.screen.bannerText, data.banner)
    }

    function test_zappingEmptyList() {
        const made = makeScreen(live, { channels: [] })
        compare(made.provider.filteredStreams.count, 0)
        pressKey(Qt.Key_Down)
        // A zap would have reached the engine by the time the holder is quiet.
        TestCore.settle()
        compare(calls(), [])
        verify(!made.screen.bannerVisible)
    }

    // --- pointer

    function test_taps_data() {
        return [
            { tag: "left third", x: 100, calls: ["seek:90"] },
            { tag: "middle", x: 640, calls: ["pause"] },
            { tag: "right third", x: 1200, calls: ["seek:110"] },
        ]
    }

    function test_taps(data) {
        const made = makeScreen(movie)
        mouseDoubleClickSequence(made.screen, data.x, 360)
        compare(calls(), data.calls)
        verify(made.screen.controlsVisible)
    }

    function test_singleTapTogglesControls() {
        const made = makeScreen(movie)
        mouseClick(made.screen, 640, 360)
        tryVerify(() => made.screen.controlsVisible, Limits.timeout())
        mouseClick(made.screen, 640, 360)
        tryVerify(() => !made.screen.controlsVisible, Limits.timeout())
        compare(calls(), [])
    }

    // --- skip intro and next episode

    function test_skipIntro() {
        const made = makeScreen(movie)
        TestCore.setMedia(30, 600)
        TestCore.clearCalls()
        made.screen._tick()
        const button = findChild(made.screen, "skipIntroButton")
        verify(button.visible)
        tryVerify(() => button.activeFocus, Limits.timeout())
        pressKey(Qt.Key_Enter)
        compare(calls(), ["seek:90"])
        verify(!button.visible)
        verify(made.screen.introSkipped)
        // From then on OK is the player's again: it shows the controls, and on pause it pauses.
        verify(!button.activeFocus)
        pressKey(Qt.Key_Enter)
        verify(made.screen.controlsVisible)
        pressKey(Qt.Key_Enter)
        compare(calls(), ["seek:90", "pause"])
    }

    function test_skipIntroGoneAfter90() {
        const made = makeScreen(movie)
        TestCore.setMedia(91, 600)
        made.screen._tick()
        verify(!made.screen.skipIntroAvailable)
        TestCore.setMedia(30, 600)
        made.screen._tick()
        verify(!findChild(made.screen, "skipIntroButton").visible)
    }

    function test_countdownConditions_data() {
        return [
            { tag: "episode near its end", entry: episode, d: 2700, p: 2610, index: 0, auto: true, starts: true },
            { tag: "exactly 180 s", entry: episode, d: 180, p: 100, index: 0, auto: true, starts: false },
            { tag: "more than 90 s left", entry: episode, d: 2700, p: 2609, index: 0, auto: true, starts: false },
            { tag: "movie", entry: movie, d: 2700, p: 2650, index: 0, auto: true, starts: false },
            { tag: "last episode", entry: episode, d: 2700, p: 2650, index: 2, auto: true, starts: false },
            { tag: "autoPlay off", entry: episode, d: 2700, p: 2650, index: 0, auto: false, starts: false },
        ]
    }

    function test_countdownConditions(data) {
        const made = makeScreen(data.entry, { episodes: 3, episodeIndex: data.index,
                                              settings: { autoPlay: data.auto } })
        TestCore.setMedia(data.p, data.d)
        made.screen._tick()
        compare(made.screen.countdownActive, data.starts)
        compare(findChild(made.screen, "nextEpisodeCard").visible, data.starts)
        if (data.starts)
            compare(findChild(made.screen, "countdownText").text, "تشغيل خلال 10 ثانية...")
    }

    function test_countdownPlaysNextEpisode() {
        const made = makeScreen(episode, { episodes: 3, episodeIndex: 0 })
        TestCore.setMedia(2610, 2700)
        made.screen.introSkipped = true
        made.screen._tick()
        verify(made.screen.countdownActive)
        tryVerify(() => made.screen.countdownSeconds < 10, Limits.timeout())
        tryVerify(() => calls(["open"]).length > 0, Limits.timeout(13000))
        compare(calls(["open"]), ["open:e2"])
        compare(made.provider.currentStream.id, "episode_e2")
        compare(made.provider.episodeIndex, 1)
        verify(!made.screen.countdownActive)
        verify(made.screen.skipIntroAvailable)
        verify(!made.screen.introSkipped)
        compare(closeSpy.count, 0) // the screen stays for the new episode
    }

    function test_cancelCountdown() {
        const made = makeScreen(episode, { episodes: 2, episodeIndex: 0 })
        TestCore.setMedia(2650, 2700)
        made.screen._tick()
        verify(made.screen.countdownActive)
        mouseClick(findChild(made.screen, "cancelNextEpisode"))
        verify(!made.screen.countdownActive)
    }

    function test_nextButtonAtLastEpisode() {
        const made = makeScreen(episode, { episodes: 2, episodeIndex: 1 })
        pressKey(Qt.Key_Return)
        made.screen.focusedButton = 4
        pressKey(Qt.Key_Return)
        TestCore.settle()
        compare(calls(), [])
    }

    // --- track menu

    function openMenu(made) {
        TestCore.setTracks(tracks)
        pressKey(Qt.Key_Return)
        pressKey(Qt.Key_Left)
        pressKey(Qt.Key_Left)
        compare(made.screen.focusedButton, 0)
        pressKey(Qt.Key_Return)
        verify(made.screen.trackMenuVisible)
        verify(!made.screen.controlsVisible)
        compare(made.screen.menuRow, 0)
    }

    function test_trackMenuOpens() {
        const made = makeScreen(movie)
        openMenu(made)
        compare(made.screen.subtitleLabels, ["Track 5", "English"])
        compare(made.screen.audioLabels, ["Arabic", "eng"])
        verify(findChild(made.screen, "trackMenuPanel").visible)
    }

    function test_trackMenuTabs_data() {
        return [
            { tag: "Left from subtitles goes to appearance", start: 0, keys: [Qt.Key_Left], tab: 2 },
            { tag: "Left from audio goes to subtitles", start: 1, keys: [Qt.Key_Left], tab: 0 },
            { tag: "Left from appearance goes to audio", start: 2, keys: [Qt.Key_Left], tab: 1 },
            { tag: "Right cycles", start: 0, keys: [Qt.Key_Right, Qt.Key_Right], tab: 2 },
            { tag: "Right from appearance goes to subtitles", start: 2, keys: [Qt.Key_Right], tab: 0 },
        ]
    }

    function test_trackMenuTabs(data) {
        const made = makeScreen(movie)
        openMenu(made)
        made.screen.menuTab = data.start
        made.screen.menuRow = 1
        for (const key of data.keys)
            pressKey(key)
        compare(made.screen.menuTab, data.tab)
        compare(made.screen.menuRow, 0)
        verify(made.screen.trackMenuVisible)
    }

    function test_trackMenuRows() {
        const made = makeScreen(movie)
        openMenu(made)
        // Subtitles: "مغلقة" and two tracks; Down stops at the last row.
        for (let i = 0; i < 5; ++i)
            pressKey(Qt.Key_Down)
        compare(made.screen.menuRow, 2)
        pressKey(Qt.Key_Return)
        compare(made.screen.selectedSubtitle, 1)
        compare(calls(["track"]), ["track:sub:6"])
        verify(made.screen.trackMenuVisible) // OK keeps the menu open
        for (let i = 0; i < 5; ++i)
            pressKey(Qt.Key_Up)
        compare(made.screen.menuRow, 0)
        pressKey(Qt.Key_Return)
        compare(made.screen.selectedSubtitle, -1)
        compare(calls(["track"]), ["track:sub:6", "track:sub:no"])
        compare(findChild(made.screen, "trackRow_0").chosen, true)
        // Audio: the second track.
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Select)
        compare(made.screen.selectedAudio, 1)
        compare(calls(["track"]), ["track:sub:6", "track:sub:no", "track:audio:2"])
        // Back closes the menu; the choices stay for the next opening.
        pressKey(Qt.Key_Escape)
        verify(!made.screen.trackMenuVisible)
        verify(!made.screen.controlsVisible)
        compare(made.screen.menuTab, 1)
    }

    function test_trackMenuWithoutAudio() {
        const made = makeScreen(movie)
        openMenu(made)
        TestCore.setTracks([{ id: 1, type: "video" }])
        made.screen._loadTracks()
        pressKey(Qt.Key_Right)
        compare(made.screen.menuTab, 1)
        verify(findChild(made.screen, "noTracksText").visible)
        pressKey(Qt.Key_Return)
        compare(calls(["track"]), [])
        compare(made.screen.selectedAudio, 0)
    }

    function test_trackMenuTapOnRowClosesLater() {
        const made = makeScreen(movie)
        openMenu(made)
        mouseClick(findChild(made.screen, "trackRow_1"))
        compare(made.screen.menuRow, 1)
        compare(made.screen.selectedSubtitle, 0)
        tryVerify(() => !made.screen.trackMenuVisible, Limits.timeout())
    }

    function test_appearance_data() {
        return [
            { tag: "larger at 48 does nothing", size: 48, row: 1, presses: 1, expected: 48 },
            { tag: "smaller at 14 does nothing", size: 14, row: 0, presses: 1, expected: 14 },
            { tag: "three times larger from 32", size: 32, row: 1, presses: 3, expected: 38 },
            { tag: "smaller from 32", size: 32, row: 0, presses: 1, expected: 30 },
        ]
    }

    function test_appearance(data) {
        const made = makeScreen(movie, { settings: { subtitleSize: data.size } })
        openMenu(made)
        pressKey(Qt.Key_Left) // appearance tab
        compare(made.screen.menuTab, 2)
        for (let i = 0; i < data.row; ++i)
            pressKey(Qt.Key_Down)
        for (let i = 0; i < data.presses; ++i)
            pressKey(Qt.Key_Return)
        tryVerify(() => made.provider.settings.subtitleSize === data.expected, Limits.timeout())
        // The holder takes the value before its save reaches the file.
        tryVerify(() => TestCore.storedSettings().subtitleSize === data.expected, Limits.timeout())
        compare(findChild(made.screen, "subtitleSizeValue").text, String(data.expected))
    }

    function test_appearanceItems() {
        const made = makeScreen(movie)
        openMenu(made)
        pressKey(Qt.Key_Left)
        // Down stops at item 7, Up at item 0.
        for (let i = 0; i < 10; ++i)
            pressKey(Qt.Key_Down)
        compare(made.screen.menuRow, 7)
        pressKey(Qt.Key_Return)
        tryVerify(() => made.provider.settings.subtitleBackground === "black", Limits.timeout())
        pressKey(Qt.Key_Up)
        pressKey(Qt.Key_Up)
        pressKey(Qt.Key_Up)
        pressKey(Qt.Key_Return)
        compare(made.screen.menuRow, 4)
        tryVerify(() => made.provider.settings.subtitleColor === "green", Limits.timeout())
        tryVerify(() => findChild(made.screen, "appearanceItem_4").current, Limits.timeout())
        for (let i = 0; i < 10; ++i)
            pressKey(Qt.Key_Up)
        compare(made.screen.menuRow, 0)
        const stored = TestCore.storedSettings()
        compare([stored.subtitleSize, stored.subtitleColor, stored.subtitleBackground], [32, "green", "black"])
    }

    function test_previewSize_data() {
        return [
            { tag: "32", size: 32, preview: 17.6 },
            { tag: "14", size: 14, preview: 12 },
            { tag: "48", size: 48, preview: 26 },
        ]
    }

    function test_previewSize(data) {
        const made = makeScreen(movie, { settings: { subtitleSize: data.size } })
        openMenu(made)
        fuzzyCompare(findChild(made.screen, "trackMenuPanel").parent.previewSize, data.preview, 0.001)
    }

    function test_tapOutsideClosesMenu() {
        const made = makeScreen(movie)
        openMenu(made)
        mouseClick(made.screen, 20, 20)
        verify(!made.screen.trackMenuVisible)
        // Showing the controls again closes the menu too.
        openMenu(made)
        made.screen._showControlsBriefly()
        verify(!made.screen.trackMenuVisible)
        verify(made.screen.controlsVisible)
    }
}
