import QtQuick
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "FocusNavigation"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    // A 3 x 2 grid of tiles (the last row holds two), a button outside the grid, and a marked
    // group with two tiles on the far side.
    Component {
        id: gridComponent

        Item {
            property bool rtl: false

            LayoutMirroring.enabled: rtl
            LayoutMirroring.childrenInherit: true
            width: 1280
            height: 720

            Grid {
                x: 40
                y: 40
                columns: 3
                spacing: 16
                Repeater {
                    model: 5
                    FocusBtn {
                        objectName: "cell" + index
                        width: 150
                        height: 80
                    }
                }
            }

            FocusBtn {
                objectName: "below"
                x: 40
                y: 400
                width: 150
                height: 60
            }

            // A hidden and a disabled tile are never reached.
            FocusBtn { objectName: "hidden"; x: 40; y: 500; width: 150; height: 60; visible: false }
            FocusBtn { objectName: "disabled"; x: 40; y: 580; width: 150; height: 60; enabled: false }

            Column {
                objectName: "panel"
                FocusNavigation.group: true
                x: 900
                y: 40
                spacing: 16
                FocusBtn { objectName: "panel0"; width: 150; height: 80 }
                FocusBtn { objectName: "panel1"; width: 150; height: 80 }
            }
        }
    }

    function test_moves_data() {
        return [
            { tag: "LTR right", rtl: false, from: "cell0", key: Qt.Key_Right, to: "cell1" },
            { tag: "LTR left at the edge stays", rtl: false, from: "cell0", key: Qt.Key_Left, to: "cell0" },
            { tag: "LTR down", rtl: false, from: "cell1", key: Qt.Key_Down, to: "cell4" },
            { tag: "LTR down to a shorter row", rtl: false, from: "cell2", key: Qt.Key_Down, to: "cell4" },
            { tag: "LTR down out of the grid", rtl: false, from: "cell3", key: Qt.Key_Down, to: "below" },
            { tag: "LTR up from below", rtl: false, from: "below", key: Qt.Key_Up, to: "cell3" },
            { tag: "LTR up at the top stays", rtl: false, from: "cell1", key: Qt.Key_Up, to: "cell1" },
            { tag: "LTR right into the group", rtl: false, from: "cell2", key: Qt.Key_Right, to: "panel0" },
            { tag: "LTR group keeps the focus", rtl: false, from: "panel0", key: Qt.Key_Left, to: "panel0" },
            { tag: "LTR down inside the group", rtl: false, from: "panel0", key: Qt.Key_Down, to: "panel1" },
            { tag: "LTR bottom of the group stays", rtl: false, from: "panel1", key: Qt.Key_Down, to: "panel1" },
            { tag: "RTL left is the next cell", rtl: true, from: "cell0", key: Qt.Key_Left, to: "cell1" },
            { tag: "RTL right from the first cell reaches the group", rtl: true, from: "cell0", key: Qt.Key_Right, to: "panel0" },
            { tag: "RTL right goes back", rtl: true, from: "cell2", key: Qt.Key_Right, to: "cell1" },
            { tag: "RTL down", rtl: true, from: "cell1", key: Qt.Key_Down, to: "cell4" },
            { tag: "RTL down out of the grid", rtl: true, from: "cell0", key: Qt.Key_Down, to: "cell3" },
            { tag: "hidden and disabled tiles are skipped", rtl: true, from: "below", key: Qt.Key_Down, to: "below" },
        ]
    }

    function test_moves(data) {
        const screen = createTemporaryObject(gridComponent, testCase, { rtl: data.rtl })
        waitForRendering(screen, Limits.timeout())
        findChild(screen, data.from).forceActiveFocus()
        keyClick(data.key)
        verify(findChild(screen, data.to).activeFocus,
               "focus on " + testCase.Window.window.activeFocusItem.objectName)
    }

    // A clipped view scrolled so that one of its tiles lies above its visible part, level with a
    // tile outside it.
    Component {
        id: clippedComponent

        Item {
            width: 1280
            height: 720

            FocusBtn { objectName: "outside"; x: 40; y: 40; width: 150; height: 60 }

            Item {
                x: 300
                y: 200
                width: 200
                height: 200
                clip: true

                FocusBtn { objectName: "scrolledAway"; x: 0; y: -180; width: 150; height: 60 }
                FocusBtn { objectName: "inView"; x: 0; y: 20; width: 150; height: 60 }
            }
        }
    }

    function test_clippedAway_data() {
        return [
            { tag: "from outside, only what the view shows", from: "outside", key: Qt.Key_Right, to: "inView" },
            { tag: "inside, the hidden tile is next", from: "inView", key: Qt.Key_Up, to: "scrolledAway" },
        ]
    }

    function test_clippedAway(data) {
        const screen = createTemporaryObject(clippedComponent, testCase)
        waitForRendering(screen, Limits.timeout())
        findChild(screen, data.from).forceActiveFocus()
        keyClick(data.key)
        verify(findChild(screen, data.to).activeFocus,
               "focus on " + testCase.Window.window.activeFocusItem.objectName)
    }

    // A key an element consumes does not move the focus.
    Component {
        id: consumingComponent

        Row {
            spacing: 10
            FocusBtn {
                objectName: "first"
                width: 100
                height: 50
                Keys.onRightPressed: event => event.accepted = true
            }
            FocusBtn { objectName: "second"; width: 100; height: 50 }
        }
    }

    function test_consumedKeyDoesNotMove() {
        const row = createTemporaryObject(consumingComponent, testCase)
        findChild(row, "first").forceActiveFocus()
        keyClick(Qt.Key_Right)
        verify(findChild(row, "first").activeFocus)
    }

    // Fields above a side-by-side pair and a button, as in the playlist dialogs.
    Component {
        id: formComponent

        Column {
            property bool rtl: false

            LayoutMirroring.enabled: rtl
            LayoutMirroring.childrenInherit: true
            FocusNavigation.group: true
            width: 500
            spacing: 12

            TvTextField { objectName: "name"; width: 500; label: "Name"; text: "My Server" }
            Row {
                spacing: 12
                TvTextField { objectName: "user"; width: 244; label: "Username" }
                TvTextField { objectName: "pass"; width: 244; label: "Password"; obscure: true }
            }
            PrimaryActionBtn { objectName: "add"; width: 500; label: "Add" }
        }
    }

    function test_textFieldTraversal_data() {
        return [
            { tag: "down to the next field", from: "name", keys: [Qt.Key_Down], to: "user" },
            { tag: "down twice", from: "name", keys: [Qt.Key_Down, Qt.Key_Down], to: "pass" },
            { tag: "up", from: "pass", keys: [Qt.Key_Up], to: "user" },
            { tag: "up at the first stays", from: "name", keys: [Qt.Key_Up], to: "name" },
            { tag: "LTR right out of the field", from: "user", keys: [Qt.Key_Right], to: "pass" },
            { tag: "RTL left out of the field", rtl: true, from: "user", keys: [Qt.Key_Left], to: "pass" },
            { tag: "LTR left out of the field", from: "pass", keys: [Qt.Key_Left], to: "user" },
            { tag: "down to the button", from: "pass", keys: [Qt.Key_Down], to: "add" },
        ]
    }

    function test_textFieldTraversal(data) {
        const form = createTemporaryObject(formComponent, testCase, { rtl: !!data.rtl })
        const start = findChild(form, data.from)
        start.forceActiveFocus()
        for (const key of data.keys)
            keyClick(key)
        verify(findChild(form, data.to).activeFocus)
        // Passing over fields never starts editing.
        for (const name of ["name", "user", "pass"]) {
            compare(findChild(form, name).isEditing, false)
            compare(findChild(findChild(form, name), "tv_field").cursorVisible, false)
        }
    }

    function test_textFieldModes() {
        const form = createTemporaryObject(formComponent, testCase)
        const field = findChild(form, "user")
        const input = findChild(field, "tv_field")
        field.forceActiveFocus()
        verify(field.highlighted)
        compare(input.readOnly, true)

        // Typing in focus mode changes nothing.
        keyClick(Qt.Key_A)
        compare(field.text, "")

        keyClick(Qt.Key_Return)
        tryVerify(() => input.activeFocus, Limits.timeout())
        verify(field.isEditing)
        verify(field.highlighted)
        compare(input.readOnly, false)
        verify(input.cursorVisible)
        keyClick(Qt.Key_U)
        keyClick(Qt.Key_1)
        compare(field.text, "u1")
        // Arrows belong to the input while editing.
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Left)
        verify(input.activeFocus)

        // Back ends editing and keeps the focus on the field.
        keyClick(Qt.Key_Escape)
        verify(!field.isEditing)
        verify(field.activeFocus)
        verify(field.highlighted)
        compare(field.text, "u1")
        keyClick(Qt.Key_Down)
        verify(findChild(form, "pass").activeFocus)
    }

    function test_textFieldSubmitEndsEditing() {
        const form = createTemporaryObject(formComponent, testCase)
        const field = findChild(form, "name")
        field.forceActiveFocus()
        keyClick(Qt.Key_Select)
        tryVerify(() => field.isEditing && findChild(field, "tv_field").activeFocus, Limits.timeout())
        keyClick(Qt.Key_Return)
        verify(!field.isEditing)
        verify(field.activeFocus)
    }

    function test_textFieldClickStartsEditing() {
        const form = createTemporaryObject(formComponent, testCase)
        const field = findChild(form, "pass")
        mouseClick(field)
        tryVerify(() => findChild(field, "tv_field").activeFocus, Limits.timeout())
        verify(field.isEditing)
        keyClick(Qt.Key_Back)
        verify(!field.isEditing)
        verify(field.activeFocus)
    }

    function test_keyboardInset_data() {
        return [
            { tag: "keyboard closed", insets: [300, 0], editing: false },
            { tag: "keyboard resized", insets: [300, 250], editing: true },
        ]
    }

    function test_keyboardInset(data) {
        const form = createTemporaryObject(formComponent, testCase)
        const field = findChild(form, "name")
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => findChild(field, "tv_field").activeFocus, Limits.timeout())
        for (const inset of data.insets)
            field.keyboardInset = inset
        wait(0)
        tryCompare(field, "isEditing", data.editing, Limits.timeout())
        verify(field.activeFocus || findChild(field, "tv_field").activeFocus)
        if (!data.editing)
            verify(field.activeFocus)
    }

    function test_obscure() {
        const form = createTemporaryObject(formComponent, testCase)
        const field = findChild(form, "pass")
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => findChild(field, "tv_field").activeFocus, Limits.timeout())
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_Ampersand)
        compare(field.text, "pw&")
        compare(findChild(field, "tv_field").displayText, "\u2022\u2022\u2022")
    }
}
