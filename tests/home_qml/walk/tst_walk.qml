import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraHomeTest

// A new user's first walk: a playlist on a fake provider, Live with a channel in the preview,
// the player, back, Movies, a search and a movie. With ZAVORA_WALK_SHOTS set to a folder, the
// screens are saved there in English and Arabic.
TestCase {
    id: walk

    name: "HomeWalk"
    when: windowShown

    property var app: null
    readonly property var provider: HomeTest.provider()
    readonly property string shots: HomeTest.env("ZAVORA_WALK_SHOTS")

    Component {
        id: appComponent

        ZavoraApp {}
    }

    function home() {
        return findChild(app.contentItem, "homeScreen")
    }

    function stackTop() {
        return findChild(app.contentItem, "stack").currentItem
    }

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
        return null
    }

    function shot(name) {
        if (shots === "")
            return
        wait(600)
        waitForRendering(app.contentItem, Limits.timeout())
        verify(HomeTest.saveShot(app.contentItem, shots + "/" + name + ".png"))
    }

    function settle(task) {
        let done = false
        task.then(() => done = true)
        tryVerify(() => done, Limits.timeout(30000))
    }

    // The account's full lists are stored: from here on the download replaces no row the walk
    // reads. The pass started with the activation, before its task ended.
    function downloaded() {
        tryCompare(provider.download, "running", false, Limits.timeout(60000))
        verify(provider.movieLoadState !== "loading" && provider.seriesLoadState !== "loading")
    }

    function setSetting(name, value) {
        HomeTest.setSetting(name, value)
        waitForRendering(app.contentItem, Limits.timeout())
    }

    function choose(item) {
        verify(item)
        item.forceActiveFocus()
        keyClick(Qt.Key_Return)
    }

    function tab(type) {
        choose(findIn(app.contentItem, "tab_" + type))
        tryCompare(home(), "currentType", type, Limits.timeout(10000))
        if (type !== "dashboard")
            tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(10000))
        waitForRendering(app.contentItem, Limits.timeout())
    }

    // The player's Back and arrows act on the controls while they are shown; hide them first.
    function quietPlayer(player) {
        if (player.controlsVisible)
            keyClick(Qt.Key_Escape)
        tryVerify(() => !player.controlsVisible && !player.trackMenuVisible, Limits.timeout(10000))
    }

    // ---- keys only ---------------------------------------------------------------------------

    function focused() {
        return app.activeFocusItem
    }

    // After every key one shown item draws the focus, and it is the item OK acts on.
    function key(k, times) {
        for (let i = 0; i < (times === undefined ? 1 : times); ++i) {
            keyClick(k)
            const problem = HomeTest.focusProblem(app.contentItem)
            verify(problem === "", "after key " + k + ": " + problem)
        }
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    // Presses `k` until `wanted(focused item)` holds; fails after `most` presses.
    function keyUntil(k, wanted, most, what) {
        const path = [focused() ? focused().objectName : "nothing"]
        for (let i = 0; i < most; ++i) {
            if (focused() && wanted(focused()))
                return focused()
            key(k)
            path.push(focused() ? focused().objectName : "nothing")
        }
        if (!(focused() && wanted(focused())))
            shot("failed_" + what.replace(/ /g, "_"))
        verify(focused() && wanted(focused()), what + ", went " + path.join(" > "))
        return focused()
    }

    function inside(item, ancestor) {
        for (let p = item; p; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }

    // Up to the top bar, then along it to the wanted tab (the tool buttons lie past the tabs),
    // and OK.
    function tabByKeys(type, ahead) {
        keyUntil(Qt.Key_Up, f => inside(f, home().topBar), 60, "the top bar")
        const back = ahead === Qt.Key_Left ? Qt.Key_Right : Qt.Key_Left
        const order = ["dashboard", "live", "movie", "series"]
        for (let i = 0; i < 12 && focused().objectName !== "tab_" + type; ++i) {
            const name = focused().objectName
            const at = name.startsWith("tab_") ? order.indexOf(name.substring(4)) : order.length
            key(order.indexOf(type) > at ? ahead : back)
        }
        compare(focused().objectName, "tab_" + type)
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", type, Limits.timeout(10000))
        tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(10000))
        tryVerify(() => findIn(home().mainPanel.body, type === "live" ? "row_0" : "tile_0") !== null, Limits.timeout(10000))
        waitForRendering(app.contentItem, Limits.timeout())
    }

    function test_keysOnly_data() {
        // `ahead` moves toward the reading end: away from the sidebar, along the tabs.
        return [ { tag: "Arabic", language: "ar", ahead: Qt.Key_Left },
                 { tag: "English", language: "en", ahead: Qt.Key_Right } ]
    }

    // A user with a remote: a category, then its channels; Movies, then a series; then another
    // playlist added and made active from the playlists screen.
    function test_keysOnly(data) {
        const profile = HomeTest.startProvider()
        if (!profile)
            skip("ffmpeg is not available")
        HomeTest.reset()
        settle(provider.addServerQml(profile))
        settle(provider.activateServerQml(profile))
        HomeTest.setSetting("language", data.language)
        app = appComponent.createObject(null, { provider: provider })
        app.requestActivate()
        tryVerify(() => home() !== null && provider.isReady, Limits.timeout(20000))
        downloaded()
        tryVerify(() => findIn(app.contentItem, "tab_dashboard") !== null, Limits.timeout(10000))
        findIn(app.contentItem, "tab_dashboard").forceActiveFocus()
        waitForRendering(app.contentItem, Limits.timeout())

        // Live: down the sidebar to a category, OK, then sideways into its channels.
        key(data.ahead)
        verify(focused().objectName === "tab_live", focused().objectName)
        key(Qt.Key_Return)
        tryCompare(home(), "currentType", "live", Limits.timeout(10000))
        tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(10000))
        const row = keyUntil(Qt.Key_Down, f => f.objectName.startsWith("category_") && f.objectName !== "category_0",
                             10, "a category row")
        const chosen = row.label
        key(Qt.Key_Return)
        tryVerify(() => provider.selectedCategory === chosen && provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).categoryName === chosen, Limits.timeout(10000))
        waitForRendering(app.contentItem, Limits.timeout())
        tryVerify(() => findIn(home().mainPanel.body, "row_0") !== null, Limits.timeout(10000))
        key(data.ahead)
        verify(inside(focused(), home().mainPanel.body), "the focus is in the channel list")
        key(Qt.Key_Return)
        tryVerify(() => provider.currentStream && provider.currentStream.categoryName === chosen, Limits.timeout(10000))
        shot(data.language + "_keys_live_category")

        // Movies, then Series: the grid's focus is drawn and OK opens a series.
        tabByKeys("movie", data.ahead)
        tabByKeys("series", data.ahead)
        key(Qt.Key_Down, 4)
        key(data.ahead)
        verify(inside(focused(), home().mainPanel.body), "the focus is in the series grid")
        shot(data.language + "_keys_series_grid")
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "seriesDetailScreen", Limits.timeout(5000))
        compare(stackTop().entry.streamType, "series")
        key(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", Limits.timeout(5000))

        // Another playlist from the Series tab: home comes back on its Home tab, nothing of the
        // previous catalogue listed.
        keyUntil(Qt.Key_Up, f => inside(f, home().topBar), 60, "the top bar")
        keyUntil(data.ahead, f => f.objectName === "playlistsButton", 12, "the playlists button")
        key(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "serversScreen", Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
        // The add card follows the playlists' cards: down to the last row, then along it.
        for (let i = 0; i < 40; ++i) {
            const before = focused()
            key(Qt.Key_Down)
            if (focused() === before)
                break
        }
        const back = data.ahead === Qt.Key_Left ? Qt.Key_Right : Qt.Key_Left
        for (let i = 0; i < 3 && focused().objectName !== "addPlaylistCard"; ++i)
            key(data.ahead)
        for (let i = 0; i < 3 && focused().objectName !== "addPlaylistCard"; ++i)
            key(back)
        compare(focused().objectName, "addPlaylistCard")
        key(Qt.Key_Return)
        tryVerify(() => focused() && focused().objectName === "apiName", Limits.timeout(5000))
        key(Qt.Key_Down)
        key(Qt.Key_Return)
        typeText(HomeTest.playlistUrl())
        key(Qt.Key_Return)
        keyUntil(Qt.Key_Down, f => f.objectName === "apiAdd", 4, "the add button")
        shot(data.language + "_keys_add_playlist")
        key(Qt.Key_Return)
        // The playlists screen gives way to a home screen of its own.
        tryVerify(() => stackTop().objectName === "homeScreen", Limits.timeout(30000))
        tryVerify(() => provider.activeServer && provider.activeServer.type === "m3u" && provider.isReady, Limits.timeout(30000))
        compare(stackTop().currentType, "dashboard")
        tryVerify(() => findIn(stackTop(), "tab_dashboard").selected, Limits.timeout())
        compare(provider.filteredStreams.count, 0)
        // The focus is in the home screen shown, and stays there once the change is over.
        tryVerify(() => inside(focused(), stackTop()) && HomeTest.focusProblem(app.contentItem) === "", Limits.timeout(5000))
        shot(data.language + "_keys_after_switch")
        verify(inside(focused(), stackTop()), "the focus is on " + focused())
        compare(HomeTest.focusProblem(app.contentItem), "")
        app.destroy()
        app = null
        HomeTest.setSetting("language", "en")
    }

    function test_walk() {
        const profile = HomeTest.startProvider()
        if (!profile)
            skip("ffmpeg is not available")
        HomeTest.reset()
        settle(provider.addServerQml(profile))
        settle(provider.activateServerQml(profile))
        app = appComponent.createObject(null, { provider: provider })
        app.requestActivate()
        tryVerify(() => home() !== null && provider.isReady, Limits.timeout(20000))
        tryVerify(() => provider.activeServer && provider.activeServer.host === profile.host, Limits.timeout(20000))
        downloaded()
        setSetting("language", "en")
        tab("dashboard")
        tryVerify(() => provider.discovery.dashboardLive.count > 0, Limits.timeout(20000))
        shot("en_dashboard")

        // Live: a category, a channel in the preview, then the player.
        tab("live")
        choose(findIn(home().sidebar, "category_1"))
        tryVerify(() => provider.selectedCategory !== "الكل" && provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).categoryName === provider.selectedCategory, Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
        const list = home().mainPanel.body
        tryVerify(() => findIn(list, "row_0") !== null, Limits.timeout(5000))
        const channel = provider.filteredStreams.get(0)
        choose(findIn(findIn(list, "row_0"), "rowName"))
        tryVerify(() => provider.currentStream && provider.currentStream.id === channel.id, Limits.timeout(10000))
        tryVerify(() => home().livePanel.visible, Limits.timeout(20000))
        shot("en_live_preview")
        keyClick(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout(5000))
        // Zapping by the remote: Down plays the next channel of the list.
        const player = stackTop()
        quietPlayer(player)
        const next = provider.filteredStreams.get(1)
        keyClick(Qt.Key_Down)
        tryVerify(() => provider.currentStream && provider.currentStream.id === next.id, Limits.timeout(10000))
        quietPlayer(player)
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", Limits.timeout(5000))

        // Movies: grid, a search, and a movie played from its page.
        tab("movie")
        shot("en_movies_grid")
        const field = home().mainPanel.searchField
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        // The Latin part of a title, typed key by key.
        const wanted = provider.filteredStreams.get(3).name.match(/[A-Za-z]+ \d+/)[0]
        for (const ch of wanted)
            keyClick(ch)
        keyClick(Qt.Key_Escape)
        tryVerify(() => provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).name.indexOf(wanted) >= 0, Limits.timeout(5000))
        shot("en_movies_search")
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_0") !== null, Limits.timeout(5000))
        choose(findIn(grid, "tile_0"))
        tryVerify(() => stackTop().objectName === "movieDetailScreen", Limits.timeout(5000))
        // The page shows the tile OK was pressed on: one of the search's results. Under load the
        // results may still be reordering, so the movie to expect is the page's, not row 0's.
        const movie = stackTop().entry
        verify(movie && movie.name.indexOf(wanted) >= 0, "the page shows a search result")
        // OK on the play button, once the page holds the focus and shows it there.
        tryVerify(() => stackTop().activeFocus && findChild(stackTop(), "playButton").showsFocus,
                  Limits.timeout(5000))
        keyClick(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout(5000))
        tryVerify(() => provider.currentStream && provider.currentStream.id === movie.id, Limits.timeout(20000))
        // Leaving a movie asks first; Right then OK answers yes.
        quietPlayer(stackTop())
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().exitDialogVisible, Limits.timeout(5000))
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "movieDetailScreen", Limits.timeout(5000))
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", Limits.timeout(5000))
        field.setText("")

        setSetting("layoutMode", "list")
        waitForRendering(app.contentItem, Limits.timeout())
        shot("en_movies_list")

        // The same screens in Arabic.
        setSetting("language", "ar")
        setSetting("layoutMode", "grid")
        tab("movie")
        shot("ar_movies_grid")
        setSetting("layoutMode", "list")
        shot("ar_movies_list")
        setSetting("layoutMode", "grid")
        tab("live")
        const category = findIn(home().sidebar, "category_2")
        const chosen = category.label
        choose(category)
        // The chosen category's rows, not the list shown before them.
        tryVerify(() => provider.selectedCategory === chosen && provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).categoryName === chosen, Limits.timeout(10000))
        waitForRendering(app.contentItem, Limits.timeout())
        tryVerify(() => findIn(home().mainPanel.body, "row_0") !== null, Limits.timeout(5000))
        // A second OK on the channel already in the preview would open the player instead.
        if (provider.currentStream && provider.currentStream.id === provider.filteredStreams.get(0).id)
            settle(provider.stopPlaybackQml())
        choose(findIn(findIn(home().mainPanel.body, "row_0"), "rowName"))
        tryVerify(() => home().livePanel.visible, Limits.timeout(20000))
        shot("ar_live_preview")
        tab("dashboard")
        shot("ar_dashboard")
        setSetting("language", "en")
        app.destroy()
    }
}
