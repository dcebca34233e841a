import QtQuick
import Qt5Compat.GraphicalEffects
import Zavora

// The rounded label button the dialog buttons share; each names its colours.
OkButton {
    id: button

    property string label
    property string icon
    property color fill: Qt.rgba(1, 1, 1, 0.12)
    property color textColor: Qt.rgba(1, 1, 1, 0.7)
    property color glowColor: AppTheme.darkTheme.accentGreen
    property real glowOpacity: 0.5
    property bool boldLabel: false
    property real radius: 10
    property real fontSize: 14

    implicitWidth: Math.max(88, row.implicitWidth + 32)
    implicitHeight: 44

    RectangularGlow {
        anchors.fill: body
        glowRadius: 8
        spread: 0.15
        cornerRadius: button.radius + glowRadius
        color: Qt.rgba(button.glowColor.r, button.glowColor.g, button.glowColor.b,
                       button.glowOpacity)
        opacity: button.isFocused ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Rectangle {
        id: body

        objectName: "buttonBody"
        anchors.fill: parent
        radius: button.radius
        color: button.fill
        border.width: button.isFocused ? 2 : 0
        border.color: "white"
        Behavior on border.width { NumberAnimation { duration: 120 } }

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon !== ""
                name: button.icon
                color: button.textColor
                size: button.fontSize + 4
            }

            Text {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.textColor
                font.family: AppTheme.fontFamily
                font.pixelSize: button.fontSize
                font.bold: button.boldLabel
            }
        }
    }
}
