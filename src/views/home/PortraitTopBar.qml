import QtQuick
import Zavora

// The slim bar of the portrait layout: badge and title, the guide (live tab), playlists and
// statistics buttons.
Item {
    id: bar

    required property bool isArabic
    // The live tab also offers its programme guide.
    property bool guideShown: false

    signal playlistsRequested()
    signal statsRequested()
    signal guideRequested()

    implicitHeight: 52

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: badge.implicitWidth + 14
            height: 24
            radius: 6
            color: AppTheme.darkTheme.accentGreen

            Text {
                id: badge

                anchors.centerIn: parent
                text: "Kelvo"
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Black
            }
        }
        Text {
            objectName: "portraitTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: "Zavora IPTV"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        BarButton {
            objectName: "portraitGuide"
            visible: bar.guideShown
            glyph: "\uD83D\uDCC5"
            onTap: bar.guideRequested()
        }
        BarButton {
            objectName: "portraitPlaylists"
            glyph: "\u2630"
            onTap: bar.playlistsRequested()
        }
        BarButton {
            objectName: "portraitStats"
            glyph: "\uD83D\uDCCA"
            onTap: bar.statsRequested()
        }
    }

    component BarButton: FocusBtn {
        id: barButton

        property string glyph

        width: 40
        height: 40

        Text {
            anchors.centerIn: parent
            text: barButton.glyph
            color: "white"
            font.pixelSize: 20
        }
    }
}
