import QtQuick
import QtTest
import Zavora
import ZavoraTest

// The search box on the keyboard: passing over it, typing, and leaving it.
Item {
    id: scene

    width: 400
    height: 300

    property var changes: []

    // Stands in for the home screen's handler: Up/Down out of an editor move the focus on.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up)
            return
        const focused = scene.Window.activeFocusItem
        if (focused === field.editor) {
            (event.key === Qt.Key_Down ? below : above).forceActiveFocus()
            event.accepted = true
        }
    }

    Column {
        Rectangle {
            id: above

            width: 100
            height: 30
            activeFocusOnTab: true
            KeyNavigation.down: field
        }

        TvSearchField {
            id: field

            hint: "Search..."
            KeyNavigation.up: above
            KeyNavigation.down: below
            onChanged: text => scene.changes.push(text)
        }

        Rectangle {
            id: below

            width: 100
            height: 30
            activeFocusOnTab: true
            KeyNavigation.up: field
        }
    }

    TestCase {
        name: "TvSearchField"
        when: windowShown

        function init() {
            field.editor.text = ""
            scene.changes = []
            field.editing = false
            above.forceActiveFocus()
        }

        function test_arrowsPassOverIdleBox() {
            keyClick(Qt.Key_Down)
            verify(field.activeFocus)
            verify(!field.editing)
            keyClick(Qt.Key_A)
            compare(field.text, "")
            keyClick(Qt.Key_Down)
            verify(below.activeFocus)
            keyClick(Qt.Key_Up)
            verify(field.activeFocus)
            keyClick(Qt.Key_Up)
            verify(above.activeFocus)
            compare(scene.changes, [])
        }

        function test_stopTyping_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "remote Back", key: Qt.Key_Back },
                { tag: "Arrow Down", key: Qt.Key_Down },
                { tag: "Arrow Up", key: Qt.Key_Up },
            ]
        }

        function test_stopTyping(data) {
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            verify(field.editing)
            verify(field.editor.activeFocus)
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_P)
            compare(scene.changes, ["s", "sp"])
            keyClick(data.key)
            tryVerify(() => field.activeFocus, Limits.timeout())
            verify(!field.editing)
            verify(!field.editor.activeFocus)
            compare(field.text, "sp")
            // Idle again: the next key passes over the box, it does not type.
            keyClick(Qt.Key_X)
            compare(field.text, "sp")
            keyClick(Qt.Key_Down)
            verify(below.activeFocus)
        }

        function test_clickStartsTyping() {
            mouseClick(field)
            verify(field.editing)
            verify(field.editor.activeFocus)
            keyClick(Qt.Key_Q)
            compare(field.text, "q")
        }

        function test_okKeysStartTyping_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "numpad Enter", key: Qt.Key_Enter },
                { tag: "Select", key: Qt.Key_Select },
            ]
        }

        function test_okKeysStartTyping(data) {
            field.forceActiveFocus()
            keyClick(data.key)
            verify(field.editing)
            verify(field.editor.activeFocus)
        }
    }
}
