// The home screen on the real state holder, driven by keys as a remote would. Long because the
// sidebar, grids, rows, search and live panel are each walked in both reading directions.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraHomeTest

TestCase {
    id: testCase

    name: "HomeScreen"
    when: windowShown

    property var app: null
    readonly property var provider: HomeTest.provider()

    Component {
        id: appComponent

        ZavoraApp {}
    }

    function initTestCase() {
        app = appComponent.createObject(null, { provider: provider })
        app.requestActivate()
        tryVerify(() => home() !== null, Limits.timeout(10000))
        tryVerify(() => provider.isReady, Limits.timeout(10000))
    }

    function cleanupTestCase() {
        app.destroy()
    }

    function init() {
        for (const name of ["exitDialog", "similarSheet", "busyDialog", "toast"]) {
            const popup = findChild(home(), name)
            if (popup)
                popup.close()
        }
        HomeTest.reset()
        const stack = findChild(app.contentItem, "stack")
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        home().showFavorites = false
        home().showHistory = false
        home().sidebar.searchField.setText("")
        switchTo("dashboard")
        home().topBar.homeTab.forceActiveFocus()
        waitForRendering(app.contentItem, Limits.timeout())
    }

    function home() {
        return findChild(app.contentItem, "homeScreen")
    }

    function focused() {
        return app.activeFocusItem
    }

    function find(name) {
        return findChild(app.contentItem, name)
    }

    // A shown item of that name: views keep unused delegates around for reuse, hidden.
    function findIn(item, name) {
        if (!item)
            return null
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const k = kids[i]
            if (!k.visible)
                continue
            if (k.objectName === name)
                return k
            const inner = findIn(k, name)
            if (inner)
                return inner
        }
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent === item)
            return null
        return null
    }

    function stackTop() {
        return findChild(app.contentItem, "stack").currentItem
    }

    // Puts the screen on a tab (the tab keys themselves are test_tabs' subject).
    function switchTo(type) {
        let done = false
        provider.loadDataQml(type, false).then(() => done = true)
        tryVerify(() => done, Limits.timeout(10000))
        tryCompare(home(), "currentType", type, Limits.timeout(5000))
        if (type !== "dashboard")
            tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
    }

    // After every key one shown item draws the focus, and it is the item OK acts on.
    function checkFocus(after) {
        const problem = HomeTest.focusProblem(app.contentItem)
        verify(problem === "", after + ": " + problem)
    }

    function key(k, times) {
        for (let i = 0; i < (times === undefined ? 1 : times); ++i) {
            keyClick(k)
            checkFocus("after key " + k.toString(16))
        }
    }

    function press(k, times) {
        key(k, times)
    }

    function tabKeys_data() {
        return [
            { tag: "live", rights: 1, type: "live", sidebar: true },
            { tag: "movie", rights: 2, type: "movie", sidebar: true },
            { tag: "series", rights: 3, type: "series", sidebar: true },
        ]
    }

    function test_tabs_data() {
        return tabKeys_data()
    }

    function test_tabs(data) {
        verify(find("tab_dashboard").activeFocus)
        verify(!home().sidebar.visible)
        press(Qt.Key_Right, data.rights)
        verify(find("tab_" + data.type).activeFocus, focused())
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", data.type, Limits.timeout(5000))
        compare(home().sidebar.visible, data.sidebar)
        tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(5000))
        // And back home with the keyboard.
        press(Qt.Key_Left, data.rights)
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", "dashboard", Limits.timeout(5000))
        verify(!home().sidebar.visible)
    }

    function test_sidebarFilterHidesFixedRows() {
        switchTo("live")
        const sidebar = home().sidebar
        verify(find("favoritesRow").visible)
        verify(find("historyRow").visible)
        sidebar.searchField.forceActiveFocus()
        key(Qt.Key_Return)
        key(Qt.Key_S)
        key(Qt.Key_P)
        key(Qt.Key_Escape)
        tryVerify(() => sidebar.searchField.activeFocus, Limits.timeout())
        compare(home().categoryQuery, "sp")
        verify(!find("favoritesRow").visible)
        verify(!find("historyRow").visible)
        const shown = []
        for (let i = 0; i < provider.categories.count; ++i) {
            const row = findIn(sidebar.list, "category_" + i)
            if (row && row.visible)
                shown.push(row.label)
        }
        compare(shown, ["Sports"])
        // Emptying the filter brings everything back.
        key(Qt.Key_Return)
        tryVerify(() => sidebar.searchField.editor.activeFocus, Limits.timeout())
        key(Qt.Key_Backspace)
        key(Qt.Key_Backspace)
        key(Qt.Key_Escape)
        tryVerify(() => find("favoritesRow").visible, Limits.timeout())
    }

    function test_upDownStayInColumn() {
        switchTo("movie")
        const sidebar = home().sidebar
        // Down from the last category row finds only the grid beside it: the focus stays.
        const last = findIn(sidebar.list, "category_" + (provider.categories.count - 1))
        last.forceActiveFocus()
        key(Qt.Key_Down)
        verify(last.activeFocus)
        key(Qt.Key_Up)
        verify(findIn(sidebar.list, "category_" + (provider.categories.count - 2)).activeFocus)
        // Down in the grid goes one row down, in the same column.
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_1") !== null, Limits.timeout())
        const tile = findIn(grid, "tile_1")
        tile.forceActiveFocus()
        key(Qt.Key_Down)
        verify(findIn(grid, "tile_7").activeFocus)
        key(Qt.Key_Up)
        verify(tile.activeFocus)
    }

    // The one item with the focus is shown inside the window and inside every clipping view
    // around it.
    function shownInWindow(item) {
        if (!item || !item.visible)
            return false
        let r = item.mapToItem(null, 0, 0, item.width, item.height)
        for (let p = item.parent; p; p = p.parent) {
            if (!p.visible)
                return false
            if (p.clip) {
                const c = p.mapToItem(null, 0, 0, p.width, p.height)
                if (r.x + r.width <= c.x || r.x >= c.x + c.width || r.y + r.height <= c.y || r.y >= c.y + c.height)
                    return false
            }
        }
        return r.x + r.width > 0 && r.y + r.height > 0 && r.x < app.width && r.y < app.height
    }

    function test_categoryThenSideways_data() {
        return [ { tag: "Arabic", language: "ar", key: Qt.Key_Left },
                 { tag: "English", language: "en", key: Qt.Key_Right } ]
    }

    // A category chosen by keys, then the step into the list: the focus lands on a row of the
    // list on screen, and OK plays that row's channel, of the chosen category.
    function test_categoryThenSideways(data) {
        const language = provider.settings.language
        HomeTest.setSetting("language", data.language)
        switchTo("live")
        const sidebar = home().sidebar
        const row = findIn(sidebar.list, "category_2")
        const chosen = row.label
        row.forceActiveFocus()
        verify(row.activeFocus)
        key(Qt.Key_Return)
        tryVerify(() => provider.selectedCategory === chosen && provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).categoryName === chosen, Limits.timeout(5000))
        tryVerify(() => findIn(home().mainPanel.body, "row_0") !== null, Limits.timeout(5000))
        verify(focused() === row, "the chosen category keeps the focus: " + focused())
        key(data.key)
        const target = focused()
        verify(target !== null)
        verify(shownInWindow(target), "the focused item is on screen")
        let inBody = false
        for (let p = target; p; p = p.parent)
            inBody = inBody || p === home().mainPanel.body
        verify(inBody, "the focus is in the list")
        key(Qt.Key_Return)
        tryVerify(() => provider.currentStream !== null && provider.currentStream !== undefined, Limits.timeout(5000))
        compare(provider.currentStream.categoryName, chosen)
        HomeTest.setSetting("language", language)
    }

    // The rows under the focus are replaced (another category comes in): the focus moves to a row
    // of the new list, shown, and OK plays that row.
    function test_replacedRowsKeepAShownFocus() {
        switchTo("live")
        const body = home().mainPanel.body
        tryVerify(() => findIn(body, "row_5") !== null, Limits.timeout(5000))
        findIn(findIn(body, "row_5"), "rowName").forceActiveFocus()
        const other = findIn(home().sidebar.list, "category_3").label
        let done = false
        provider.filterByCategoryQml(other).then(() => done = true)
        tryVerify(() => done, Limits.timeout(5000))
        tryVerify(() => shownInWindow(focused()) && focused().objectName === "rowName", Limits.timeout(5000))
        key(Qt.Key_Return)
        tryVerify(() => provider.currentStream !== null && provider.currentStream !== undefined, Limits.timeout(5000))
        compare(provider.currentStream.categoryName, other)
    }

    // The painted extent of an item in window coordinates (a text's own glyphs, not its box).
    function paintedRect(item) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        if (item.contentWidth === undefined || item.effectiveHorizontalAlignment === undefined)
            return r
        const w = Math.min(item.contentWidth, item.width)
        const a = item.effectiveHorizontalAlignment
        const x = a === Text.AlignRight ? r.x + r.width - w : a === Text.AlignHCenter ? r.x + (r.width - w) / 2 : r.x
        return Qt.rect(x, r.y, w, r.height)
    }

    // Starts at the reading side of the box around it: right in Arabic, left in English.
    function onReadingSide(item, box, arabic) {
        const r = paintedRect(item)
        const b = box.mapToItem(null, 0, 0, box.width, box.height)
        const slack = 40
        return arabic ? (b.x + b.width) - (r.x + r.width) < slack && r.x - b.x > slack
                      : r.x - b.x < slack && (b.x + b.width) - (r.x + r.width) > slack
    }

    function test_mirroring_data() {
        return [ { tag: "Arabic", language: "ar" }, { tag: "English", language: "en" } ]
    }

    // Titles, captions and the title page's action start at the reading side; dialogs dim the
    // screen dark.
    function test_mirroring(data) {
        const language = provider.settings.language
        HomeTest.setSetting("language", data.language)
        const arabic = data.language === "ar"
        waitForRendering(app.contentItem, Limits.timeout())

        key(Qt.Key_Escape)
        const dialog = findExitDialog()
        tryCompare(dialog, "opened", true, Limits.timeout())
        const title = findChild(dialog.contentItem, "dialogTitle")
        verify(onReadingSide(title, dialog.contentItem, arabic), "exit dialog title")
        const dim = findIn(app.Overlay.overlay, "dimLayer")
        verify(dim && dim.visible, "the dialog dims the screen")
        verify(dim.color.r < 0.1 && dim.color.g < 0.1 && dim.color.b < 0.1 && dim.color.a >= 0.5,
               "dark dimming: " + dim.color)
        key(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, Limits.timeout())

        // The live panel shows beside a channel in the preview.
        switchTo("live")
        tryVerify(() => findIn(home().mainPanel.body, "row_0") !== null, Limits.timeout(5000))
        findIn(findIn(home().mainPanel.body, "row_0"), "rowName").forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => home().livePanel.visible && home().livePanel.width > 0, Limits.timeout(5000))
        const captions = findChildren(home().livePanel, "deviceCaption")
        compare(captions.length, 2)
        for (const c of captions)
            verify(onReadingSide(c, c.parent, arabic), "device caption " + c.text)

        switchTo("movie")
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_0") !== null, Limits.timeout(5000))
        const tile = findIn(grid, "tile_0")
        tile.forceActiveFocus()
        // The focus frame leaves the tile's texts clear.
        for (const name of ["tileName", "tileCategory"]) {
            const t = findChild(tile, name)
            const r = t.mapToItem(tile, 0, 0, t.width, t.height)
            verify(r.x >= 4 && r.x + r.width <= tile.width - 4 && r.y + r.height <= tile.height - 3,
                   name + " clear of the frame: " + JSON.stringify(r))
        }
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "movieDetailScreen", Limits.timeout(5000))
        const play = findChild(stackTop(), "playButton")
        // The page's column spans the content; the play button sits at its reading side.
        const column = findChild(stackTop(), "titleText").parent
        verify(onReadingSide(play, column, arabic), "play button")
        verify(play.showsFocus)
        HomeTest.setSetting("language", language)
    }

    // The catalogue entry of the row or tile holding `item`.
    function entryOf(item) {
        for (let p = item; p; p = p.parent) {
            if (p.entry !== undefined)
                return p.entry
        }
        return null
    }

    function findChildren(item, name) {
        const out = []
        if (!item)
            return out
        for (let i = 0; i < item.children.length; ++i) {
            const k = item.children[i]
            if (k.objectName === name)
                out.push(k)
            out.push(...findChildren(k, name))
        }
        return out
    }

    function test_headerSearchByKeys() {
        switchTo("movie")
        const field = home().mainPanel.searchField
        field.forceActiveFocus()
        // Passing over the idle box types nothing.
        key(Qt.Key_M)
        compare(field.text, "")
        key(Qt.Key_Return)
        for (const k of [Qt.Key_M, Qt.Key_A, Qt.Key_T, Qt.Key_R])
            key(k)
        tryCompare(provider.filteredStreams, "count", 1, Limits.timeout(5000))
        compare(provider.filteredStreams.get(0).name, "The Matrix")
        compare(find("panelCount").text, "(1)")
        // Down ends the typing and leaves the user on the box; the next Down leaves the box.
        key(Qt.Key_Down)
        tryVerify(() => field.activeFocus, Limits.timeout())
        verify(!field.editing)
        // The one result sits at the far side of the grid: Down reaches it there (not a tile
        // parked for reuse under the box), and OK opens it.
        key(Qt.Key_Down)
        tryVerify(() => !field.activeFocus && shownInWindow(focused()), Limits.timeout(5000))
        compare(focused().entry.name, "The Matrix")
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "movieDetailScreen", Limits.timeout(5000))
        compare(stackTop().entry.name, "The Matrix")
        key(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", Limits.timeout(5000))
        // With the results under the box, the next Down reaches the nearest of them.
        field.setText("Film")
        tryVerify(() => provider.filteredStreams.count > 6, Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
        field.forceActiveFocus()
        key(Qt.Key_Down)
        tryVerify(() => !field.activeFocus && shownInWindow(focused()), Limits.timeout(5000))
        verify(focused().entry.name.indexOf("Film") >= 0)
    }

    function test_liveRowPreviewsThenOpensPlayer() {
        switchTo("live")
        const list = home().mainPanel.body
        tryVerify(() => findIn(list, "row_0") !== null, Limits.timeout())
        const name = findIn(findIn(list, "row_0"), "rowName")
        const entry = provider.filteredStreams.get(0)
        name.forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => provider.currentStream && provider.currentStream.id === entry.id, Limits.timeout(5000))
        tryVerify(() => home().livePanel.visible, Limits.timeout())
        compare(find("previewName").text, entry.name)
        compare(stackTop().objectName, "initialCheck")
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout())
    }

    function test_previewDoubleTap_data() {
        return [
            { tag: "one tap", taps: 1, player: false },
            { tag: "two taps", taps: 2, player: true },
        ]
    }

    function test_previewDoubleTap(data) {
        switchTo("live")
        const list = home().mainPanel.body
        tryVerify(() => findIn(list, "row_1") !== null, Limits.timeout())
        findIn(findIn(list, "row_1"), "rowName").forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => home().livePanel.visible, Limits.timeout(5000))
        const preview = home().livePanel.preview
        for (let i = 0; i < data.taps; ++i)
            mouseClick(preview)
        if (data.player) {
            tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout())
        } else {
            compare(home().previewTapCount, 1)
            // The window closes after 1.5 seconds without opening anything.
            tryCompare(home(), "previewTapCount", 0, Limits.timeout(3000))
            compare(stackTop().objectName, "initialCheck")
        }
    }

    function test_exitDialogOpensOnce() {
        key(Qt.Key_Escape)
        tryVerify(() => home().exitDialogOpen, Limits.timeout())
        const popup = findExitDialog()
        tryCompare(popup, "opened", true, Limits.timeout())
        verify(findChild(popup.contentItem, "exitYes").activeFocus)
        // A second request while it is up opens nothing more.
        const shown = visiblePopups()
        home().requestExit()
        compare(visiblePopups(), shown)
        verify(popup.opened)
        // Back answers no and closes it.
        key(Qt.Key_Escape)
        tryCompare(popup, "visible", false, Limits.timeout())
        verify(!home().exitDialogOpen)
        // And the next Back asks again.
        key(Qt.Key_Escape)
        tryCompare(popup, "opened", true, Limits.timeout())
        key(Qt.Key_Right)
        key(Qt.Key_Left)
        findChild(popup.contentItem, "exitNo").forceActiveFocus()
        key(Qt.Key_Return)
        tryCompare(popup, "visible", false, Limits.timeout())
    }

    function findExitDialog() {
        return popupNamed("exitDialog")
    }

    // The home screen's dialogs, sheets and messages are its own children.
    function popupNamed(name) {
        return findChild(home(), name)
    }

    function visiblePopups() {
        const items = app.Overlay.overlay.children
        let n = 0
        for (let i = 0; i < items.length; ++i)
            n += items[i].visible ? 1 : 0
        return n
    }

    function test_continueWatchingRules() {
        HomeTest.addHistory("movie_Action_1", 50, 100)   // half way: shown
        HomeTest.addHistory("movie_Action_2", 96, 100)   // 96 %: finished
        HomeTest.addHistory("movie_Action_3", 30, 0)     // no duration: left out
        HomeTest.addHistory("movie_Action_4", 0, 100)    // not started: left out
        HomeTest.reloadDashboard()
        const row = find("row_continue")
        tryVerify(() => row.visible, Limits.timeout())
        compare(provider.continueWatching.count, 1)
        compare(provider.continueWatching.get(0).id, "movie_Action_1")
    }

    // A title watched further while already in the history: its grid tile shows the new share.
    function test_gridTileFollowsTheWatchedShare() {
        switchTo("movie")
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_0") !== null, Limits.timeout(5000))
        const tile = findIn(grid, "tile_0")
        const bar = findChild(tile, "progressBar")
        HomeTest.addHistory(tile.entry.id, 10, 200)
        HomeTest.reloadHistory()
        tryVerify(() => bar.visible && Math.abs(tile.watched - 0.05) < 0.001, Limits.timeout(5000))
        HomeTest.addHistory(tile.entry.id, 104, 200)
        HomeTest.reloadHistory()
        tryVerify(() => Math.abs(tile.watched - 0.52) < 0.001, Limits.timeout(5000))
        verify(bar.visible)
    }

    function test_continueWatchingKeepsFifteen() {
        for (let i = 1; i <= 20; ++i)
            HomeTest.addHistory("movie_Drama_" + i, 10, 100)
        HomeTest.reloadDashboard()
        compare(provider.continueWatching.count, 15)
    }

    function test_emptyRowsLeftOut() {
        verify(!find("row_continue").visible)
        for (const key of ["trending", "trendingSeries", "netflix", "disney", "amazon", "shahid"])
            verify(!find("row_" + key).visible, key)
        HomeTest.setTmdbRow("netflixLatest", [{ id: 9, name: "Dark", type: "series" }])
        tryVerify(() => find("row_netflix").visible, Limits.timeout())
        verify(!find("row_trending").visible)
    }

    function posterOf(rowName, index) {
        const strip = findChild(find(rowName), "strip")
        tryVerify(() => strip.itemAtIndex(index) !== null, Limits.timeout())
        return strip.itemAtIndex(index)
    }

    function test_tmdbPosterResolvedLocallyPlays() {
        HomeTest.setTmdbRow("trendingMovies", [{ id: 603, name: "The Matrix (1999)", type: "movie" }])
        const poster = posterOf("row_trending", 0)
        poster.forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout(5000))
        tryVerify(() => provider.currentStream && provider.currentStream.id === "matrix", Limits.timeout(5000))
        verify(!popupNamed("similarSheet").visible)
    }

    function test_tmdbSeriesResolvedLocallyOpensItsPage() {
        HomeTest.setTmdbRow("trendingSeries", [{ id: 70523, name: "Dark", type: "series" }])
        const poster = posterOf("row_trendingSeries", 0)
        poster.forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "seriesDetailScreen", Limits.timeout(5000))
        compare(findChild(stackTop(), "titleText").text, "Dark")
    }

    function test_tmdbPosterOffersSimilarTitles() {
        HomeTest.setTmdbRow("trendingMovies", [{ id: 11, name: "Star Wars", type: "movie" }])
        posterOf("row_trending", 0).forceActiveFocus()
        key(Qt.Key_Return)
        const sheet = popupNamed("similarSheet")
        tryCompare(sheet, "opened", true, Limits.timeout(5000))
        compare(findChild(sheet.contentItem, "sheetTitle").text, "Similar to \"Star Wars\"")
        const names = sheet.candidates.map(c => c.name)
        verify(names.indexOf("Star Trek Beyond") >= 0, names)
        const index = names.indexOf("Star Trek Beyond")
        const candidate = sheet.list.itemAtIndex(index)
        candidate.forceActiveFocus()
        key(Qt.Key_Return)
        tryCompare(sheet, "visible", false, Limits.timeout())
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout(5000))
        tryVerify(() => provider.currentStream && provider.currentStream.id === "trek", Limits.timeout(5000))
    }

    function test_similarSheetSearchesFullLibrary() {
        HomeTest.setTmdbRow("trendingSeries", [{ id: 2316, name: "The Office US", type: "series" }])
        posterOf("row_trendingSeries", 0).forceActiveFocus()
        key(Qt.Key_Return)
        const sheet = popupNamed("similarSheet")
        tryCompare(sheet, "opened", true, Limits.timeout(5000))
        findChild(sheet.contentItem, "searchLibrary").forceActiveFocus()
        key(Qt.Key_Return)
        tryCompare(sheet, "visible", false, Limits.timeout())
        tryCompare(home(), "currentType", "series", Limits.timeout(5000))
        tryCompare(home().mainPanel.searchField, "text", "The Office US", Limits.timeout(5000))
    }

    function test_tmdbPosterWithoutMatch() {
        HomeTest.setTmdbRow("trendingMovies", [{ id: 5, name: "Zzqx Unknown", type: "movie" }])
        posterOf("row_trending", 0).forceActiveFocus()
        key(Qt.Key_Return)
        const toast = popupNamed("toast")
        tryCompare(toast, "visible", true, Limits.timeout(5000))
        compare(toast.text, "Not available in your library")
        tryCompare(toast, "visible", false, Limits.timeout(4000))
        compare(stackTop().objectName, "initialCheck")
    }

    function test_smartPicks_data() {
        return [
            { tag: "movie", type: "movie", page: "movieDetailScreen" },
            { tag: "series", type: "series", page: "seriesDetailScreen" },
            { tag: "live", type: "live", page: "initialCheck" },
        ]
    }

    function test_smartPicks(data) {
        find("smartPick_" + data.type).forceActiveFocus()
        key(Qt.Key_Return)
        if (data.type === "live") {
            tryCompare(home(), "currentType", "live", Limits.timeout(5000))
            tryVerify(() => provider.currentStream && provider.currentStream.streamType === "live", Limits.timeout(5000))
            tryVerify(() => home().livePanel.visible, Limits.timeout())
            // The pick left with the dashboard; the focus is on the playing channel's row.
            tryVerify(() => focused() && focused().objectName === "rowName"
                      && entryOf(focused()) && entryOf(focused()).id === provider.currentStream.id, Limits.timeout(5000))
        } else {
            tryVerify(() => stackTop().objectName === data.page, Limits.timeout(5000))
            compare(stackTop().entry.streamType, data.type)
        }
    }

    function test_gridTileLongPressTogglesFavourite() {
        switchTo("movie")
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_0") !== null, Limits.timeout())
        const tile = findIn(grid, "tile_0")
        tile.forceActiveFocus()
        verify(tile.activeFocus)
        verify(!findChild(tile, "favoriteHeart").visible)
        HomeTest.holdKey(tile, Qt.Key_Return, 5)
        tryVerify(() => findChild(tile, "favoriteHeart").visible, Limits.timeout(5000))
        compare(provider.favoritesOfType.count, 1)
        compare(find("favoritesRow").badge, 1)
        HomeTest.holdKey(tile, Qt.Key_Return, 5)
        tryVerify(() => !findChild(tile, "favoriteHeart").visible, Limits.timeout(5000))
    }

    function test_historyFlagSurvivesTabChange() {
        HomeTest.addHistory("live_News_2", 10, 0)
        HomeTest.addHistory("movie_Drama_3", 10, 100)
        HomeTest.reloadDashboard()
        switchTo("live")
        find("historyRow").forceActiveFocus()
        key(Qt.Key_Return)
        verify(home().showHistory)
        compare(find("panelTitle").text, "History")
        tryCompare(find("panelCount"), "text", "(1)", Limits.timeout())
        switchTo("movie")
        verify(home().showHistory)
        tryCompare(find("panelCount"), "text", "(1)", Limits.timeout())
        compare(provider.historyOfType.get(0).id, "movie_Drama_3")
    }
}
