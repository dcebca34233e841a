import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "ZavoraApp"
    when: windowShown

    // The flows a test started end while this file's engine exists.
    function cleanupTestCase() {
        TestCore.drain()
    }

    Component {
        id: appComponent

        ZavoraApp {}
    }

    readonly property var panel: ({ id: "1700000000001", name: "Panel", type: "xtream", isActive: 1,
                                    host: TestCore.panelHost, username: TestCore.panelUser,
                                    password: TestCore.panelPassword })

    // The application window over a fresh holder (TestCore.make's options).
    function makeApp(options) {
        const provider = TestCore.make(options)
        const app = createTemporaryObject(appComponent, testCase, { provider: provider })
        verify(app)
        waitForRendering(app.contentItem, Limits.timeout())
        return { provider: provider, app: app, stack: findChild(app.contentItem, "stack") }
    }

    // The window while the start-up waits for a slow panel: the splash with its bar part filled.
    function makeLoading(language) {
        const made = makeApp({ servers: [panel], stall: 8000, settings: { language: language } })
        tryVerify(() => made.provider.initProgress > 0, Limits.timeout())
        compare(made.stack.currentItem.content.objectName, "splash")
        return made
    }

    function checkDirection(app, rtl) {
        compare(app.isArabic, rtl)
        compare(app.locale.name.substring(0, 2), rtl ? "ar" : "en")
        compare(app.locale.textDirection, rtl ? Qt.RightToLeft : Qt.LeftToRight)
        // Deep in the tree: the splash's bar (a control) and a plain anchored item.
        const bar = findChild(app.contentItem, "progressBar")
        compare(bar.mirrored, rtl)
        const fill = findChild(app.contentItem, "progressFill")
        const fillLeft = fill.mapToItem(bar, 0, 0).x
        if (rtl)
            fuzzyCompare(fillLeft + fill.width, bar.width, 0.5)
        else
            fuzzyCompare(fillLeft, 0, 0.5)
    }

    function test_direction_data() {
        return [
            { tag: "arabic", language: "ar", rtl: true },
            { tag: "english", language: "en", rtl: false },
            { tag: "any other value", language: "fr", rtl: false },
        ]
    }

    function test_direction(data) {
        const made = makeLoading(data.language)
        compare(made.app.title, "Zavora IPTV PRO")
        checkDirection(made.app, data.rtl)
    }

    function test_directionSwitchesAtRuntime() {
        const made = makeLoading("en")
        checkDirection(made.app, false)
        TestCore.setSetting("language", "ar")
        checkDirection(made.app, true)
        TestCore.setSetting("language", "en")
        checkDirection(made.app, false)
    }

    function test_pushedScreensFollowDirection() {
        const made = makeApp({ settings: { language: "en" } })
        // (The settings screen follows its own working copy, not the holder; the favourites
        // screen is right to left in every language.)
        verify(made.app.navigate("/favorites"))
        tryCompare(made.stack, "busy", false, Limits.timeout())
        compare(made.stack.currentItem.mirrored, true)
        made.app.back()
        tryCompare(made.stack, "busy", false, Limits.timeout())
        made.app.push(Qt.resolvedUrl("qrc:/Zavora/views/StatsScreen.qml"), { provider: made.app.provider })
        tryCompare(made.stack, "busy", false, Limits.timeout())
        compare(made.stack.currentItem.objectName, "statsScreen")
        compare(made.stack.currentItem.mirrored, false)
        TestCore.setSetting("language", "ar")
        compare(made.stack.currentItem.mirrored, true)
    }

    function test_routes_data() {
        return [
            { tag: "/home", route: "/home", screen: "homeScreen" },
            { tag: "/servers", route: "/servers", screen: "serversScreen" },
            { tag: "/settings", route: "/settings", screen: "settingsScreen" },
            { tag: "/favorites", route: "/favorites", screen: "favoritesScreen" },
        ]
    }

    function test_routes(data) {
        const made = makeApp({})
        const stack = made.stack
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, "initialCheck")

        verify(made.app.navigate(data.route))
        tryCompare(stack, "busy", false, Limits.timeout())
        compare(stack.depth, 2)
        compare(stack.currentItem.objectName, data.screen)
        verify(stack.currentItem.activeFocus)

        // A second navigation builds a fresh screen.
        const first = stack.currentItem
        verify(made.app.navigate(data.route))
        tryCompare(stack, "busy", false, Limits.timeout())
        compare(stack.depth, 3)
        verify(stack.currentItem !== first)
    }

    function test_unknownRoute() {
        const made = makeApp({ start: false })
        verify(!made.app.navigate("/nowhere"))
        compare(made.stack.depth, 1)
    }

    function test_backKeys_data() {
        return [
            { tag: "Escape", key: Qt.Key_Escape },
            { tag: "Back", key: Qt.Key_Back },
        ]
    }

    function test_backKeys(data) {
        const made = makeApp({})
        const app = made.app
        const stack = made.stack
        app.requestActivate()
        tryVerify(() => app.active, Limits.timeout())

        verify(app.navigate("/favorites"))
        tryCompare(stack, "busy", false, Limits.timeout())
        keyClick(data.key)
        tryCompare(stack, "busy", false, Limits.timeout())
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, "initialCheck")

        // On the start screen Back stays put.
        keyClick(data.key)
        compare(stack.depth, 1)
    }

    function test_splashScreenshot() {
        const made = makeLoading("ar")
        const dir = TestEnv.value("ZAVORA_SCREENSHOT_DIR")
        let saved = null
        verify(made.stack.grabToImage(result => {
            saved = dir === "" || result.saveToFile(dir + "/splash_ar.png")
        }))
        tryVerify(() => saved !== null, Limits.timeout())
        verify(saved)
    }
}
