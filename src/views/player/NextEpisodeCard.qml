import QtQuick
import Zavora

// The next-episode countdown; "إلغاء" answers to a tap only.
Rectangle {
    id: card

    property int seconds: 10
    signal cancelled()

    height: 84
    radius: 14
    color: Qt.rgba(0.05, 0.1, 0.05, 0.92)
    border.color: AppTheme.darkTheme.accentGreen
    border.width: 1.5

    PlayerIcon {
        id: icon
        name: "skipNext"
        color: AppTheme.darkTheme.accentGreen
        width: 36
        height: 36
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
    }

    Column {
        anchors.left: icon.right
        anchors.leftMargin: 16
        anchors.right: cancel.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            text: "الحلقة التالية"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Text {
            objectName: "countdownText"
            text: "تشغيل خلال " + card.seconds + " ثانية..."
            color: Qt.rgba(1, 1, 1, 0.8)
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
        }
    }

    Rectangle {
        id: cancel
        objectName: "cancelNextEpisode"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: cancelText.implicitWidth + 32
        height: 40
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.12)

        Text {
            id: cancelText
            anchors.centerIn: parent
            text: "إلغاء"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
        }

        MouseArea {
            anchors.fill: parent
            onClicked: card.cancelled()
        }
    }
}
