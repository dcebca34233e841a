import QtQuick
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "FocusControls"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    Component {
        id: focusBtnComponent

        FocusBtn {
            property int taps: 0
            property int longPresses: 0
            property int gains: 0

            width: 120
            height: 80
            onTap: taps += 1
            onLongPress: longPresses += 1
            onFocused: gains += 1
        }
    }

    // "Screen A": its own key handler moves the focus to the button of screen B on key-down.
    Component {
        id: handoverComponent

        Item {
            property Item target

            width: 100
            height: 100
            focus: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Select) {
                    event.accepted = true
                    target.forceActiveFocus()
                }
            }
        }
    }

    Component {
        id: okButtonsComponent

        Column {
            property var taps: ({})

            function count(name) {
                taps[name] = (taps[name] || 0) + 1
                tapsChanged()
            }

            spacing: 4
            DialogBtn { objectName: "DialogBtn"; label: "a"; onTap: parent.count(objectName) }
            SettingsDialogBtn { objectName: "SettingsDialogBtn"; label: "b"; onTap: parent.count(objectName) }
            ServerDialogBtn { objectName: "ServerDialogBtn"; label: "c"; onTap: parent.count(objectName) }
            PrimaryActionBtn { objectName: "PrimaryActionBtn"; label: "d"; width: 200; onTap: parent.count(objectName) }
            TapFocus {
                objectName: "TapFocus"
                width: 40
                height: 40
                onTap: parent.count(objectName)
                Rectangle { anchors.fill: parent; color: parent.parent.isFocused ? "green" : "grey" }
            }
        }
    }

    function sendKey(item, type, key, autoRepeat) {
        KeySender.send(item, type, key, autoRepeat)
    }

    function makeBtn(props) {
        const btn = createTemporaryObject(focusBtnComponent, testCase, props || {})
        verify(btn)
        return btn
    }

    function init() {
        testCase.Window.window.width = 1280
    }

    function test_focusBtnShortPress_data() {
        return [
            { tag: "Enter", key: Qt.Key_Return, taps: 1 },
            { tag: "Select", key: Qt.Key_Select, taps: 1 },
            { tag: "numpad Enter", key: Qt.Key_Enter, taps: 0 },
            { tag: "Space", key: Qt.Key_Space, taps: 0 },
        ]
    }

    function test_focusBtnShortPress(data) {
        const btn = makeBtn()
        btn.forceActiveFocus()
        keyPress(data.key)
        compare(btn.taps, 0, "fires on release, not on press")
        keyRelease(data.key)
        compare(btn.taps, data.taps)
    }

    function test_focusBtnReleaseAfterFocusGainIsSwallowed() {
        const btn = makeBtn({ x: 300 })
        const screenA = createTemporaryObject(handoverComponent, testCase, { target: btn })
        screenA.forceActiveFocus()
        keyPress(Qt.Key_Return)
        verify(btn.activeFocus)
        compare(btn.gains, 1)
        keyRelease(Qt.Key_Return)
        compare(btn.taps, 0, "the release that belongs to screen A's press")
        keyClick(Qt.Key_Return)
        compare(btn.taps, 1, "the next full press")
    }

    Component {
        id: okShortcutComponent

        Shortcut {
            property int taken: 0

            sequences: ["Return"]
            onActivated: taken += 1
        }
    }

    // An OK that something else takes on its press (a channel number being typed) ends with a
    // release on the focused tile: that release is not a press of the tile, also after the tile
    // has already had full presses of its own.
    function test_focusBtnReleaseOfAPressTakenElsewhere() {
        const btn = makeBtn()
        btn.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(btn.taps, 1)
        const shortcut = createTemporaryObject(okShortcutComponent, testCase)
        try {
            keyPress(Qt.Key_Return)
            compare(shortcut.taken, 1)
            keyRelease(Qt.Key_Return)
            compare(btn.taps, 1, "the release of the shortcut's press")
        } finally {
            // Its removal is deferred: the functions after this one must get their OK.
            shortcut.enabled = false
        }
        keyClick(Qt.Key_Return)
        compare(btn.taps, 2, "the next full press")
    }

    function test_focusBtnHeld_data() {
        return [
            { tag: "with long press, four repeats", longPress: true, repeats: 4, taps: 0, longPresses: 1 },
            { tag: "with long press, held longer", longPress: true, repeats: 9, taps: 0, longPresses: 1 },
            { tag: "with long press, three repeats", longPress: true, repeats: 3, taps: 1, longPresses: 0 },
            { tag: "without long press", longPress: false, repeats: 9, taps: 1, longPresses: 0 },
        ]
    }

    function test_focusBtnHeld(data) {
        const btn = makeBtn({ longPressEnabled: data.longPress })
        btn.forceActiveFocus()
        sendKey(btn, "press", Qt.Key_Return, false)
        for (let i = 0; i < data.repeats; ++i) {
            // The platform pairs each repeated press with a repeated release.
            sendKey(btn, "release", Qt.Key_Return, true)
            sendKey(btn, "press", Qt.Key_Return, true)
        }
        compare(btn.longPresses, data.longPresses)
        sendKey(btn, "release", Qt.Key_Return, false)
        compare(btn.taps, data.taps)
        compare(btn.longPresses, data.longPresses)
        // The next short press is a plain tap again.
        keyClick(Qt.Key_Return)
        compare(btn.taps, data.taps + 1)
    }

    function test_focusBtnClick() {
        const btn = makeBtn()
        mouseClick(btn)
        compare(btn.taps, 1)
    }

    function test_focusBtnHighlight_data() {
        return [
            { tag: "wide window", width: 1280, shown: true },
            { tag: "901 wide", width: 901, shown: true },
            { tag: "900 wide", width: 900, shown: false },
            { tag: "narrow window", width: 600, shown: false },
        ]
    }

    function test_focusBtnHighlight(data) {
        testCase.Window.window.width = data.width
        tryCompare(testCase.Window.window, "width", data.width, Limits.timeout())
        const btn = makeBtn()
        const highlight = findChild(btn, "focusHighlight")
        compare(highlight.visible, false)
        // Used by touch or mouse: narrow windows draw no focus.
        const root = testCase.Window.window.contentItem
        mouseClick(root, root.width - 2, root.height - 2)
        btn.forceActiveFocus()
        compare(highlight.visible, data.shown)
        // Keys work whatever is drawn, and once keys drive the app every window shows the focus.
        keyClick(Qt.Key_Return)
        compare(btn.taps, 1)
        compare(highlight.visible, true)
    }

    function test_okButtons_data() {
        const rows = []
        for (const name of ["DialogBtn", "SettingsDialogBtn", "ServerDialogBtn", "PrimaryActionBtn", "TapFocus"]) {
            rows.push({ tag: name + " Enter", name: name, key: Qt.Key_Return, taps: 1 })
            rows.push({ tag: name + " numpad Enter", name: name, key: Qt.Key_Enter, taps: 1 })
            rows.push({ tag: name + " Select", name: name, key: Qt.Key_Select, taps: 1 })
            rows.push({ tag: name + " Space", name: name, key: Qt.Key_Space, taps: 0 })
        }
        return rows
    }

    function test_okButtons(data) {
        const column = createTemporaryObject(okButtonsComponent, testCase)
        const button = findChild(column, data.name)
        button.forceActiveFocus()
        verify(button.isFocused)
        keyPress(data.key)
        compare(column.taps[data.name] || 0, data.taps, "fires on key-down")
        keyRelease(data.key)
        compare(column.taps[data.name] || 0, data.taps)
        // Auto-repeat does not fire again.
        sendKey(button, "press", data.key, true)
        compare(column.taps[data.name] || 0, data.taps)
        mouseClick(button)
        compare(column.taps[data.name], data.taps + 1)
    }

    Component {
        id: scrollComponent

        Flickable {
            width: 400
            height: 720
            contentHeight: column.height

            Column {
                id: column

                spacing: 20
                Repeater {
                    model: 30
                    FocusBtn {
                        objectName: "tile" + index
                        width: 200
                        height: 100
                    }
                }
            }
        }
    }

    function topOf(item) {
        return item.mapToItem(null, 0, 0).y
    }

    function test_bringIntoView_data() {
        return [
            // Tile k sits at 120 k in the content.
            { tag: "near the bottom edge", start: 0, tile: 6, contentY: 6 * 120 + 100 - 670 },
            { tag: "below the window", start: 0, tile: 9, contentY: 9 * 120 + 100 - 670 },
            { tag: "in between", start: 0, tile: 3, contentY: 0 },
            { tag: "under the top edge", start: 1000, tile: 8, contentY: 1000 - (80 - (960 - 1000)) },
            { tag: "top edge, list barely scrolled", start: 40, tile: 0, contentY: 0 },
            { tag: "close to the top", start: 700, tile: 6, contentY: 700 - (80 - 20) },
        ]
    }

    function test_bringIntoView(data) {
        const flick = createTemporaryObject(scrollComponent, testCase)
        flick.contentY = data.start
        const tile = findChild(flick, "tile" + data.tile)
        tile.forceActiveFocus()
        tryCompare(flick, "contentY", data.contentY, Limits.timeout())
        // It stays there: the focused control asked for its scroll through a queued call, which
        // ran before this later one, and that scroll has ended.
        let later = false
        Qt.callLater(() => later = true)
        tryVerify(() => later, Limits.timeout())
        tryVerify(() => !FocusNavigator.isScrolling(flick), Limits.timeout())
        compare(flick.contentY, data.contentY)
    }

    Component {
        id: nestedScrollComponent

        Flickable {
            width: 400
            height: 720
            contentHeight: 3000

            ListView {
                objectName: "row"
                y: 1200
                width: 400
                height: 100
                orientation: ListView.Horizontal
                model: 10
                delegate: FocusBtn {
                    objectName: "rowTile" + index
                    width: 150
                    height: 100
                }
            }
        }
    }

    function test_bringIntoViewScrollsThePageNotTheRow() {
        const page = createTemporaryObject(nestedScrollComponent, testCase)
        const row = findChild(page, "row")
        findChild(page, "rowTile0").forceActiveFocus()
        tryCompare(page, "contentY", 1200 + 100 - 670, Limits.timeout())
        compare(row.contentX, 0)
    }

    Component {
        id: dashedComponent

        Rectangle {
            width: 200
            height: 100
            color: "black"

            DashedBorder {
                anchors.fill: parent
                color: "white"
            }
        }
    }

    function test_dashedOutline() {
        const box = createTemporaryObject(dashedComponent, testCase)
        waitForRendering(box, Limits.timeout())
        const image = grabImage(box)
        const lit = (x, y) => Qt.colorEqual(image.pixel(x, y), "black") === false
        // Along the top edge from the end of the first corner (x = 12.75): 8 drawn, 5 skipped.
        for (const x of [15, 19, 28, 32, 41])
            verify(lit(x, 1), "dash at " + x)
        for (const x of [23, 36, 49])
            verify(!lit(x, 1), "gap at " + x)
        // Inside stays untouched.
        verify(!lit(100, 50))
    }
}
