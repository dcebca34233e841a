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

    // The active playlist (nothing downloaded: the catalogue is the test's entries).
    readonly property var server: ({ id: "p1", name: "Panel", type: "xtream", host: TestCore.panelHost,
                                     username: TestCore.panelUser, password: TestCore.panelPassword })
    readonly property var catalogue: [
        { id: "l1", name: "Live 1", streamType: "live", categoryName: "News" },
        { id: "l2", name: "Live 2", streamType: "live", categoryName: "Sport" },
        { id: "m1", name: "Movie 1", streamType: "movie", categoryName: "Action" },
        { id: "m2", name: "Movie 2", streamType: "movie", categoryName: "Action" },
        { id: "m3", name: "Movie 3", streamType: "movie", categoryName: "Drama" },
        { id: "m4", name: "Movie 4", streamType: "movie", categoryName: "Kids" },
        { id: "s1", name: "Series 1", streamType: "series", categoryName: "Shows" },
    ]

    // A screen on a holder with the catalogue above, playlist active, and `history` watched.
    function makeWithCatalogue(language, settings, history) {
        const s = Object.assign({ language: language }, settings || {})
        const provider = TestCore.make({ start: false, active: server, settings: s, entries: catalogue,
                                         history: history || [] })
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { provider: provider, width: 1280, height: 720 })
        verify(screen)
        screen.forceActiveFocus()
        closed.clear()
        closed.target = screen
        return screen
    }

    function openTile(screen, index) {
        screen.selectedIndex = index
        pressKey(Qt.Key_Return)
    }

    function snackShows(screen, text) {
        tryVerify(() => findChild(screen, "snackBar").visible, Limits.timeout(3000))
        compare(findChild(screen, "snackText").text, text)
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
        tryVerify(() => TestCore.storedSettings().autoPlay === !wasOn, Limits.timeout(5000))
        tryVerify(() => !findChild(screen, "snackBar").visible, Limits.timeout(3000))
        pressKey(Qt.Key_Return)
        compare(findChild(screen, "tile_15").label, wasOn ? data.on : data.off)
        tryVerify(() => TestCore.storedSettings().autoPlay === wasOn, Limits.timeout(5000))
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
        tryCompare(picker, "opened", true, Limits.timeout())
        compare(picker.sel, 0)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryCompare(picker, "visible", false, Limits.timeout())
        tryVerify(() => String(TestCore.storedSettings()[data.setting]) === data.chosen, Limits.timeout(5000))
        tryVerify(() => screen.activeFocus, Limits.timeout())
        // Back leaves the value as it is.
        pressKey(Qt.Key_Return)
        tryCompare(picker, "opened", true, Limits.timeout())
        compare(picker.sel, 1)
        pressKey(Qt.Key_Escape)
        tryCompare(picker, "visible", false, Limits.timeout())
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
        tryCompare(picker, "opened", true, Limits.timeout())
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryCompare(picker, "visible", false, Limits.timeout())
        tryCompare(findChild(screen, "settingsTitle"), "text", "| Settings", Limits.timeout(500))
        verify(!screen.LayoutMirroring.enabled)
        tryVerify(() => TestCore.storedSettings().language === "en", Limits.timeout(5000))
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

    // Both ends wrap around; a stored value outside the list opens on the first option with no
    // mark filled.
    function test_pickerWrapsAndUnknownValue() {
        const provider = TestCore.make({ settings: { language: "en", liveStreamFormat: "mkv" } })
        const screen = createTemporaryObject(screenComponent, testCase, { provider: provider, width: 1280, height: 720 })
        screen.forceActiveFocus()
        openTile(screen, 11)
        const picker = findChild(screen, "pickerDialog")
        tryCompare(picker, "opened", true, Limits.timeout())
        compare(picker.sel, 0)
        for (let i = 0; i < 3; ++i)
            verify(!findChild(picker.contentItem, "option_" + i).children[0].filled)
        pressKey(Qt.Key_Up)
        compare(picker.sel, 2)
        pressKey(Qt.Key_Down)
        compare(picker.sel, 0)
        pressKey(Qt.Key_Up)
        // Held keys repeat.
        keyPress(Qt.Key_Down, Qt.NoModifier, -1)
        keyRelease(Qt.Key_Down)
        compare(picker.sel, 0)
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        tryCompare(picker, "visible", false, Limits.timeout())
        tryVerify(() => TestCore.storedSettings().liveStreamFormat === "auto", Limits.timeout(5000))
        // Now the value in force has its mark filled.
        pressKey(Qt.Key_Return)
        tryCompare(picker, "opened", true, Limits.timeout())
        verify(findChild(picker.contentItem, "option_0").children[0].filled)
        pressKey(Qt.Key_Escape)
        tryCompare(picker, "visible", false, Limits.timeout())
    }

    function test_hideCategories_data() {
        return [
            { tag: "ar movie", language: "ar", tile: 6, type: "movie", setting: "hiddenMovieCategories",
              names: ["Action", "Drama", "Kids"], counts: ["2", "1", "1"], title: "إخفاء الفئات", word: "مخفية",
              saved: "تم الحفظ ✓" },
            { tag: "en live", language: "en", tile: 7, type: "live", setting: "hiddenLiveCategories",
              names: ["News", "Sport"], counts: ["1", "1"], title: "Hide Categories", word: "hidden",
              saved: "Saved ✓" },
        ]
    }

    // The type's categories with their counts; OK toggles (twice gives the list back), the cursor
    // stops at both ends, Right saves in both reading directions, Back discards.
    function test_hideCategories(data) {
        const screen = makeWithCatalogue(data.language, data.type === "movie" ? { hiddenMovieCategories: "Gone" } : {})
        openTile(screen, data.tile)
        const dialog = findChild(screen, "categoriesDialog")
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(dialog.categories, data.names)
        compare(findChild(dialog.contentItem, "categoriesTitle").text, data.title)
        const initial = data.type === "movie" ? 1 : 0
        compare(findChild(dialog.contentItem, "hiddenCount").text, initial + " " + data.word)
        for (let i = 0; i < data.names.length; ++i)
            compare(String(dialog.counts[data.names[i]]), data.counts[i])

        pressKey(Qt.Key_Up)
        compare(dialog.cursor, 0)
        pressKey(Qt.Key_Return)
        compare(findChild(dialog.contentItem, "hiddenCount").text, (initial + 1) + " " + data.word)
        pressKey(Qt.Key_Return)
        compare(findChild(dialog.contentItem, "hiddenCount").text, initial + " " + data.word)
        for (let i = 0; i < 5; ++i)
            pressKey(Qt.Key_Down)
        compare(dialog.cursor, data.names.length - 1)
        pressKey(Qt.Key_Return)
        // Left is not a save, whatever the direction.
        pressKey(Qt.Key_Left)
        verify(dialog.opened)
        pressKey(Qt.Key_Right)
        tryCompare(dialog, "visible", false, Limits.timeout())
        const last = data.names[data.names.length - 1]
        const expected = data.type === "movie" ? ["Gone", last] : [last]
        tryVerify(() => String(TestCore.storedSettings()[data.setting]) === String(expected), Limits.timeout(5000))
        snackShows(screen, data.saved)
        tryVerify(() => screen.activeFocus, Limits.timeout())

        // The lists of that type lose the category at once.
        let loaded = false
        screen.provider.loadDataQml(data.type).then(() => { loaded = true })
        tryVerify(() => loaded, Limits.timeout(5000))
        const shown = []
        for (let i = 0; i < screen.provider.categories.count; ++i)
            shown.push(screen.provider.categories.get(i).id)
        verify(shown.indexOf(last) < 0, shown)
        verify(shown.indexOf(data.names[0]) >= 0, shown)

        // Back drops what was toggled.
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        pressKey(Qt.Key_Return)
        pressKey(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())
        tryVerify(() => screen.activeFocus, Limits.timeout())
        // Read through the database's queue: after any save the dialog might have started.
        TestCore.settle()
        compare(String(TestCore.storedSettings()[data.setting]), String(expected))
        compare(closed.count, 0)
    }

    // A long list scrolls with the cursor; a type without categories opens an empty dialog whose
    // keys do nothing but save or leave.
    function test_categoriesScrollAndEmpty() {
        const entries = []
        for (let i = 0; i < 30; ++i)
            entries.push({ id: "x" + i, name: "X" + i, streamType: "movie", categoryName: "Cat " + (i < 10 ? "0" : "") + i })
        const provider = TestCore.make({ start: false, active: server, settings: { language: "en" }, entries: entries })
        const screen = createTemporaryObject(screenComponent, testCase, { provider: provider, width: 1280, height: 720 })
        screen.forceActiveFocus()
        openTile(screen, 6)
        const dialog = findChild(screen, "categoriesDialog")
        tryCompare(dialog, "opened", true, Limits.timeout())
        const list = findChild(dialog.contentItem, "categoriesList")
        for (let i = 0; i < 12; ++i)
            pressKey(Qt.Key_Down)
        compare(dialog.cursor, 12)
        tryCompare(list, "contentY", 12 * 42 - 100, Limits.timeout(1000))
        pressKey(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())

        openTile(screen, 5)
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(dialog.categories.length, 0)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        compare(dialog.hidden.length, 0)
        pressKey(Qt.Key_Right)
        tryCompare(dialog, "visible", false, Limits.timeout())
    }

    function test_subtitles_data() {
        return [{ tag: "en", language: "en", forward: Qt.Key_Right, title: "Subtitles" },
                { tag: "ar", language: "ar", forward: Qt.Key_Left, title: "إعدادات الترجمة" }]
    }

    // "−" holds the focus; the size stops at 12 and 50 while the preview stays within 14..30;
    // colour and background by arrows and OK; Save stores the three, Back stores nothing.
    function test_subtitles(data) {
        const screen = makeWithCatalogue(data.language, { subtitleSize: 20, subtitleColor: "white", subtitleBackground: "semi" })
        openTile(screen, 13)
        const dialog = findChild(screen, "subtitleDialog")
        tryCompare(dialog, "opened", true, Limits.timeout())
        const c = dialog.contentItem
        compare(findChild(c, "subtitleTitle").text, data.title)
        tryVerify(() => findChild(c, "sizeMinus").activeFocus, Limits.timeout())
        const value = findChild(c, "sizeValue")
        const preview = findChild(c, "previewText")
        for (let i = 0; i < 6; ++i)
            pressKey(Qt.Key_Return)
        compare(value.text, "12")
        compare(preview.font.pixelSize, 14)
        pressKey(data.forward)
        verify(findChild(c, "sizePlus").activeFocus)
        for (let i = 0; i < 25; ++i)
            pressKey(Qt.Key_Return)
        compare(value.text, "50")
        compare(preview.font.pixelSize, 30)

        const back = data.forward === Qt.Key_Right ? Qt.Key_Left : Qt.Key_Right
        // Down from "+" to the swatch below it, the last one; one back is yellow.
        pressKey(Qt.Key_Down)
        verify(findChild(c, "color_green").activeFocus)
        pressKey(back)
        verify(findChild(c, "color_yellow").activeFocus)
        pressKey(Qt.Key_Return)
        compare(dialog.color, "yellow")
        compare(String(preview.color), String(Qt.color("yellow")))

        // Down from yellow to the pill below it ("None"), then on to "Black".
        pressKey(Qt.Key_Down)
        verify(findChild(c, "bg_none").activeFocus)
        pressKey(Qt.Key_Return)
        verify(!findChild(c, "previewBox").visible)
        pressKey(data.forward)
        verify(findChild(c, "bg_black").activeFocus)
        pressKey(Qt.Key_Return)
        compare(dialog.bg, "black")
        verify(findChild(c, "previewBox").visible)

        pressKey(Qt.Key_Down)
        // The buttons: Save is at the reading end.
        let guard = 0
        while (!findChild(c, "subtitleSave").activeFocus && guard++ < 3)
            pressKey(data.forward)
        verify(findChild(c, "subtitleSave").activeFocus)
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "visible", false, Limits.timeout())
        tryVerify(() => TestCore.storedSettings().subtitleSize === 50, Limits.timeout(5000))
        compare(TestCore.storedSettings().subtitleColor, "yellow")
        compare(TestCore.storedSettings().subtitleBackground, "black")
        // The player reads the holder's settings.
        compare(screen.provider.settings.subtitleSize, 50)
        tryVerify(() => screen.activeFocus, Limits.timeout())

        // Back keeps what is stored.
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(value.text, "50")
        pressKey(Qt.Key_Return)
        compare(value.text, "48")
        pressKey(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())
        TestCore.settle()
        compare(TestCore.storedSettings().subtitleSize, 50)
    }

    function typeDigits(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function test_parental_data() {
        return [
            { tag: "ar", language: "ar", setTitle: "تفعيل الرقابة", unsetTitle: "إلغاء الرقابة",
              mismatch: "الرمز غير متطابق", enabled: "تم تفعيل الرقابة ✓", wrong: "رمز خاطئ",
              disabled: "تم إلغاء الرقابة ✓", hints: ["رمز جديد", "تأكيد الرمز", "الرمز الحالي"] },
            { tag: "en", language: "en", setTitle: "Set PIN", unsetTitle: "Disable PIN",
              mismatch: "PINs do not match", enabled: "PIN enabled ✓", wrong: "Wrong PIN",
              disabled: "PIN disabled ✓", hints: ["New PIN", "Confirm PIN", "Current PIN"] },
        ]
    }

    // Setting a PIN needs four characters twice; with one set, the dialog asks for it to remove
    // it. Wrong entries keep the dialog open and store nothing.
    function test_parental(data) {
        const screen = makeWithCatalogue(data.language)
        openTile(screen, 3)
        const dialog = findChild(screen, "parentalDialog")
        tryCompare(dialog, "opened", true, Limits.timeout())
        const c = dialog.contentItem
        compare(findChild(c, "parentalTitle").text, data.setTitle)
        compare(findChild(c, "pinFirst").hint, data.hints[0])
        compare(findChild(c, "pinSecond").hint, data.hints[1])
        verify(findChild(c, "pinSecond").visible)
        tryVerify(() => findChild(c, "pinFirst").activeFocus, Limits.timeout())

        // Three digits twice: refused.
        typeDigits("123")
        pressKey(Qt.Key_Down)
        verify(findChild(c, "pinSecond").activeFocus)
        typeDigits("123")
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Left)
        let guard = 0
        while (!findChild(c, "parentalOk").activeFocus && guard++ < 2)
            pressKey(data.language === "ar" ? Qt.Key_Left : Qt.Key_Right)
        pressKey(Qt.Key_Return)
        snackShows(screen, data.mismatch)
        verify(dialog.opened)
        compare(findChild(c, "pinFirst").text, "123")
        compare(TestCore.storedSettings().parentalPin, "")

        // Two different four-digit entries: refused. At most four characters are taken.
        pressKey(Qt.Key_Up)
        pressKey(Qt.Key_Up)
        verify(findChild(c, "pinFirst").activeFocus)
        typeDigits("45")
        compare(findChild(c, "pinFirst").text, "1234")
        pressKey(Qt.Key_Down)
        typeDigits("5")
        findChild(c, "parentalOk").forceActiveFocus()
        pressKey(Qt.Key_Return)
        snackShows(screen, data.mismatch)
        compare(TestCore.storedSettings().parentalPin, "")

        // The same four digits: stored, closed, confirmed.
        findChild(c, "pinSecond").take()
        keyClick(Qt.Key_Backspace)
        typeDigits("4")
        findChild(c, "parentalOk").forceActiveFocus()
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "visible", false, Limits.timeout())
        snackShows(screen, data.enabled)
        tryVerify(() => TestCore.storedSettings().parentalPin === "1234", Limits.timeout(5000))
        tryVerify(() => screen.activeFocus, Limits.timeout())

        // Now one field asks for the PIN; a wrong one is refused, the right one removes it.
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(findChild(c, "parentalTitle").text, data.unsetTitle)
        compare(findChild(c, "pinFirst").text, "")
        compare(findChild(c, "pinFirst").hint, data.hints[2])
        verify(!findChild(c, "pinSecond").visible)
        tryVerify(() => findChild(c, "pinFirst").activeFocus, Limits.timeout())
        typeDigits("9999")
        // OK in the field goes on to the next control.
        pressKey(Qt.Key_Return)
        guard = 0
        while (!findChild(c, "parentalOk").activeFocus && guard++ < 2)
            pressKey(data.language === "ar" ? Qt.Key_Left : Qt.Key_Right)
        pressKey(Qt.Key_Return)
        snackShows(screen, data.wrong)
        verify(dialog.opened)
        compare(TestCore.storedSettings().parentalPin, "1234")
        findChild(c, "pinFirst").clear()
        findChild(c, "pinFirst").take()
        typeDigits("1234")
        findChild(c, "parentalOk").forceActiveFocus()
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "visible", false, Limits.timeout())
        snackShows(screen, data.disabled)
        tryVerify(() => TestCore.storedSettings().parentalPin === "", Limits.timeout(5000))

        // Back leaves without a change; the next opening offers a new PIN again.
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(findChild(c, "parentalTitle").text, data.setTitle)
        pressKey(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())
        tryVerify(() => screen.activeFocus, Limits.timeout())
    }

    function test_clearHistory_data() {
        return [
            { tag: "live clears every type", language: "ar", tile: 4, title: "مسح سجل البث",
              left: [], done: "تم المسح ✓" },
            { tag: "movies", language: "en", tile: 8, title: "Clear Movies", left: ["l1", "s1"], done: "Cleared ✓" },
            { tag: "series", language: "ar", tile: 9, title: "مسح تاريخ المسلسلات", left: ["l1", "m1"],
              done: "تم المسح ✓" },
        ]
    }

    // Delete holds the focus and removes the type's history rows (every row for "live"); No and
    // Back remove nothing. Progress bars of the cleared entries go with them.
    function test_clearHistory(data) {
        const screen = makeWithCatalogue(data.language, {}, ["l1", "m1", "s1"])
        compare(TestCore.storedHistory(), ["l1", "m1", "s1"])
        openTile(screen, data.tile)
        const dialog = findChild(screen, "clearHistoryDialog")
        tryCompare(dialog, "opened", true, Limits.timeout())
        compare(findChild(dialog.contentItem, "clearTitle").text, data.title)
        tryVerify(() => findChild(dialog.contentItem, "clearDelete").activeFocus, Limits.timeout())

        // No first.
        pressKey(data.language === "ar" ? Qt.Key_Right : Qt.Key_Left)
        verify(findChild(dialog.contentItem, "clearNo").activeFocus)
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "visible", false, Limits.timeout())
        tryVerify(() => screen.activeFocus, Limits.timeout())
        compare(TestCore.storedHistory(), ["l1", "m1", "s1"])
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        pressKey(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())
        compare(TestCore.storedHistory(), ["l1", "m1", "s1"])

        pressKey(Qt.Key_Return)
        tryCompare(dialog, "opened", true, Limits.timeout())
        tryVerify(() => findChild(dialog.contentItem, "clearDelete").activeFocus, Limits.timeout())
        pressKey(Qt.Key_Return)
        tryCompare(dialog, "visible", false, Limits.timeout())
        snackShows(screen, data.done)
        compare(TestCore.storedHistory(), data.left)
        compare(TestCore.storedProgress(), data.left)
        // The holder's history is read again.
        tryCompare(screen.provider.history, "count", data.left.length, Limits.timeout(5000))
        tryVerify(() => screen.activeFocus, Limits.timeout())
    }
}
