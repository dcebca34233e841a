import QtQuick
import QtTest
import Zavora

TestCase {
    id: testCase

    name: "InitialCheck"
    when: windowShown
    // TestCase hides itself by default; the items under test must be shown.
    visible: true
    width: 1280
    height: 720

    Component {
        id: providerComponent

        FakeProvider {}
    }

    Component {
        id: checkComponent

        InitialCheck {
            width: testCase.width
            height: testCase.height
        }
    }

    function makeCheck(state) {
        const provider = createTemporaryObject(providerComponent, testCase, state)
        const check = createTemporaryObject(checkComponent, testCase, { provider: provider })
        return { provider: provider, check: check }
    }

    function test_choice_data() {
        const server = { id: "1700000000000", name: "Home" }
        return [
            { tag: "nothing loaded", state: {}, screen: "splash" },
            { tag: "initialised, still loading",
              state: { isInitialized: true, initProgress: 0.5 }, screen: "splash" },
            { tag: "ready flag alone", state: { isReady: true, activeServer: server },
              screen: "splash" },
            { tag: "ready without server",
              state: { isInitialized: true, isReady: true }, screen: "serversScreen" },
            { tag: "ready with server",
              state: { isInitialized: true, isReady: true, activeServer: server },
              screen: "homeScreen" },
            { tag: "failed start without server",
              state: { isInitialized: true, isReady: true,
                       errorMessage: "خطأ في التهيئة: boom" }, screen: "serversScreen" },
        ]
    }

    function test_choice(data) {
        const made = makeCheck(data.state)
        compare(made.check.content.objectName, data.screen)
    }

    function test_followsState() {
        const made = makeCheck({})
        const provider = made.provider
        const check = made.check
        compare(check.content.objectName, "splash")

        provider.isInitialized = true
        provider.initProgress = 0.65
        provider.initStatus = "جاري تحميل عينة من المسلسلات..."
        compare(check.content.objectName, "splash")
        compare(findChild(check.content, "percentText").text, "65%")
        compare(findChild(check.content, "statusText").text, "جاري تحميل عينة من المسلسلات...")

        provider.activeServer = { id: "1" }
        provider.isReady = true
        compare(check.content.objectName, "homeScreen")

        // The active playlist disappears (removed on the backend): servers screen in place.
        provider.activeServer = null
        compare(check.content.objectName, "serversScreen")

        provider.activeServer = { id: "2" }
        compare(check.content.objectName, "homeScreen")
    }

    function test_shownScreenHasFocus() {
        const made = makeCheck({ isInitialized: true, isReady: true })
        made.check.forceActiveFocus()
        verify(made.check.content.activeFocus)
    }
}
