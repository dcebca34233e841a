import QtQuick
import Qt5Compat.GraphicalEffects
import Zavora

// A focusable tile of the home screen around the caller's visual. Fires on the release of a press
// it saw itself: the key-up of the press that brought the focus here, or of an OK that something
// else took (a typed channel number), is not a press of this tile. Holding OK long-presses once,
// on the fourth auto-repeat. Only Enter and Select count (not numpad Enter).
Item {
    id: btn

    // The visual, drawn inside the highlight frame.
    default property alias content: frame.data
    // Whether `longPress` has a receiver: without one, holding OK taps once on release.
    property bool longPressEnabled: false
    property real radius: 8

    readonly property bool isFocused: activeFocus
    // Key state of the current press.
    property int repeatCount: 0
    property bool longPressFired: false
    // Whether this tile saw the press the next release ends.
    property bool pressSeen: false

    // A narrow window is used by touch and draws no highlight, until keys (a remote) drive it.
    readonly property bool highlightShown: isFocused && (Window.width > 900 || FocusNavigator.keyboardActive)
    readonly property bool showsFocus: highlightShown

    signal tap()
    signal longPress()
    signal focused()

    activeFocusOnTab: true

    function isTriggerKey(key: int): bool {
        return key === Qt.Key_Return || key === Qt.Key_Select
    }

    onActiveFocusChanged: {
        if (!activeFocus)
            return
        focused()
        pressSeen = false
        Qt.callLater(() => { if (btn && btn.activeFocus) FocusNavigator.bringIntoView(btn) })
    }

    Keys.onPressed: event => {
        if (!isTriggerKey(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat) {
            pressSeen = true
            repeatCount = 0
            longPressFired = false
            return
        }
        repeatCount += 1
        if (repeatCount === 4 && !longPressFired && longPressEnabled) {
            longPressFired = true
            longPress()
        }
    }

    Keys.onReleased: event => {
        if (!isTriggerKey(event.key))
            return
        event.accepted = true
        // The platform pairs every auto-repeat press with a release; only the last one counts.
        if (event.isAutoRepeat)
            return
        if (!pressSeen)
            return
        pressSeen = false
        if (!longPressFired)
            tap()
        repeatCount = 0
    }

    RectangularGlow {
        anchors.fill: frame
        visible: btn.highlightShown
        glowRadius: 10
        spread: 0.1
        cornerRadius: btn.radius + glowRadius
        color: Qt.rgba(0.259, 0.647, 0.961, 0.5)
    }

    Item {
        id: frame

        objectName: "focusFrame"
        anchors.fill: parent
    }

    Rectangle {
        objectName: "focusHighlight"
        anchors.fill: parent
        visible: btn.highlightShown
        radius: btn.radius
        color: Qt.rgba(0.259, 0.647, 0.961, 0.10)
        border.width: 3
        border.color: AppTheme.darkTheme.focusBlue
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: btn.tap()
        onLongPressed: {
            if (btn.longPressEnabled)
                btn.longPress()
        }
    }
}
