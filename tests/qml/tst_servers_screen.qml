// Every case of the servers screen and its dialogs on the real state holder, its playlists on a
// fake panel on 127.0.0.1; long because each dialog is walked by keys in both layouts.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "ServersScreen"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    // The flows a test started end while this file's engine exists.
    function cleanupTestCase() {
        TestCore.drain()
    }

    // An item of the window the keys go to (the test's own, or an application window).
    property Item keysWindow: null

    readonly property var sampleServers: [
        { id: "1", name: "Home panel", type: "xtream", host: TestCore.panelHost,
          username: TestCore.panelUser, password: TestCore.panelPassword, isActive: 1 },
        { id: "2", name: "Sports list", type: "m3u", url: TestCore.playlistUrl },
        { id: "3", name: "Portal playlist", type: "xtream", host: TestCore.panelHost,
          username: TestCore.panelUser, password: TestCore.panelPassword, playlistPassword: "secret" },
        { id: "4", name: "Backup", type: "xtream", host: TestCore.panelHost,
          username: TestCore.panelUser, password: TestCore.panelPassword },
    ]
    readonly property var identity: ({ mac: "00:1A:79:4C:22:9B", key: "482913" })

    // The sample with the backup's account refused by the panel.
    function withRefusedBackup() {
        const servers = sampleServers.slice()
        servers[3] = Object.assign({}, servers[3], { password: "wrong" })
        return servers
    }

    function storedServer(id) {
        return TestCore.storedServers().find(p => p.id === id)
    }

    function storedNames() {
        return TestCore.storedServers().map(p => p.name)
    }

    Component {
        id: screenComponent

        ServersScreen {}
    }

    // A fresh holder started over these stored profiles (the first one active); options as
    // TestCore.make takes them.
    function makeScreen(servers, options, size) {
        keysWindow = testCase.parent
        const provider = TestCore.make(Object.assign({ servers: servers || [], identity: identity },
                                                     options || {}))
        // Locks come from the backend's copy of the playlists; the sample's is put in place.
        for (const p of servers || []) {
            if (p.playlistPassword)
                TestCore.lock(p.id, p.playlistPassword)
        }
        const s = size || { width: 1280, height: 720 }
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { provider: provider, width: s.width, height: s.height })
        verify(screen)
        screen.forceActiveFocus()
        waitForRendering(screen, Limits.timeout())
        return { provider: provider, screen: screen }
    }

    // After every key one shown item draws the focus, and it is the item OK acts on.
    function pressKey(k) {
        keyClick(k)
        const problem = TestEnv.focusProblem(keysWindow)
        verify(problem === "", "after key " + k + ": " + problem)
    }

    function focused() {
        return testCase.Window.window.activeFocusItem
    }

    function cards(screen) {
        const grid = findChild(screen.panel, "playlistGrid")
        const out = []
        for (let i = 0; i < grid.children.length; ++i) {
            const child = grid.children[i]
            if (child.objectName === "playlistCard" || child.objectName === "addPlaylistCard")
                out.push(child)
        }
        return out
    }

    function popupNamed(screen, name) {
        return findChild(screen, name)
    }

    function waitOpened(popup) {
        tryCompare(popup, "opened", true, Limits.timeout())
    }

    function waitClosed(popup) {
        tryCompare(popup, "visible", false, Limits.timeout())
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        pressKey(Qt.Key_Return)
        tryVerify(() => field.isEditing && findChild(field, "tv_field").activeFocus, Limits.timeout())
        KeySender.typeText(field, text)
        pressKey(Qt.Key_Escape)
        verify(!field.isEditing)
    }

    function shoot(name) {
        const dir = TestEnv.value("ZAVORA_SCREENSHOT_DIR")
        if (dir === "")
            return
        waitForRendering(testCase, Limits.timeout())
        let saved = null
        verify(testCase.Window.contentItem.grabToImage(result => {
            saved = result.saveToFile(dir + "/" + name + ".png")
        }))
        tryVerify(() => saved !== null, Limits.timeout())
        verify(saved)
    }

    // A first start with the device's playlists on the backend: they are listed, the protected
    // one locked, an unlocked one active; deleting one here deletes the backend's row.
    function test_playlistsFromTheBackend() {
        const made = makeScreen([], {
            backend: [
                { id: 7, name: "Kids", type: "m3u", host: null, username: null, password: null,
                  url: TestCore.playlistUrl, playlist_password: "1234" },
                { id: 8, name: "From the portal", type: null, host: null, username: null, password: null,
                  url: TestCore.panelHost + "/get.php?username=" + TestCore.panelUser
                       + "&password=" + encodeURIComponent(TestCore.panelPassword), playlist_password: null },
            ]
        })
        const all = cards(made.screen)
        compare(all.length, 3)
        compare(all[0].profile.name, "Kids")
        verify(all[0].locked)
        compare(all[1].profile.name, "From the portal")
        verify(!all[1].locked)
        compare(made.provider.activeServer.id, "server_8")
        compare(made.provider.activeServer.type, "xtream")
        compare(made.provider.activeServer.password, TestCore.panelPassword)
        compare(TestCore.storedServers().filter(p => p.isActive).map(p => p.id), ["server_8"])
        shoot("servers_from_backend")

        made.provider.deleteServerQml("server_7")
        tryVerify(() => TestCore.backendPlaylists().length === 1, Limits.timeout())
        compare(TestCore.backendPlaylists()[0].name, "From the portal")
    }

    function test_emptyListHoldsOnlyTheAddCard() {
        const made = makeScreen([])
        const all = cards(made.screen)
        compare(all.length, 1)
        compare(all[0].objectName, "addPlaylistCard")
        // With nothing else in the grid the add card is the first card and holds the focus.
        tryVerify(() => all[0].activeFocus, Limits.timeout())
        verify(findChild(all[0], "dashedOutline").visible === false)
    }

    function test_cards() {
        const made = makeScreen(sampleServers)
        const all = cards(made.screen)
        compare(all.length, 5)
        compare(all[4].objectName, "addPlaylistCard")
        compare(findChild(all[0], "cardName").text, "Home panel")
        compare(findChild(all[0], "cardAddress").text, TestCore.panelHost)
        compare(findChild(all[1], "cardAddress").text, TestCore.playlistUrl)
        compare(findChild(all[2], "cardAddress").text, "محمية بكلمة سر")
        // Stored flag or the active playlist: gold frame and check mark. Showing the cards
        // activates nothing.
        compare(made.provider.activeServer.id, "1")
        verify(findChild(all[0], "activeMark").visible)
        verify(!findChild(all[3], "activeMark").visible)
        verify(TestCore.activate("4"))
        verify(findChild(all[3], "activeMark").visible)
        compare(findChild(all[3], "cardBody").border.color, Qt.color("#FFD700"))
        // The first card takes the screen's first focus: green 3-pixel frame.
        tryVerify(() => all[0].activeFocus, Limits.timeout())
        compare(findChild(all[0], "cardBody").border.width, 3)
        // The add card unfocused: dashed outline.
        verify(findChild(all[4], "dashedOutline").visible)
    }

    function test_layout_data() {
        return [
            { tag: "1280 x 720", width: 1280, height: 720, portrait: false, columns: 3 },
            { tag: "700 x 500", width: 700, height: 500, portrait: false, columns: 2 },
            { tag: "699 x 500", width: 699, height: 500, portrait: true, columns: 3 },
            { tag: "800 x 900, taller than wide", width: 800, height: 900, portrait: true, columns: 3 },
            { tag: "480 x 800", width: 480, height: 800, portrait: true, columns: 2 },
        ]
    }

    function test_layout(data) {
        const made = makeScreen(sampleServers, {}, { width: data.width, height: data.height })
        compare(made.screen.portrait, data.portrait)
        compare(findChild(made.screen, "landscapeLayout").visible, !data.portrait)
        compare(findChild(made.screen, "portraitLayout").visible, data.portrait)
        compare(made.screen.panel.columns, data.columns)
        const first = cards(made.screen)[0]
        fuzzyCompare(first.width / first.height, 2.2, 0.01)
    }

    function test_gridMoves_data() {
        return [
            { tag: "LTR right", rtl: false, keys: [Qt.Key_Right], to: 1 },
            { tag: "LTR down", rtl: false, keys: [Qt.Key_Down], to: 3 },
            { tag: "LTR down to the add card", rtl: false, keys: [Qt.Key_Right, Qt.Key_Down], to: 4 },
            { tag: "LTR left at the edge stays", rtl: false, keys: [Qt.Key_Left], to: 0 },
            { tag: "RTL left is the next card", rtl: true, keys: [Qt.Key_Left], to: 1 },
            { tag: "RTL right at the edge stays in the grid", rtl: true, keys: [Qt.Key_Right], to: 0 },
            { tag: "RTL down then left", rtl: true, keys: [Qt.Key_Down, Qt.Key_Left], to: 4 },
        ]
    }

    function test_gridMoves(data) {
        const made = makeScreen(sampleServers, { settings: { language: data.rtl ? "ar" : "en" } })
        const all = cards(made.screen)
        tryVerify(() => all[0].activeFocus, Limits.timeout())
        for (const key of data.keys)
            pressKey(key)
        wait(0)
        verify(all[data.to].activeFocus, "focus on " + focused())
    }

    function test_arrowBringsFocusBackToTheGrid_data() {
        return [
            { tag: "Up", key: Qt.Key_Up },
            { tag: "Down", key: Qt.Key_Down },
            { tag: "Left", key: Qt.Key_Left },
            { tag: "Right", key: Qt.Key_Right },
        ]
    }

    function test_arrowBringsFocusBackToTheGrid(data) {
        const made = makeScreen(sampleServers)
        const all = cards(made.screen)
        tryVerify(() => all[0].activeFocus, Limits.timeout())
        all[2].forceActiveFocus()
        // Focus lost to something outside the grid.
        findChild(made.screen, "serversHeader").forceActiveFocus()
        verify(!all[0].activeFocus)
        pressKey(data.key)
        tryVerify(() => all[0].activeFocus, Limits.timeout())
    }

    function test_cardOpensMenu_data() {
        return [
            { tag: "Enter", key: Qt.Key_Return },
            { tag: "numpad Enter", key: Qt.Key_Enter },
            { tag: "Select", key: Qt.Key_Select },
            { tag: "Space", key: Qt.Key_Space },
            { tag: "click" },
        ]
    }

    function test_cardOpensMenu(data) {
        const made = makeScreen(sampleServers)
        const card = cards(made.screen)[1]
        card.forceActiveFocus()
        if (data.key !== undefined)
            pressKey(data.key)
        else
            mouseClick(card)
        const dialog = popupNamed(made.screen, "serverActionDialog")
        waitOpened(dialog)
        compare(findChild(dialog.contentItem, "dialogName").text, "Sports list")
        verify(dialog.contentItem.activeFocus)
        // Escape closes only the dialog; the focus goes back to the card.
        pressKey(Qt.Key_Escape)
        waitClosed(dialog)
        tryVerify(() => card.activeFocus, Limits.timeout())
        verify(made.screen.visible)
    }

    function test_menuKeys_data() {
        return [
            { tag: "Down clamps at the last", card: 1, keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], index: 2 },
            { tag: "Up clamps at the first", card: 1, keys: [Qt.Key_Up, Qt.Key_Down, Qt.Key_Up, Qt.Key_Up], index: 0 },
            { tag: "locked stays on connect", card: 2, keys: [Qt.Key_Down, Qt.Key_Down], index: 0 },
            { tag: "Left and Right change nothing", card: 1, keys: [Qt.Key_Down, Qt.Key_Left, Qt.Key_Right], index: 1 },
        ]
    }

    function test_menuKeys(data) {
        const made = makeScreen(sampleServers)
        cards(made.screen)[data.card].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(made.screen, "serverActionDialog")
        waitOpened(dialog)
        if (data.card === 2)
            shoot("servers_action_dialog_locked")
        for (const key of data.keys)
            pressKey(key)
        compare(dialog.selectedIndex, data.index)
        compare(findChild(dialog.contentItem, "editButton").visible, data.card !== 2)
        compare(findChild(dialog.contentItem, "lockedNote").visible, data.card === 2)
        pressKey(Qt.Key_Back)
        waitClosed(dialog)
    }

    function test_menuClickRunsItsOwnButton_data() {
        return [
            { tag: "edit", button: "editButton", opens: "editServerDialog" },
            { tag: "delete", button: "deleteButton", opens: "deleteServerDialog" },
        ]
    }

    function test_menuClickRunsItsOwnButton(data) {
        const made = makeScreen(sampleServers)
        cards(made.screen)[1].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const action = popupNamed(made.screen, "serverActionDialog")
        waitOpened(action)
        compare(action.selectedIndex, 0)
        mouseClick(findChild(action.contentItem, data.button))
        waitClosed(action)
        const next = popupNamed(made.screen, data.opens)
        waitOpened(next)
        compare(made.provider.activeServer.id, "1")
        pressKey(Qt.Key_Escape)
        waitClosed(next)
    }

    function test_connect_data() {
        return [
            { tag: "connects", card: 1, stays: false },
            { tag: "locked connects", card: 2, stays: false },
            { tag: "refused account keeps the screen", card: 3, refused: true, stays: true },
        ]
    }

    function test_connect(data) {
        const made = makeScreen(data.refused ? withRefusedBackup() : sampleServers)
        cards(made.screen)[data.card].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(made.screen, "serverActionDialog")
        waitOpened(dialog)
        compare(findChild(dialog.contentItem, "connectButton").label, "الاتصال")
        pressKey(Qt.Key_Return)
        waitClosed(dialog)
        tryCompare(made.provider, "isLoading", false, Limits.timeout(20000))
        verify(made.screen.visible)
        if (data.stays) {
            verify(made.provider.errorMessage !== "")
        } else {
            tryCompare(made.provider.activeServer, "id", sampleServers[data.card].id, Limits.timeout())
            compare(storedServer(sampleServers[data.card].id).isActive, 1)
        }
    }

    function test_connectedMenuShowsConnected() {
        const made = makeScreen(sampleServers)
        verify(TestCore.activate("4"))
        cards(made.screen)[3].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(made.screen, "serverActionDialog")
        waitOpened(dialog)
        compare(findChild(dialog.contentItem, "connectButton").label, "متصل ✓")
        shoot("servers_action_dialog")
        pressKey(Qt.Key_Escape)
        waitClosed(dialog)
    }

    function test_edit_data() {
        return [
            { tag: "xtream", card: 0, fields: ["editName", "editAddress", "editUser", "editPassword"] },
            { tag: "m3u", card: 1, fields: ["editName", "editAddress", "editUserAgent", "editEncoding"] },
        ]
    }

    function test_edit(data) {
        const made = makeScreen(sampleServers)
        const card = cards(made.screen)[data.card]
        card.forceActiveFocus()
        pressKey(Qt.Key_Return)
        const action = popupNamed(made.screen, "serverActionDialog")
        waitOpened(action)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        const edit = popupNamed(made.screen, "editServerDialog")
        waitOpened(edit)
        const content = edit.contentItem
        const original = sampleServers[data.card]
        compare(findChild(content, "editName").text, original.name)
        compare(findChild(content, "editAddress").text, original.type === "xtream" ? original.host : original.url)
        compare(findChild(content, "editUser").visible, original.type === "xtream")
        compare(findChild(content, "editAddress").label,
                original.type === "xtream" ? "رابط السيرفر (Host)" : "رابط M3U")
        if (data.card === 0)
            shoot("servers_edit_dialog")

        // Down through every field to Cancel, then Up and Down around it, by keys alone.
        verify(findChild(content, "editName").activeFocus)
        for (let i = 1; i < data.fields.length; ++i) {
            pressKey(Qt.Key_Down)
            verify(findChild(content, data.fields[i]).activeFocus)
        }
        pressKey(Qt.Key_Down)
        verify(findChild(content, "editCancel").activeFocus)
        pressKey(Qt.Key_Up)
        verify(findChild(content, data.fields[data.fields.length - 1]).activeFocus)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        verify(findChild(content, "editSave").activeFocus)
        pressKey(Qt.Key_Up)
        verify(findChild(content, "editCancel").activeFocus)

        typeInto(findChild(content, "editName"), "  2")
        typeInto(findChild(content, "editAddress"), "/x ")
        findChild(content, "editSave").forceActiveFocus()
        pressKey(Qt.Key_Return)
        waitClosed(edit)
        // Stored trimmed, in place of the profile edited (a replaced row goes last in storage order).
        tryVerify(() => findChild(cards(made.screen)[3], "cardName").text === original.name + "  2", Limits.timeout())
        const saved = storedServer(original.id)
        compare(TestCore.storedServers().length, sampleServers.length)
        compare(saved.name, original.name + "  2")
        if (original.type === "xtream")
            compare(saved.host, original.host + "/x")
        else
            compare(saved.url, original.url + "/x")
        compare(made.provider.activeServer.id, "1")
        // The focus stays with the playlist edited, wherever its card went.
        tryVerify(() => focused() && focused().objectName === "playlistCard"
                        && findChild(focused(), "cardName").text === original.name + "  2",
                  Limits.timeout(5000), "focus on " + focused())
    }

    function test_editCancelByKeys() {
        const made = makeScreen(sampleServers)
        cards(made.screen)[1].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const action = popupNamed(made.screen, "serverActionDialog")
        waitOpened(action)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        const edit = popupNamed(made.screen, "editServerDialog")
        waitOpened(edit)
        findChild(edit.contentItem, "editCancel").forceActiveFocus()
        pressKey(Qt.Key_Select)
        waitClosed(edit)
        compare(storedServer("2").name, "Sports list")
    }

    function test_delete_data() {
        return [
            { tag: "OK at once deletes", keys: [Qt.Key_Return], deleted: true },
            { tag: "cancel", keys: [Qt.Key_Left, Qt.Key_Return], rtlKeys: [Qt.Key_Right, Qt.Key_Return], deleted: false },
            { tag: "Escape", keys: [Qt.Key_Escape], deleted: false },
        ]
    }

    function test_delete(data) {
        const made = makeScreen(sampleServers)
        cards(made.screen)[3].forceActiveFocus()
        pressKey(Qt.Key_Return)
        const action = popupNamed(made.screen, "serverActionDialog")
        waitOpened(action)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(made.screen, "deleteServerDialog")
        waitOpened(dialog)
        compare(findChild(dialog.contentItem, "deleteQuestion").text, "هل تريد حذف \"Backup\"؟")
        verify(findChild(dialog.contentItem, "deleteConfirm").activeFocus)
        if (data.tag === "Escape")
            shoot("servers_delete_dialog")
        // Arabic layout: the cancel button is drawn to the right of the delete button.
        for (const key of (data.rtlKeys || data.keys))
            pressKey(key)
        waitClosed(dialog)
        if (data.deleted)
            tryVerify(() => cards(made.screen).length === 4, Limits.timeout())
        compare(storedNames(), data.deleted ? ["Home panel", "Sports list", "Portal playlist"]
                                            : ["Home panel", "Sports list", "Portal playlist", "Backup"])
        if (data.deleted) {
            // The deleted card is gone: the focus goes to the first card.
            tryVerify(() => cards(made.screen)[0].activeFocus, Limits.timeout())
        }
    }

    function openAddDialog(made) {
        const all = cards(made.screen)
        const add = all[all.length - 1]
        add.forceActiveFocus()
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(made.screen, "addPlaylistDialog")
        waitOpened(dialog)
        return dialog
    }

    function test_addDialogReachedByArrows_data() {
        return [
            { tag: "link tab", rtl: true, tab: 0,
              path: [["apiName", Qt.Key_Down], ["apiLink", Qt.Key_Down], ["apiUserAgent", Qt.Key_Down],
                     ["apiEncoding", Qt.Key_Down], ["apiAdd", Qt.Key_Up], ["apiEncoding", Qt.Key_Up],
                     ["apiUserAgent", Qt.Key_Up], ["apiLink", Qt.Key_Up], ["apiName", Qt.Key_Up],
                     ["tab1", Qt.Key_Right], ["tab0", null]] },
            { tag: "xtream tab", rtl: true, tab: 1,
              path: [["xtreamName", Qt.Key_Down], ["xtreamHost", Qt.Key_Down],
                     ["xtreamUser", Qt.Key_Left], ["xtreamPassword", Qt.Key_Down],
                     ["xtreamAdd", Qt.Key_Up], ["xtreamUser", Qt.Key_Up], ["xtreamHost", null]] },
            { tag: "xtream tab, English layout", rtl: false, tab: 1,
              path: [["xtreamName", Qt.Key_Down], ["xtreamHost", Qt.Key_Down],
                     ["xtreamUser", Qt.Key_Right], ["xtreamPassword", Qt.Key_Down],
                     ["xtreamAdd", null]] },
        ]
    }

    function test_addDialogReachedByArrows(data) {
        const made = makeScreen([], { settings: { language: data.rtl ? "ar" : "en" } })
        const dialog = openAddDialog(made)
        const content = dialog.contentItem
        verify(findChild(content, "apiName").activeFocus)
        if (data.tab === 1) {
            // Up to the tab bar, over to the Xtream tab, OK, and down into its fields.
            pressKey(Qt.Key_Up)
            verify(findChild(content, "tab1").activeFocus)
            pressKey(Qt.Key_Return)
            compare(dialog.currentTab, 1)
            pressKey(Qt.Key_Down)
        }
        for (const [name, key] of data.path) {
            verify(findChild(content, name).activeFocus, name + " focused, not " + focused())
            if (key !== null)
                pressKey(key)
        }
        pressKey(Qt.Key_Escape)
        waitClosed(dialog)
    }

    function test_addFromLink() {
        const made = makeScreen([])
        const dialog = openAddDialog(made)
        const content = dialog.contentItem
        compare(findChild(content, "macLine").text, "MAC: 00:1A:79:4C:22:9B")
        compare(findChild(content, "apiName").text, "My Server")
        shoot("servers_add_dialog_link")
        // An empty link does nothing.
        findChild(content, "apiAdd").forceActiveFocus()
        pressKey(Qt.Key_Return)
        verify(dialog.visible)
        compare(TestCore.storedServers().length, 0)

        // The panel's password holds an "&": the link carries it encoded.
        typeInto(findChild(content, "apiLink"), TestCore.panelHost + "/get.php?username="
                 + TestCore.panelUser + "&password=" + encodeURIComponent(TestCore.panelPassword)
                 + "&type=m3u_plus")
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        verify(findChild(content, "apiAdd").activeFocus)
        pressKey(Qt.Key_Return)
        waitClosed(dialog)
        // Stored, then made the active playlist: its catalogue comes from the panel.
        tryCompare(made.provider, "hasActiveServer", true, Limits.timeout(20000))
        const added = TestCore.storedServers()
        compare(added.length, 1)
        compare(added[0].type, "xtream")
        compare(added[0].host, TestCore.panelHost)
        compare(added[0].password, TestCore.panelPassword)
        compare(added[0].name, "My Server")
        compare(made.provider.activeServer.id, added[0].id)
        tryCompare(made.provider, "isReady", true, Limits.timeout(20000))
        verify(made.provider.errorMessage === "")
    }

    // An M3U link with the user agent its provider wants and the encoding of its text, by keys
    // alone, in either language; both are stored with the playlist.
    function test_addM3uWithUserAgentAndEncoding_data() {
        return [
            { tag: "Arabic", language: "ar", auto: "ترميز القائمة: تلقائي", utf8: "ترميز القائمة: UTF-8",
              arabic: "ترميز القائمة: عربي (Windows-1256)" },
            { tag: "English", language: "en", auto: "Encoding: Auto", utf8: "Encoding: UTF-8",
              arabic: "Encoding: Arabic (Windows-1256)" },
        ]
    }

    function test_addM3uWithUserAgentAndEncoding(data) {
        const made = makeScreen([], { settings: { language: data.language } })
        const dialog = openAddDialog(made)
        const content = dialog.contentItem
        verify(findChild(content, "apiName").activeFocus)
        pressKey(Qt.Key_Down)
        verify(findChild(content, "apiLink").activeFocus)
        typeInto(findChild(content, "apiLink"), TestCore.playlistUrl)
        pressKey(Qt.Key_Down)
        verify(findChild(content, "apiUserAgent").activeFocus)
        typeInto(findChild(content, "apiUserAgent"), " Box/3 (TV) ")
        pressKey(Qt.Key_Down)
        const encoding = findChild(content, "apiEncoding")
        verify(encoding.activeFocus)
        compare(encoding.label, data.auto)
        // OK steps through the encodings and comes round again.
        const seen = []
        for (let i = 0; i < 5; ++i) {
            pressKey(Qt.Key_Return)
            seen.push(encoding.label)
        }
        compare(seen, [data.utf8, data.arabic, seen[2], data.auto, data.utf8])
        pressKey(Qt.Key_Down)
        verify(findChild(content, "apiAdd").activeFocus)
        pressKey(Qt.Key_Return)
        waitClosed(dialog)
        tryCompare(made.provider, "hasActiveServer", true, Limits.timeout(20000))
        const added = TestCore.storedServers()
        compare(added.length, 1)
        compare(added[0].type, "m3u")
        compare(added[0].url, TestCore.playlistUrl)
        const stored = TestCore.storedProfile(added[0].id)
        compare(stored.userAgent, "Box/3 (TV)")
        compare(stored.encoding, "utf-8")
        tryCompare(made.provider, "isReady", true, Limits.timeout(20000))
    }

    function test_addFromXtreamValues_data() {
        return [
            { tag: "complete", password: TestCore.panelPassword, added: true },
            { tag: "empty password does nothing", password: "", added: false },
        ]
    }

    function test_addFromXtreamValues(data) {
        const made = makeScreen([])
        const dialog = openAddDialog(made)
        const content = dialog.contentItem
        findChild(content, "tab1").forceActiveFocus()
        pressKey(Qt.Key_Return)
        typeInto(findChild(content, "xtreamHost"), TestCore.panelHost)
        typeInto(findChild(content, "xtreamUser"), TestCore.panelUser)
        if (data.password !== "")
            typeInto(findChild(content, "xtreamPassword"), data.password)
        if (data.added)
            shoot("servers_add_dialog_xtream")
        findChild(content, "xtreamAdd").forceActiveFocus()
        pressKey(Qt.Key_Return)
        if (!data.added) {
            TestCore.settle()
            verify(dialog.visible)
            compare(TestCore.storedServers().length, 0)
            return
        }
        waitClosed(dialog)
        tryCompare(made.provider, "hasActiveServer", true, Limits.timeout(20000))
        const added = TestCore.storedServers()
        compare(added.length, 1)
        compare(added[0].host, TestCore.panelHost)
        compare(added[0].username, TestCore.panelUser)
        compare(added[0].password, TestCore.panelPassword)
        compare(added[0].url, "")
    }

    function test_copyIcons_data() {
        return [
            { tag: "landscape MAC", size: { width: 1280, height: 720 }, value: "macValue", text: "00:1A:79:4C:22:9B" },
            { tag: "landscape key", size: { width: 1280, height: 720 }, value: "keyValue", text: "482913" },
            { tag: "portrait MAC", size: { width: 480, height: 800 }, value: "macValue", text: "00:1A:79:4C:22:9B" },
            { tag: "portrait key", size: { width: 480, height: 800 }, value: "keyValue", text: "482913" },
        ]
    }

    function test_copyIcons(data) {
        const made = makeScreen(sampleServers, {}, data.size)
        const layout = findChild(made.screen, made.screen.portrait ? "portraitLayout" : "landscapeLayout")
        const value = findChild(layout, data.value)
        compare(findChild(value, "copyValueText").text, data.text)
        Platform.copyText("")
        mouseClick(findChild(value, "copyIcon"))
        compare(Platform.clipboardText(), data.text)
        const toast = findChild(made.screen, "copiedToast")
        verify(toast.visible)
        tryCompare(toast, "visible", false, Limits.timeout(3000))
    }

    function test_qrCode() {
        const made = makeScreen([])
        const qr = findChild(made.screen, "portalQr")
        if (Platform.qrServiceBase === "") {
            verify(findChild(qr, "qrLocal").visible)
            verify(findChild(qr, "qrLocal").modules > 21)
        }
        // A service that cannot answer leaves the placeholder square.
        qr.serviceBase = "http://127.0.0.1:9"
        compare(String(findChild(qr, "qrServiceImage").source),
                "http://127.0.0.1:9/v1/create-qr-code/?size=150x150&data="
                + encodeURIComponent(Platform.portalUrl))
        tryVerify(() => findChild(qr, "qrPlaceholder").visible, Limits.timeout(10000))
        compare(qr.width, 80)
    }

    function test_loadingLayer() {
        const made = makeScreen(sampleServers)
        const layer = findChild(made.screen, "loadingLayer")
        verify(!layer.visible)
        // A connection to a slow panel: the layer covers the screen while it loads.
        TestCore.stallPanel(1000)
        let done = false
        made.provider.activateServerQml(TestCore.storedProfile("4")).then(() => { done = true })
        tryVerify(() => made.provider.isLoading, Limits.timeout())
        verify(layer.visible)
        // Pointer input stays with the layer.
        mouseClick(cards(made.screen)[1])
        verify(!popupNamed(made.screen, "serverActionDialog").visible)
        TestCore.stallPanel(0)
        tryVerify(() => done, Limits.timeout(20000))
        tryVerify(() => !layer.visible, Limits.timeout())
        // Still closed once the load is over: the click never reached the card.
        verify(!popupNamed(made.screen, "serverActionDialog").visible)
    }

    function test_screenshots_data() {
        return [
            { tag: "landscape", size: { width: 1280, height: 720 } },
            { tag: "portrait", size: { width: 480, height: 860 } },
        ]
    }

    function test_screenshots(data) {
        if (TestEnv.value("ZAVORA_SCREENSHOT_DIR") === "")
            skip("no screenshot folder")
        testCase.Window.window.width = data.size.width
        testCase.Window.window.height = data.size.height
        const made = makeScreen(sampleServers, {}, data.size)
        wait(300)
        shoot("servers_" + data.tag)
        testCase.Window.window.width = 1280
        testCase.Window.window.height = 720
    }

    Component {
        id: appComponent

        ZavoraApp {}
    }

    // The application over a fresh holder started with these playlists (default: the sample).
    function makeApp(servers) {
        const provider = TestCore.make({ servers: servers || sampleServers, identity: identity })
        const app = createTemporaryObject(appComponent, testCase, { provider: provider })
        keysWindow = app.contentItem
        waitForRendering(app.contentItem, Limits.timeout())
        app.requestActivate()
        tryVerify(() => app.active, Limits.timeout())
        return { provider: provider, app: app, stack: findChild(app.contentItem, "stack") }
    }

    function connectFirstCard(screen) {
        tryVerify(() => cards(screen)[0].activeFocus, Limits.timeout())
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(screen, "serverActionDialog")
        waitOpened(dialog)
        pressKey(Qt.Key_Return)
    }

    function test_pushedScreenIsReplacedByHome() {
        const made = makeApp()
        verify(made.app.navigate("/servers"))
        tryCompare(made.stack, "busy", false, Limits.timeout())
        const screen = made.stack.currentItem
        compare(screen.objectName, "serversScreen")
        connectFirstCard(screen)
        // The connection loads first: the screen is replaced once it has.
        tryVerify(() => !made.stack.busy && made.stack.currentItem.objectName === "homeScreen", Limits.timeout(20000))
        compare(made.stack.depth, 2)
    }

    function test_backClosesPushedScreen() {
        const made = makeApp()
        verify(made.app.navigate("/servers"))
        tryCompare(made.stack, "busy", false, Limits.timeout())
        tryVerify(() => cards(made.stack.currentItem)[0].activeFocus, Limits.timeout())
        pressKey(Qt.Key_Back)
        tryCompare(made.stack, "busy", false, Limits.timeout())
        compare(made.stack.depth, 1)
    }

    function test_startScreenShowsHomeAfterConnecting() {
        const made = makeApp([])
        const start = made.stack.currentItem
        compare(start.content.objectName, "serversScreen")
        const add = cards(start.content)[0]
        tryVerify(() => add.activeFocus, Limits.timeout())
        pressKey(Qt.Key_Return)
        const dialog = popupNamed(start.content, "addPlaylistDialog")
        waitOpened(dialog)
        typeInto(findChild(dialog.contentItem, "apiLink"), TestCore.playlistUrl)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Down)
        pressKey(Qt.Key_Return)
        tryCompare(start.content, "objectName", "homeScreen", Limits.timeout(20000))
        compare(made.stack.depth, 1)
    }
}
