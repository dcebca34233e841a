import QtQuick
import Zavora

// Offered during the first 90 seconds of a movie or episode; it takes the focus when shown.
Rectangle {
    id: button

    signal activated()

    width: row.implicitWidth + 32
    height: 48
    radius: 10
    readonly property bool showsFocus: activeFocus

    activeFocusOnTab: true
    color: activeFocus ? AppTheme.darkTheme.accentGreen : Qt.rgba(0, 0, 0, 0.75)
    border.color: activeFocus ? "white" : AppTheme.darkTheme.accentGreen
    border.width: 2
    scale: activeFocus ? 1.05 : 1.0

    Keys.onPressed: event => {
        if (!event.isAutoRepeat && RemoteKeys.isOk(event.key)) {
            event.accepted = true
            button.activated()
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        PlayerIcon {
            name: "fastForward"
            color: "white"
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            text: "تخطي المقدمة"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.activated()
    }
}
