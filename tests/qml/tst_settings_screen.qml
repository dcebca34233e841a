// The settings grid and its pickers on the real state holder (a real database file), driven by
// the keys of a remote.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "SettingsScreen"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    function cleanupTestCase() {
        TestCore.drain()
    }

    Component {
        id: screenComponent

        SettingsScreen {}
    }

    SignalSpy {
        id: closed

        signalName: "closeRequested"
    }

    function make(language, size) {
        const provider = TestCore.make({ settings: { language: language } })
        const s = size || { width: 1280, height: 720 }
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { provider: provider, width: s.width, height: s.height })
        verify(screen)
        screen.forceActiveFocus()
        closed.clear()
        closed.target = screen
        return screen
    }

    function pressKey(k) {
        keyClick(k)
        const problem = TestEnv.focusProblem(testCase)
        verify(problem === "", "after key " + k + ": " + problem)
    }

    function test_moves_data() {
        return [
            { tag: "ar left", language: "ar", from: 0, key: Qt.Key_Left, to: 1 },
            { tag: "ar right clamps", language: "ar", from: 0, key: Qt.Key_Right, to: 0 },
            { tag: "en right", language: "en", from: 0, key: Qt.Key_Right, to: 1 },
            { tag: "en left clamps", language: "en", from: 0, key: Qt.Key_Left, to: 0 },
            { tag: "down clamps", language: "en", from: 13, key: Qt.Key_Down, to: 15 },
            { tag: "up clamps", language: "ar", from: 2, key: Qt.Key_Up, to: 0 },
            { tag: "down a row", language: "ar", from: 1, key: Qt.Key_Down, to: 5 },
        ]
    }

    function test_moves(data) {
        const screen = make(data.language)
        screen.selectedIndex = data.from
        pressKey(data.key)
        compare(screen.selectedIndex, data.to)
        verify(findChild(screen, "tile_" + data.to).showsFocus)
    }

    // Held Down repeats by four tiles, then stays clamped on the last tile; Back closes from any
    // tile.
    function test_heldDownAndBack() {
        const screen = make("en")
        keyPress(Qt.Key_Down)
        compare(screen.selectedIndex, 4)
        for (let i = 0; i < 4; ++i)
            keyPress(Qt.Key_Down, Qt.NoModifier, -1)
        keyRelease(Qt.Key_Down)
        compare(screen.selectedIndex, 15)
        pressKey(Qt.Key_Escape)
        compare(closed.count, 1)
    }

    function test_autoPlayToggles_data() {
        return [{ tag: "ar", language: "ar", off: "التشغيل التلقائي: معطّل", on: "التشغيل التلقائي: مفعّل" },
                { tag: "en", language: "en", off: "Auto-Play: OFF", on: "Auto-Play: ON" }]
    }

    // OK on the last tile switches its label at once, stores the setting and confirms for two
    // seconds; twice returns to where it was.
    function test_autoPlayToggles(data) {
        const screen = make(data.language)
        screen.selectedIndex = 15
        const tile = findChild(screen, "tile_15")
        const wasOn = screen.localSettings.autoPlay
        compare(tile.label, wasOn ? data.on : data.off)
        pressKey(Qt.Key_Return)
        // The tiles are drawn again from the new label.
        compare(findChild(screen, "tile_15").label, wasOn ? data.off : data.on)
        verify(findChild(screen, "snackBar").visible)
        compare(findChild(screen, "snackText").text, (wasOn ? data.off : data.on) + " ✓")
        tryVerify(() => TestCore.storedSettings().autoPlay === !wasOn, 5000)
        tryVerify(() => !findChild(screen, "snackBar").visible, 3000)
        pressKey(Qt.Key_Return)
        compare(findChild(screen, "tile_15").label, wasOn ? data.on : data.off)
        tryVerify(() => TestCore.storedSettings().autoPlay === wasOn, 5000)
    }

    // OK opens the picker on the value in force; Down and OK choose; the choice is stored and the
    // focus is back on the grid. Back cancels.
    function test_pickers_data() {
        return [
            { tag: "layout", tile: 0, setting: "layoutMode", chosen: "list" },
            { tag: "sort", tile: 10, setting: "liveSortMode", chosen: "alphabetical" },
            { tag: "format", tile: 11, setting: "liveStreamFormat", chosen: "ts" },
            { tag: "pip", tile: 12, setting: "pipEnabled", chosen: "false" },
            { tag: "time", tile: 14, setting: "timeFormat", chosen: "12" },
        ]
    }

    function test_pickers(data) {
        const screen = make("en")
        screen.selectedIndex = data.tile
        pressKey(Qt.Key_Return)
        const picker = findChild(screen, "pickerDialog")
        tryCompare(picker, "opened", true)
        compare(picker.sel, 0)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryCompare(picker, "visible", false)
        tryVerify(() => String(TestCore.storedSettings()[data.setting]) === data.chosen, 5000)
        tryVerify(() => screen.activeFocus)
        // Back leaves the value as it is.
        pressKey(Qt.Key_Return)
        tryCompare(picker, "opened", true)
        compare(picker.sel, 1)
        pressKey(Qt.Key_Escape)
        tryCompare(picker, "visible", false)
        compare(closed.count, 0)
        compare(String(TestCore.storedSettings()[data.setting]), data.chosen)
    }

    // The language switch turns the screen's labels and direction at once.
    function test_language() {
        const screen = make("ar")
        compare(findChild(screen, "settingsTitle").text, "| الإعدادات")
        pressKey(Qt.Key_Left)
        compare(screen.selectedIndex, 1)
        pressKey(Qt.Key_Return)
        const picker = findChild(screen, "pickerDialog")
        tryCompare(picker, "opened", true)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryCompare(picker, "visible", false)
        tryCompare(findChild(screen, "settingsTitle"), "text", "| Settings", 500)
        verify(!screen.LayoutMirroring.enabled)
        tryVerify(() => TestCore.storedSettings().language === "en", 5000)
        // Right now moves forward.
        pressKey(Qt.Key_Right)
        compare(screen.selectedIndex, 2)
    }

    // Taller than wide: two columns.
    function test_narrowGrid() {
        const screen = make("en", { width: 400, height: 700 })
        compare(screen.columns, 2)
        const a = findChild(screen, "tile_0")
        const b = findChild(screen, "tile_2")
        verify(b.y > a.y)
    }
}
