import QtQuick
import QtQuick.Controls
import Zavora

// Stand-in page of a movie or a series: its picture, title and a play action.
Page {
    id: page

    property var entry
    property bool isArabic: true

    signal playRequested(var entry)

    objectName: "titlePage"
    focus: true
    background: ScreenBackground {
        dim: 0.5
    }

    Component.onCompleted: Qt.callLater(() => playButton.forceActiveFocus())

    Row {
        anchors.centerIn: parent
        spacing: 28

        Rectangle {
            width: 200
            height: 300
            radius: 10
            color: "#1B2A1B"
            clip: true

            Image {
                anchors.fill: parent
                source: page.entry ? page.entry.iconUrl : ""
                sourceSize.width: 400
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 18
            width: 420

            Text {
                objectName: "titleText"
                width: parent.width
                text: page.entry ? page.entry.name : ""
                wrapMode: Text.Wrap
                color: AppTheme.darkTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                width: parent.width
                text: page.entry ? page.entry.categoryName : ""
                color: "#AAAAAA"
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }

            FocusBtn {
                id: playButton

                objectName: "playButton"
                // The reading side: right in Arabic.
                anchors.left: parent.left
                width: 160
                height: 44
                onTap: page.playRequested(page.entry)

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: AppTheme.darkTheme.accentGreen
                }
                Text {
                    anchors.centerIn: parent
                    text: (page.isArabic ? "تشغيل" : "Play") + "  \u25B6"
                    color: "black"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
            }
        }
    }
}
