pragma Singleton
import QtQuick

// The remote's key sets, defined once for every control and screen.
// Numpad Enter arrives as Qt.Key_Enter; a game-pad's A button is delivered as Select by the
// platform layer, so it needs no entry of its own here.
QtObject {
    readonly property var okKeys: [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Select]
    readonly property var backKeys: [Qt.Key_Escape, Qt.Key_Back]

    function isOk(key: int): bool {
        return okKeys.indexOf(key) >= 0
    }

    function isBack(key: int): bool {
        return backKeys.indexOf(key) >= 0
    }

    // Back to the channel played before ("L"; remotes without a Last key map one onto it).
    function isLastChannel(key: int): bool {
        return key === Qt.Key_L
    }

    // Arrow keys, for handlers that consume them before the directional traversal does.
    function isArrow(key: int): bool {
        return key === Qt.Key_Left || key === Qt.Key_Right || key === Qt.Key_Up || key === Qt.Key_Down
    }
}
