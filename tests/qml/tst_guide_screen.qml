// The programme guide grid on the real state holder (a real database file and guide file),
// driven by the keys of a remote in both reading directions.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "GuideScreen"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    function cleanupTestCase() {
        TestCore.drain()
    }

    Component {
        id: screenComponent

        GuideScreen {}
    }

    SignalSpy {
        id: closed

        signalName: "closeRequested"
    }

    readonly property var server: ({ id: "p1", name: "Panel", type: "xtream", host: TestCore.panelHost,
                                     username: TestCore.panelUser, password: TestCore.panelPassword })
    // 12:10 UTC: "Now One" and "Now Two" are on.
    readonly property real now: Date.UTC(2026, 11, 17, 12, 10) / 1000
    readonly property string xml: '<tv>'
        + '<programme start="20261217110000 +0000" stop="20261217120000 +0000" channel="one"><title>Old One</title><desc>Earlier today</desc></programme>'
        + '<programme start="20261217120000 +0000" stop="20261217130000 +0000" channel="one"><title>Now One</title><desc>On air</desc></programme>'
        + '<programme start="20261217130000 +0000" stop="20261217140000 +0000" channel="one"><title>Next One</title></programme>'
        + '<programme start="20261217113000 +0000" stop="20261217123000 +0000" channel="two"><title>Now Two</title></programme>'
        + '<programme start="20261217090000 +0000" stop="20261217113000 +0000" channel="two"><title>Old Two</title></programme>'
        + '<programme start="20261217123000 +0000" stop="20261217133000 +0000" channel="two"><title>Later Two</title></programme>'
        + '</tv>'

    function make(language) {
        const provider = TestCore.make({ start: false, active: server, settings: { language: language },
                                         channels: [{ id: "c1", name: "One" }, { id: "c2", name: "Two" },
                                                    { id: "c3", name: "Three" }] })
        TestCore.loadGuide([{ streamId: "c1", epgId: "one", name: "One", archiveDays: 2 },
                            { streamId: "c2", epgId: "two", name: "Two" },
                            { streamId: "c3", epgId: "", name: "Three" }], xml, now)
        tryCompare(provider.filteredStreams, "count", 3, Limits.timeout())
        const screen = createTemporaryObject(screenComponent, testCase, { provider: provider, width: 1280, height: 720 })
        verify(screen)
        closed.clear()
        closed.target = screen
        tryVerify(() => screen.activeFocus, Limits.timeout())
        // The rows' programmes are read on the guide's thread.
        TestCore.settle()
        waitForRendering(screen, Limits.timeout())
        return screen
    }

    // Every shown item that draws the grid's focus.
    function focusMarks(item) {
        let n = item.objectName === "guideFocus" && item.visible ? 1 : 0
        for (let i = 0; i < item.children.length; ++i)
            n += focusMarks(item.children[i])
        return n
    }

    // The row's programmes come from the guide's thread: the details follow the read.
    function shows(screen, title) {
        tryCompare(findChild(screen, "detailsTitle"), "text", title, Limits.timeout())
        waitForRendering(screen, Limits.timeout())
        compare(focusMarks(screen), 1)
    }

    function test_keys_data() {
        return [{ tag: "arabic", language: "ar", later: Qt.Key_Left, earlier: Qt.Key_Right },
                { tag: "english", language: "en", later: Qt.Key_Right, earlier: Qt.Key_Left }]
    }

    // The arrows follow the reading direction; one cell shows the focus after every key; the
    // rows keep the time of the cursor.
    function test_keys(data) {
        const screen = make(data.language)
        shows(screen, "Now One")
        keyClick(data.later)
        shows(screen, "Next One")
        keyClick(data.earlier)
        keyClick(data.earlier)
        shows(screen, "Old One")
        keyClick(Qt.Key_Down)
        shows(screen, "Old Two")
        keyClick(data.later)
        shows(screen, "Now Two")
        keyClick(Qt.Key_Down)
        shows(screen, screen.isArabic ? "لا توجد معلومات" : "No information")
        keyClick(Qt.Key_Down) // the last row stays
        compare(screen.focusRow, 2)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(screen.focusRow, 0)
        keyClick(Qt.Key_Escape)
        compare(closed.count, 1)
    }

    // A tall, narrow window: the details go under the grid, the focus still shows once and the
    // arrows still move it.
    function test_narrow() {
        const screen = make("ar")
        screen.width = 400
        screen.height = 800
        waitForRendering(screen, Limits.timeout())
        const details = findChild(screen, "guideDetails")
        verify(details.y > screen.height / 2)
        verify(details.width > 300)
        shows(screen, "Now One")
        keyClick(Qt.Key_Left) // later, in Arabic
        shows(screen, "Next One")
    }

    // OK on the programme on now plays the channel live.
    function test_okOnNowPlaysLive() {
        const screen = make("en")
        TestCore.clearCalls()
        keyClick(Qt.Key_Return)
        tryVerify(() => screen.provider.currentStream && screen.provider.currentStream.id === "c1", Limits.timeout())
        verify(screen.provider.playback.archive.title === undefined)
    }

    // OK on a past programme of a channel with an archive plays it from there (the panel's
    // timeshift address); without an archive it says so and plays nothing.
    function test_okOnPastProgramme() {
        const screen = make("ar")
        keyClick(Qt.Key_Right) // earlier, in Arabic
        shows(screen, "Old One")
        compare(findChild(screen, "detailsState").text, "⏪ موافق: المشاهدة من الأرشيف")
        TestCore.clearCalls()
        keyClick(Qt.Key_Return)
        tryVerify(() => screen.provider.playback.archive.title === "Old One", Limits.timeout())
        compare(screen.provider.currentStream.id, "c1")
        tryVerify(() => TestCore.calls().indexOf("open:c1") >= 0, Limits.timeout())

        keyClick(Qt.Key_Down)
        shows(screen, "Old Two")
        keyClick(Qt.Key_Return)
        compare(findChild(screen, "guideNotice").text, "هذه القناة لا تحفظ برامجها السابقة")
        compare(screen.provider.currentStream.id, "c1")
    }

    // A row without guide plays the channel live on OK.
    function test_rowWithoutGuide() {
        const screen = make("en")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        shows(screen, "No information")
        keyClick(Qt.Key_Return)
        tryVerify(() => screen.provider.currentStream && screen.provider.currentStream.id === "c3", Limits.timeout())
    }
}
