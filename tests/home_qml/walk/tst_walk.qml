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
        waitForRendering(app.contentItem)
        verify(HomeTest.saveShot(app.contentItem, shots + "/" + name + ".png"))
    }

    function settle(task) {
        let done = false
        task.then(() => done = true)
        tryVerify(() => done, 30000)
    }

    function setSetting(name, value) {
        HomeTest.setSetting(name, value)
        waitForRendering(app.contentItem)
    }

    function choose(item) {
        verify(item)
        item.forceActiveFocus()
        keyClick(Qt.Key_Return)
    }

    function tab(type) {
        choose(findIn(app.contentItem, "tab_" + type))
        tryCompare(home(), "currentType", type, 10000)
        if (type !== "dashboard")
            tryVerify(() => provider.filteredStreams.count > 0, 10000)
        waitForRendering(app.contentItem)
    }

    // The player's Back and arrows act on the controls while they are shown; hide them first.
    function quietPlayer(player) {
        if (player.controlsVisible)
            keyClick(Qt.Key_Escape)
        tryVerify(() => !player.controlsVisible && !player.trackMenuVisible, 10000)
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
        tryVerify(() => home() !== null && provider.isReady, 20000)
        tryVerify(() => provider.activeServer && provider.activeServer.host === profile.host, 20000)
        setSetting("language", "en")
        tab("dashboard")
        tryVerify(() => provider.discovery.dashboardLive.count > 0, 20000)
        shot("en_dashboard")

        // Live: a category, a channel in the preview, then the player.
        tab("live")
        choose(findIn(home().sidebar, "category_1"))
        tryVerify(() => provider.selectedCategory !== "الكل" && provider.filteredStreams.count > 0
                  && provider.filteredStreams.get(0).categoryName === provider.selectedCategory, 5000)
        waitForRendering(app.contentItem)
        const list = home().mainPanel.body
        tryVerify(() => findIn(list, "row_0") !== null, 5000)
        const channel = provider.filteredStreams.get(0)
        choose(findIn(findIn(list, "row_0"), "rowName"))
        tryVerify(() => provider.currentStream && provider.currentStream.id === channel.id, 10000)
        tryVerify(() => home().livePanel.visible)
        shot("en_live_preview")
        keyClick(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "playerScreen", 5000)
        // Zapping by the remote: Down plays the next channel of the list.
        const player = stackTop()
        quietPlayer(player)
        const next = provider.filteredStreams.get(1)
        keyClick(Qt.Key_Down)
        tryVerify(() => provider.currentStream && provider.currentStream.id === next.id, 10000)
        quietPlayer(player)
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", 5000)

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
                  && provider.filteredStreams.get(0).name.indexOf(wanted) >= 0, 5000)
        shot("en_movies_search")
        const grid = home().mainPanel.body
        tryVerify(() => findIn(grid, "tile_0") !== null, 5000)
        const movie = provider.filteredStreams.get(0)
        choose(findIn(grid, "tile_0"))
        tryVerify(() => stackTop().objectName === "titlePage", 5000)
        choose(findIn(stackTop(), "playButton"))
        tryVerify(() => stackTop().objectName === "playerScreen", 5000)
        tryVerify(() => provider.currentStream && provider.currentStream.id === movie.id, 10000)
        // Leaving a movie asks first; Right then OK answers yes.
        quietPlayer(stackTop())
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().exitDialogVisible, 5000)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        tryVerify(() => stackTop().objectName === "titlePage", 5000)
        keyClick(Qt.Key_Escape)
        tryVerify(() => stackTop().objectName === "initialCheck", 5000)
        field.setText("")

        setSetting("layoutMode", "list")
        waitForRendering(app.contentItem)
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
        choose(findIn(home().sidebar, "category_2"))
        tryVerify(() => findIn(home().mainPanel.body, "row_0") !== null, 5000)
        choose(findIn(findIn(home().mainPanel.body, "row_0"), "rowName"))
        tryVerify(() => home().livePanel.visible, 10000)
        shot("ar_live_preview")
        tab("dashboard")
        shot("ar_dashboard")
        setSetting("language", "en")
        app.destroy()
    }
}
