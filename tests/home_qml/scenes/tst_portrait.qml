// The portrait layout of the home screen and the favourites and statistics screens, on the real
// state holder, driven by keys as a remote would and by taps as a phone would.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraHomeTest

TestCase {
    id: testCase

    name: "Portrait"
    when: windowShown

    property var app: null
    readonly property var provider: HomeTest.provider()

    Component {
        id: appComponent

        ZavoraApp {}
    }

    function initTestCase() {
        app = appComponent.createObject(null, { provider: provider, width: 400, height: 800 })
        app.requestActivate()
        tryVerify(() => home() !== null, Limits.timeout(10000))
        tryVerify(() => provider.isReady, Limits.timeout(10000))
    }

    function cleanupTestCase() {
        HomeTest.setSetting("language", "en")
        app.destroy()
    }

    function init() {
        for (const name of ["exitDialog", "categorySheet"]) {
            const popup = findChild(home(), name)
            if (popup)
                popup.close()
        }
        HomeTest.reset()
        HomeTest.setSetting("language", "ar")
        HomeTest.setSetting("layoutMode", "grid")
        const stack = findChild(app.contentItem, "stack")
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        resize(400, 800)
        home().showFavorites = false
        home().showHistory = false
        home().mainPanel.searchField.setText("")
        switchTo("dashboard")
        let done = false
        provider.filterByCategoryQml("الكل").then(() => done = true)
        tryVerify(() => done, Limits.timeout(5000))
        find("nav_dashboard").forceActiveFocus()
        waitForRendering(app.contentItem, Limits.timeout())
    }

    function resize(w, h) {
        app.width = w
        app.height = h
        tryCompare(home(), "width", w, Limits.timeout())
        tryCompare(home(), "height", h, Limits.timeout())
    }

    function home() {
        return findChild(app.contentItem, "homeScreen")
    }

    function find(name) {
        return findChild(app.contentItem, name)
    }

    // The page on top once the stack has finished moving.
    function stackTop() {
        const stack = findChild(app.contentItem, "stack")
        tryCompare(stack, "busy", false, Limits.timeout(5000))
        return stack.currentItem
    }

    function switchTo(type) {
        let done = false
        provider.loadDataQml(type, false).then(() => done = true)
        tryVerify(() => done, Limits.timeout(10000))
        tryCompare(home(), "currentType", type, Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
    }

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

    // Arrows until `name` has the focus (at most `limit` presses).
    function walkTo(k, name, limit) {
        for (let i = 0; i < (limit || 8) && !find(name).activeFocus; ++i)
            key(k)
        verify(find(name).activeFocus, name + " not reached; focus on " + app.activeFocusItem)
    }

    function chip(kind) {
        return findChild(home().mainPanel.portraitHeader, "chip_" + kind)
    }

    function chipTexts() {
        const out = []
        for (const kind of ["favorites", "history", "all", "category"]) {
            const c = chip(kind)
            if (c && c.visible)
                out.push(c.modelData.text)
        }
        return out
    }

    function grid() {
        return findChild(home().mainPanel, "contentGrid")
    }

    function test_layouts_data() {
        return [
            { tag: "350 x 800", width: 350, height: 800, portrait: true, columns: 2 },
            { tag: "400 x 800", width: 400, height: 800, portrait: true, columns: 3 },
            { tag: "800 x 1200", width: 800, height: 1200, portrait: true, columns: 3 },
            { tag: "1280 x 720", width: 1280, height: 720, portrait: false, columns: 6 },
        ]
    }

    // The bars of each layout, and the cards per row of the movie grid.
    function test_layouts(data) {
        resize(data.width, data.height)
        compare(home().portrait, data.portrait)
        compare(home().mobileBar.visible, data.portrait)
        compare(home().bottomNav.visible, data.portrait)
        compare(home().topBar.visible, !data.portrait)
        switchTo("movie")
        compare(home().sidebar.visible, !data.portrait)
        tryVerify(() => grid() && grid().count > 0, Limits.timeout(5000))
        compare(grid().columns, data.columns)
        if (data.portrait) {
            compare(find("portraitTitle").text, "Zavora IPTV")
            const labels = []
            for (const type of ["dashboard", "live", "movie", "series", "settings"])
                labels.push(findChild(find("nav_" + type), "navLabel").text)
            compare(labels, ["الرئيسية", "مباشر", "أفلام", "مسلسلات", "إعدادات"])
        }
    }

    // The bottom bar by keys: each tab loads its type; settings opens its screen; Back returns.
    function test_bottomNavByKeys() {
        verify(find("nav_dashboard").activeFocus)
        // Arabic: the next tab is to the left.
        key(Qt.Key_Left)
        verify(find("nav_live").activeFocus)
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", "live", Limits.timeout(5000))
        walkTo(Qt.Key_Left, "nav_movie")
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", "movie", Limits.timeout(5000))
        walkTo(Qt.Key_Left, "nav_settings")
        key(Qt.Key_Return)
        tryCompare(stackTop(), "objectName", "settingsScreen", Limits.timeout(5000))
        key(Qt.Key_Escape)
        backHome()
        tryVerify(() => home().activeFocus || app.activeFocusItem !== null, Limits.timeout())
        checkFocus("back from the settings")
    }

    // Three chips with the whole list, four once a category is chosen in the sheet (by keys);
    // Back closes the sheet onto what opened it; "All" returns to three.
    function test_chipsAndSheet() {
        switchTo("movie")
        compare(chipTexts(), ["❤ مفضلة", "⏱ سجل", "الكل"])
        verify(chip("all").modelData.selected)
        find("categoryButton").forceActiveFocus()
        key(Qt.Key_Return)
        const sheet = home().categorySheet
        tryCompare(sheet, "opened", true, Limits.timeout())
        compare(findChild(sheet.contentItem, "sheetTitle").text, "التصنيفات")
        checkFocus("sheet open")
        key(Qt.Key_Escape)
        tryCompare(sheet, "visible", false, Limits.timeout())
        tryVerify(() => find("categoryButton").activeFocus, Limits.timeout())

        key(Qt.Key_Return)
        tryCompare(sheet, "opened", true, Limits.timeout())
        // The whole list holds the focus; Down to the categories, which are in server order.
        tryVerify(() => findChild(sheet.contentItem, "sheetRow_0").activeFocus, Limits.timeout())
        let row = 0
        while (findChild(sheet.contentItem, "sheetRow_" + row).record.id !== "Drama" && row < 5) {
            key(Qt.Key_Down)
            row += 1
        }
        verify(findChild(sheet.contentItem, "sheetRow_" + row).activeFocus)
        key(Qt.Key_Return)
        tryCompare(sheet, "visible", false, Limits.timeout())
        // The sheet hands the focus back through a queued call: wait for it before moving it.
        tryVerify(() => find("categoryButton").activeFocus, Limits.timeout())
        tryCompare(provider, "selectedCategory", "Drama", Limits.timeout(5000))
        tryCompare(chip("category"), "visible", true, Limits.timeout())
        compare(chipTexts(), ["❤ مفضلة", "⏱ سجل", "الكل", "📂 Drama"])
        checkFocus("after the sheet")

        // Favourites chip, then "All".
        chip("favorites").forceActiveFocus()
        key(Qt.Key_Return)
        verify(home().showFavorites)
        for (let i = 0; i < 3 && !chip("all").activeFocus; ++i)
            key(Qt.Key_Left)
        verify(chip("all").activeFocus)
        key(Qt.Key_Return)
        verify(!home().showFavorites)
        tryCompare(provider, "selectedCategory", "الكل", Limits.timeout(5000))
        verify(!chip("category") || !chip("category").visible)
        compare(chipTexts().length, 3)
    }

    // Typing searches the type; clearing the box brings back the category's full list, and both
    // leave the favourites or history view.
    function test_searchAndClear() {
        switchTo("movie")
        let done = false
        provider.filterByCategoryQml("Drama").then(() => done = true)
        tryVerify(() => done, Limits.timeout(5000))
        const dramaCount = provider.filteredStreams.count
        home().showHistory = true
        const box = home().mainPanel.searchField
        compare(box.objectName, "portraitSearch")
        box.setText("Film 1")
        verify(!home().showHistory)
        // "Film 1", "Film 10".. of both categories.
        tryVerify(() => provider.filteredStreams.count > 0 && provider.filteredStreams.get(0).categoryName !== undefined, Limits.timeout(5000))
        tryVerify(() => {
            for (let i = 0; i < provider.filteredStreams.count; ++i) {
                if (provider.filteredStreams.get(i).categoryName === "Action")
                    return true
            }
            return false
        }, Limits.timeout(5000))
        home().showFavorites = true
        box.setText("")
        verify(!home().showFavorites)
        tryCompare(provider.filteredStreams, "count", dramaCount, Limits.timeout(5000))
        compare(provider.selectedCategory, "Drama")
    }

    // Turning the window keeps the tab, the category, the flags and the search; the focus stays
    // on a shown item.
    function test_turningKeepsState() {
        switchTo("series")
        let done = false
        provider.filterByCategoryQml("Crime").then(() => done = true)
        tryVerify(() => done, Limits.timeout(5000))
        home().mainPanel.searchField.setText("Show 1")
        find("categoryButton").forceActiveFocus()
        resize(1280, 720)
        verify(!home().portrait)
        compare(home().currentType, "series")
        compare(provider.selectedCategory, "Crime")
        compare(home().mainPanel.searchField.text, "Show 1")
        verify(home().sidebar.visible)
        checkFocus("turned to wide")
        resize(400, 800)
        verify(home().portrait)
        compare(home().mainPanel.searchField.text, "Show 1")
        checkFocus("turned back")
    }

    // The row that held the focus is gone when the screen comes back (the list became a grid
    // meanwhile): the focus lands on a shown control.
    function test_focusAfterLayoutChangedElsewhere() {
        HomeTest.setSetting("layoutMode", "list")
        switchTo("movie")
        const body = home().mainPanel.body
        tryVerify(() => body && body.count > 0, Limits.timeout(5000))
        find("categoryButton").forceActiveFocus()
        key(Qt.Key_Down)
        key(Qt.Key_Down)
        verify(app.activeFocusItem && app.activeFocusItem.objectName !== "categoryButton")
        app.navigate("/settings")
        tryCompare(stackTop(), "objectName", "settingsScreen", Limits.timeout(5000))
        HomeTest.setSetting("layoutMode", "grid")
        key(Qt.Key_Escape)
        backHome()
        checkFocus("back after the layout change")
        tryVerify(() => grid() && grid().count > 0, Limits.timeout(5000))
    }

    // A single tap on the portrait preview opens the player.
    function test_previewOneTap() {
        switchTo("live")
        let done = false
        provider.playStreamQml(provider.filteredStreams.get(0)).then(() => done = true)
        // The real engine opens the stream: as long as the walk gives it.
        tryVerify(() => done, Limits.timeout(20000))
        const preview = find("portraitPreview")
        tryCompare(preview, "visible", true, Limits.timeout())
        compare(findChild(preview, "previewName").text, provider.filteredStreams.get(0).name)
        mouseClick(preview)
        tryCompare(stackTop(), "objectName", "playerScreen", Limits.timeout(5000))
    }

    // The live tab's bar offers the programme guide (narrow: details under the grid); other tabs
    // do not. Back returns home.
    function test_guideFromLiveTab() {
        switchTo("movie")
        verify(!find("portraitGuide").visible)
        switchTo("live")
        tryCompare(find("portraitGuide"), "visible", true, Limits.timeout())
        find("portraitGuide").forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(stackTop(), "objectName", "guideScreen", Limits.timeout(5000))
        verify(stackTop().narrow)
        tryVerify(() => stackTop().activeFocus, Limits.timeout())
        keyClick(Qt.Key_Escape)
        backHome()
    }

    // The home screen sits in the stack's first page.
    function backHome() {
        tryCompare(findChild(app.contentItem, "stack"), "depth", 1, Limits.timeout(5000))
    }

    function showStats() {
        find("portraitStats").forceActiveFocus()
        key(Qt.Key_Return)
        tryCompare(stackTop(), "objectName", "statsScreen", Limits.timeout(5000))
        return stackTop()
    }

    // Three movies watched for 59, 119 and 30 seconds make one minute.
    function test_statsMinutes() {
        HomeTest.addHistory("movie_Action_1", 59, 600)
        HomeTest.addHistory("movie_Action_2", 119, 600)
        HomeTest.addHistory("movie_Drama_1", 30, 600)
        HomeTest.reloadHistory()
        const stats = showStats()
        checkFocus("stats open")
        compare(findChild(stats, "totalNumber").text, "1")
        compare(findChild(stats, "totalCaption").text, "دقيقة مشاهدة")
        compare(findChild(findChild(stats, "movieCount"), "number").text, "3")
        compare(findChild(findChild(stats, "episodeCount"), "number").text, "0")
        compare(findChild(stats, "categoriesHeading").visible, true)
        compare(findChild(stats, "statsTip").text, "💡 استمر بالمشاهدة لتحصل على إحصائيات أكثر")
        key(Qt.Key_Escape)
        backHome()
    }

    function test_statsHours_data() {
        return [
            { tag: "60 min", minutes: [60], number: "60", caption: "minutes watched" },
            { tag: "61 min", minutes: [30, 31], number: "1", caption: "hours watched" },
            { tag: "150 min", minutes: [150], number: "2", caption: "hours watched" },
        ]
    }

    function test_statsHours(data) {
        HomeTest.setSetting("language", "en")
        for (let i = 0; i < data.minutes.length; ++i)
            HomeTest.addHistory("live_News_" + (i + 1), data.minutes[i] * 60, 0)
        HomeTest.reloadHistory()
        const stats = showStats()
        compare(findChild(stats, "totalNumber").text, data.number)
        compare(findChild(stats, "totalCaption").text, data.caption)
        compare(findChild(findChild(stats, "channelCount"), "number").text, String(data.minutes.length))
        compare(findChild(stats, "category_0").modelData.name, "News")
        verify(!stats.LayoutMirroring.enabled)
    }

    function favorite(id) {
        let done = false
        provider.toggleFavoriteQml(HomeTest.entry(id)).then(() => done = true)
        tryVerify(() => done, Limits.timeout(5000))
    }

    // Sections by kind with their counts; the heart removes a channel; removing the last
    // favourite shows the empty message.
    function test_favoritesScreen() {
        favorite("movie_Drama_2")
        favorite("movie_Action_3")
        app.navigate("/favorites")
        tryCompare(stackTop(), "objectName", "favoritesScreen", Limits.timeout(5000))
        let screen = stackTop()
        tryVerify(() => findChild(screen, "section_movie") !== null, Limits.timeout())
        verify(!findChild(screen, "section_live"))
        verify(!findChild(screen, "section_series"))
        compare(findChild(findChild(screen, "section_movie"), "sectionTitle").text, "الأفلام")
        compare(findChild(findChild(screen, "section_movie"), "sectionCount").text, "2")
        checkFocus("favourites open")
        key(Qt.Key_Escape)
        backHome()

        favorite("live_News_1")
        app.navigate("/favorites")
        tryCompare(stackTop(), "objectName", "favoritesScreen", Limits.timeout(5000))
        screen = stackTop()
        tryVerify(() => findChild(screen, "section_live") !== null, Limits.timeout())
        // Down to the channel's row, then to its heart.
        tryVerify(() => findChild(screen, "favoritesBack").activeFocus, Limits.timeout())
        key(Qt.Key_Down)
        verify(findChild(screen, "liveRow_0").activeFocus || findChild(screen, "livePlay_0").activeFocus
               || findChild(screen, "liveHeart_0").activeFocus, app.activeFocusItem)
        findChild(screen, "liveHeart_0").forceActiveFocus()
        key(Qt.Key_Return)
        tryVerify(() => findChild(screen, "section_live") === null, Limits.timeout(5000))
        checkFocus("channel removed")
        // The two movies by long presses.
        for (const name of ["tile_movie_1", "tile_movie_0"]) {
            const tile = findChild(screen, name)
            tile.forceActiveFocus()
            const before = provider.library.favorites.count
            HomeTest.holdKey(tile, Qt.Key_Return, 5)
            tryCompare(provider.library.favorites, "count", before - 1, Limits.timeout())
        }
        tryCompare(findChild(screen, "favoritesEmpty"), "visible", true, Limits.timeout(5000))
        compare(findChild(screen, "emptyText").text, "لا يوجد محتوى في المفضلة")
        checkFocus("no favourites left")
    }

    // Pictures of the layout in both languages, when asked for (ZAVORA_SCREENSHOT_DIR).
    function test_screenshots() {
        const dir = HomeTest.env("ZAVORA_SCREENSHOT_DIR")
        if (dir === "")
            skip("no ZAVORA_SCREENSHOT_DIR")
        const shot = name => {
            wait(500)
            waitForRendering(app.contentItem, Limits.timeout())
            verify(HomeTest.saveShot(app.contentItem, dir + "/portrait_" + name + ".png"))
        }
        HomeTest.addHistory("movie_Action_1", 1500, 6000)
        HomeTest.addHistory("series_Crime_2", 2400, 3000)
        HomeTest.addHistory("live_News_1", 900, 0)
        HomeTest.reloadHistory()
        favorite("live_News_2")
        favorite("movie_Drama_3")
        favorite("series_Comedy_1")
        for (const language of ["ar", "en"]) {
            HomeTest.setSetting("language", language)
            for (const type of ["dashboard", "live", "movie", "series"]) {
                switchTo(type)
                find("nav_" + type).forceActiveFocus()
                keyClick(Qt.Key_Up)
                shot(language + "_" + type)
            }
            switchTo("movie")
            find("categoryButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(home().categorySheet, "opened", true, Limits.timeout())
            shot(language + "_sheet")
            keyClick(Qt.Key_Escape)
            tryCompare(home().categorySheet, "visible", false, Limits.timeout())
            app.navigate("/favorites")
            tryCompare(stackTop(), "objectName", "favoritesScreen", Limits.timeout(5000))
            shot(language + "_favorites")
            keyClick(Qt.Key_Escape)
            backHome()
            showStats()
            shot(language + "_stats")
            keyClick(Qt.Key_Escape)
            backHome()
        }
    }
}
