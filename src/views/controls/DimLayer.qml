import QtQuick

// What a modal dialog lays over the screen beneath it: every dialog dims the same, dark.
Rectangle {
    objectName: "dimLayer"
    color: Qt.rgba(0, 0, 0, 0.6)
}
