import QtQuick
import Zavora

// Shared base of the buttons that fire on the key-down of an OK key (not on auto-repeat), on a
// click or on a tap. Callers draw it through `isFocused`.
Item {
    id: button

    property bool autofocus: false
    readonly property bool isFocused: activeFocus
    // Whether the focus is drawn now (every caller draws it from `isFocused`).
    readonly property bool showsFocus: isFocused

    signal tap()

    activeFocusOnTab: true
    focus: autofocus

    Keys.onPressed: event => {
        if (RemoteKeys.isOk(event.key) && !event.isAutoRepeat) {
            event.accepted = true
            tap()
        }
    }

    TapHandler {
        onTapped: button.tap()
    }
}
