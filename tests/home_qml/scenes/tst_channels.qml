// Channel numbers typed on the remote, the last-channel key and the parental lock, on the real
// state holder in both layouts, driven by keys.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraHomeTest

TestCase {
    id: testCase

    name: "Channels"
    when: windowShown

    property var app: null
    readonly property var provider: HomeTest.provider()

    Component {
        id: appComponent

        ZavoraApp {}
    }

    function initTestCase() {
        app = appComponent.createObject(null, { provider: provider, width: 1280, height: 720 })
        app.requestActivate()
        tryVerify(() => home() !== null, Limits.timeout(10000))
        tryVerify(() => provider.isReady, Limits.timeout(10000))
        // Two adult channels beside the catalogue's 36 (numbers 37 and 38).
        HomeTest.saveEntry("zz_adult_1", "Late Night 1", "live", "XXX Adults")
        HomeTest.saveEntry("zz_adult_2", "Late Night 2", "live", "XXX Adults")
        HomeTest.reloadNumbers()
    }

    function cleanupTestCase() {
        HomeTest.setSetting("parentalPin", "")
        HomeTest.removeEntries("live", "zz_adult_")
        HomeTest.reloadNumbers()
        app.destroy()
    }

    function init() {
        for (const name of ["exitDialog", "toast", "unlockDialog", "categorySheet"]) {
            const popup = findChild(home(), name)
            if (popup)
                popup.close()
        }
        // A number half typed by the function before would be taken during this one.
        const box = findChild(home(), "channelNumberBox")
        box.cancel()
        box.notice = ""
        HomeTest.reset()
        HomeTest.setSetting("parentalPin", "")
        HomeTest.setSetting("language", "en")
        const stack = findChild(app.contentItem, "stack")
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        resize(1280, 720)
        home().showFavorites = false
        home().showHistory = false
        switchTo("live")
    }

    function home() {
        return findChild(app.contentItem, "homeScreen")
    }

    function find(name) {
        return findChild(app.contentItem, name)
    }

    function stackTop() {
        const stack = findChild(app.contentItem, "stack")
        tryCompare(stack, "busy", false, Limits.timeout(5000))
        return stack.currentItem
    }

    function resize(w, h) {
        app.width = w
        app.height = h
        tryCompare(home(), "width", w, Limits.timeout())
        tryCompare(home(), "height", h, Limits.timeout())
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

    function switchTo(type) {
        let done = false
        provider.loadDataQml(type, false).then(() => done = true)
        tryVerify(() => done, Limits.timeout(10000))
        tryCompare(home(), "currentType", type, Limits.timeout(5000))
        tryVerify(() => provider.filteredStreams.count > 0, Limits.timeout(5000))
        waitForRendering(app.contentItem, Limits.timeout())
    }

    // The focus may take a frame or two to come into view (a list scrolls to its row); a user
    // sees it well within a second.
    function checkFocus(after) {
        const until = Date.now() + Limits.timeout(1000)
        let problem = HomeTest.focusProblem(app.contentItem)
        while (problem !== "" && Date.now() < until) {
            wait(16)
            problem = HomeTest.focusProblem(app.contentItem)
        }
        verify(problem === "", after + ": " + problem)
    }

    function key(k, times) {
        for (let i = 0; i < (times === undefined ? 1 : times); ++i) {
            keyClick(k)
            checkFocus("after key " + k.toString(16))
        }
    }

    function digits(text) {
        for (const c of text)
            key(Qt.Key_0 + Number(c))
    }

    function playing(id) {
        return !!provider.currentStream && provider.currentStream.id === id
    }

    function focusFirstRow() {
        const list = home().mainPanel.body
        list.positionViewAtBeginning()
        tryVerify(() => findIn(list, "row_0") !== null, Limits.timeout(5000))
        findIn(findIn(list, "row_0"), "rowName").forceActiveFocus()
        checkFocus("on the first row")
    }

    function shot(name) {
        const dir = HomeTest.env("ZAVORA_SHOT_DIR")
        if (dir !== "")
            HomeTest.saveShot(app.contentItem, dir + "/" + name + ".png")
    }

    function test_numberEntry_data() {
        return [
            { tag: "wide", width: 1280, height: 720 },
            { tag: "portrait", width: 400, height: 800 },
        ]
    }

    // Digits zap after 1.5 s without a key, OK at once; an unknown number says so and nothing
    // changes. Rows show the channels' numbers.
    function test_numberEntry(data) {
        resize(data.width, data.height)
        switchTo("live")
        focusFirstRow()
        const box = find("channelNumberBox")
        compare(findIn(home().mainPanel.body, "row_0").number, 1)

        const events = record(box)
        digits("15")
        compare(box.digits, "15")
        verify(box.visible)
        if (data.tag === "wide")
            shot("number_entry")
        verify(!playing("live_News_3"), "taken at a digit")
        tryVerify(() => playing("live_News_3"), Limits.timeout(3000))
        verify(!box.active)
        // Taken when its time was up: the box closed first, and the channel followed.
        compare(events.list, ["box closed", "live_News_3"])

        digits("25")
        key(Qt.Key_Return)
        // Taken at once: the box is done before any wait (the lookup itself may take a moment).
        verify(!box.active)
        tryVerify(() => playing("live_Kids_1"), Limits.timeout(5000))
        // OK went to the number, not to the focused row.
        verify(!playing(provider.filteredStreams.get(0).id))

        digits("999")
        key(Qt.Key_Return)
        tryCompare(box, "notice", "No channel 999", Limits.timeout(3000))
        verify(playing("live_Kids_1"))
        // The release of that OK reached the focused row, which did not take it for its own.
        verify(stackTop().objectName !== "playerScreen", "the OK of a number opened the focused row")

        // Back drops a number half typed: nothing is left to take when its time would be up.
        digits("3")
        key(Qt.Key_Escape)
        verify(!box.active)
        compare(box.digits, "")
        verify(!home().exitDialogOpen)
        verify(playing("live_Kids_1"))
        events.stop()
    }

    // What happens from now on, in order: the channel that starts playing (its id) and the
    // number box closing ("box closed"), until stop().
    function record(box) {
        const events = { list: [] }
        let last = provider.currentStream ? provider.currentStream.id : ""
        const onChange = () => {
            const id = provider.currentStream ? provider.currentStream.id : ""
            if (id !== last && id !== "")
                events.list.push(id)
            last = id
        }
        const onBox = () => {
            if (!box.active)
                events.list.push("box closed")
        }
        provider.changed.connect(onChange)
        box.activeChanged.connect(onBox)
        events.stop = () => {
            provider.changed.disconnect(onChange)
            box.activeChanged.disconnect(onBox)
        }
        return events
    }

    // L toggles between the channel playing and the one before, on the list and in the player,
    // where digits zap as well and the row offers the same toggle.
    function test_lastChannelAndPlayer() {
        focusFirstRow()
        provider.playStreamQml(HomeTest.entry("live_Sports_2"))
        tryVerify(() => playing("live_Sports_2"), Limits.timeout(5000))
        provider.playStreamQml(HomeTest.entry("live_News_1"))
        tryVerify(() => playing("live_News_1"), Limits.timeout(5000))
        key(Qt.Key_L)
        tryVerify(() => playing("live_Sports_2"), Limits.timeout(5000))
        key(Qt.Key_L)
        tryVerify(() => playing("live_News_1"), Limits.timeout(5000))

        home().openPlayer()
        tryVerify(() => stackTop().objectName === "playerScreen", Limits.timeout(5000))
        const player = stackTop()
        player.forceActiveFocus()
        keyClick(Qt.Key_L)
        tryVerify(() => playing("live_Sports_2"), Limits.timeout(5000))
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_3)
        keyClick(Qt.Key_Return)
        tryVerify(() => playing("live_News_1"), Limits.timeout(5000))
        // The controls' row: the toggle is a button there.
        keyClick(Qt.Key_Return)
        tryVerify(() => player.controlsVisible, Limits.timeout())
        const ids = player.buttons.map(b => b.id)
        const at = ids.indexOf("lastChannel")
        verify(at >= 0, ids.join())
        player.focusedButton = at
        keyClick(Qt.Key_Return)
        tryVerify(() => playing("live_Sports_2"), Limits.timeout(5000))
    }

    function lockRow() {
        const list = home().sidebar.list
        for (let i = provider.categories.count - 1; i >= 0; --i) {
            const row = findIn(list, "category_" + i)
            if (row)
                return row
        }
        return null
    }

    // With a PIN, adult channels leave the lists, search, the guide's channels and zapping; the
    // lock's row asks for the PIN, a wrong one is refused, the right one shows them until locked.
    function test_lockedCategoryAsksForThePin() {
        HomeTest.setSetting("parentalPin", "1234")
        switchTo("live")
        const names = []
        for (let i = 0; i < provider.categories.count; ++i)
            names.push(provider.categories.get(i).id)
        verify(names.indexOf("XXX Adults") < 0, names.join())
        compare(names[names.length - 1], provider.catalogue.lockedRowName)
        for (let i = 0; i < provider.filteredStreams.count; ++i)
            verify(provider.filteredStreams.get(i).categoryName !== "XXX Adults")
        // Search finds nothing of them.
        let searched = false
        provider.search("Late Night")
        tryVerify(() => provider.filteredStreams.count === 0, Limits.timeout(3000))
        provider.filterByCategoryQml("الكل").then(() => searched = true)
        tryVerify(() => searched, Limits.timeout(3000))
        // Their numbers are unknown while locked.
        focusFirstRow()
        digits("37")
        key(Qt.Key_Return)
        tryCompare(find("channelNumberBox"), "notice", "No channel 37", Limits.timeout(3000))

        // The lock's row, reached by keys from the last category.
        const row = lockRow()
        row.forceActiveFocus()
        compare(row.label, "🔒 Locked content")
        key(Qt.Key_Return)
        const dialog = findChild(home(), "unlockDialog")
        tryVerify(() => dialog.opened, Limits.timeout(3000))
        shot("locked_category_pin")
        digits("0000")
        key(Qt.Key_Return)
        tryCompare(dialog, "message", "Wrong PIN", Limits.timeout(3000))
        verify(dialog.visible)
        verify(!provider.lock.unlocked)
        digits("1234")
        key(Qt.Key_Return)
        tryVerify(() => !dialog.visible, Limits.timeout(3000))
        verify(provider.lock.unlocked)
        tryVerify(() => {
            for (let i = 0; i < provider.categories.count; ++i) {
                if (provider.categories.get(i).id === "XXX Adults")
                    return true
            }
            return false
        }, Limits.timeout(5000))
        compare(provider.categories.get(provider.categories.count - 1).id, provider.catalogue.lockedRowName)
        // The row kept the focus and now offers to lock again.
        checkFocus("after unlocking")
        verify(row.activeFocus)
        tryCompare(row, "label", "🔓 Lock again", Limits.timeout())
        key(Qt.Key_Return)
        verify(!provider.lock.unlocked)
        tryVerify(() => {
            for (let i = 0; i < provider.categories.count; ++i) {
                if (provider.categories.get(i).id === "XXX Adults")
                    return false
            }
            return true
        }, Limits.timeout(5000))
        checkFocus("after locking again")
    }
}
