import QtQuick
import Zavora

// A short notice centred near the top of the player.
Rectangle {
    property alias text: label.text
    property color textColor: "white"

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.top: parent.top
    anchors.topMargin: 30
    width: label.implicitWidth + 40
    height: label.implicitHeight + 18
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.7)

    Text {
        id: label
        anchors.centerIn: parent
        color: parent.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: 18
        font.bold: true
    }
}
