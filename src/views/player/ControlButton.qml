import QtQuick
import Zavora

// One button of the player's controls: icon above label. The focus shown is the screen's
// focusedButton index, not the item focus: the screen's key handler moves it.
Rectangle {
    id: button

    property string icon: ""
    property string label: ""
    property bool isPrimary: false
    property bool focused: false
    readonly property bool showsFocus: focused

    signal clicked()

    readonly property color focusBlue: AppTheme.darkTheme.focusBlue
    readonly property color contentColor: focused ? focusBlue : "white"

    width: 84
    height: 68
    radius: 12
    color: focused ? Qt.rgba(focusBlue.r, focusBlue.g, focusBlue.b, 0.25)
                   : isPrimary ? Qt.rgba(0.18, 0.8, 0.44, 0.25) : Qt.rgba(1, 1, 1, 0.08)
    border.width: focused ? 2 : 0
    border.color: focusBlue
    scale: focused ? 1.06 : 1.0

    Column {
        anchors.centerIn: parent
        spacing: 4

        PlayerIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: button.icon
            color: button.contentColor
            width: 28
            height: 28
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            // Left-to-right mark: "-30" and "+30" keep their sign in front in any layout.
            text: "\u200E" + button.label
            color: button.contentColor
            font.family: AppTheme.fontFamily
            font.pixelSize: 13
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
