import QtQuick
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "InitialCheck"
    when: windowShown
    // TestCase hides itself by default; the items under test must be shown.
    visible: true
    width: 1280
    height: 720

    // The flows a test started end while this file's engine exists.
    function cleanupTestCase() {
        TestCore.drain()
    }

    Component {
        id: checkComponent

        InitialCheck {
            width: testCase.width
            height: testCase.height
        }
    }

    readonly property var panel: ({ id: "1700000000001", name: "Panel", type: "xtream", isActive: 1,
                                    host: TestCore.panelHost, username: TestCore.panelUser,
                                    password: TestCore.panelPassword })
    readonly property var playlist: ({ id: "1700000000002", name: "Sports", type: "m3u", isActive: 1,
                                       url: TestCore.playlistUrl })

    // A fresh holder (TestCore.make's options) under the start screen.
    function makeCheck(options) {
        const provider = TestCore.make(options)
        const check = createTemporaryObject(checkComponent, testCase, { provider: provider })
        return { provider: provider, check: check }
    }

    function test_choice_data() {
        return [
            { tag: "nothing loaded", options: { start: false }, initialized: false, ready: false,
              screen: "splash" },
            { tag: "initialised, still loading", options: { servers: [panel], stall: 8000 },
              initialized: true, ready: false, screen: "splash" },
            { tag: "ready without playlist", options: {}, initialized: true, ready: true,
              screen: "serversScreen" },
            { tag: "ready with a playlist", options: { servers: [playlist] }, initialized: true,
              ready: true, screen: "homeScreen" },
        ]
    }

    function test_choice(data) {
        const made = makeCheck(data.options)
        tryCompare(made.provider, "isInitialized", data.initialized, Limits.timeout())
        compare(made.provider.isReady, data.ready)
        compare(made.check.content.objectName, data.screen)
    }

    function test_followsState() {
        // The panel answers each request 1.5 s late: the start shows its steps on the splash.
        const made = makeCheck({ servers: [panel], stall: 1500 })
        const provider = made.provider
        const check = made.check
        compare(check.content.objectName, "splash")
        tryCompare(provider, "isInitialized", true, Limits.timeout())
        tryVerify(() => provider.initProgress > 0, Limits.timeout())
        compare(check.content.objectName, "splash")
        compare(findChild(check.content, "percentText").text, Math.round(provider.initProgress * 100) + "%")
        compare(findChild(check.content, "statusText").text, provider.initStatus)
        verify(provider.initStatus !== "")

        TestCore.stallPanel(0)
        tryCompare(provider, "isReady", true, Limits.timeout(20000))
        tryCompare(check.content, "objectName", "homeScreen", Limits.timeout())
    }

    function test_addingAPlaylistLeavesTheServersScreen() {
        const made = makeCheck({})
        compare(made.check.content.objectName, "serversScreen")
        // What the add dialog does: store the playlist, then make it the active one.
        let added = null
        made.provider.addAndActivateServerQml(TestCore.profile(playlist)).then(ok => { added = ok })
        tryVerify(() => added !== null, Limits.timeout(20000))
        verify(added)
        compare(made.check.content.objectName, "homeScreen")
    }

    function test_shownScreenHasFocus() {
        const made = makeCheck({})
        made.check.forceActiveFocus()
        verify(made.check.content.activeFocus)
    }
}
