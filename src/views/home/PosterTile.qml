import QtQuick
import Zavora

// A poster: the picture (or the first two letters of the name), an optional progress bar, and
// the name on one line.
FocusBtn {
    id: tile

    required property var record
    readonly property var entry: record
    property bool showProgress: false
    // Watched share, 0..1.
    property real progress: 0

    Rectangle {
        id: picture

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: progress.top
        radius: 8
        color: "#1B2A1B"
        clip: true

        Text {
            anchors.centerIn: parent
            visible: image.status !== Image.Ready
            text: tile.entry.name.substring(0, 2)
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: AppTheme.fontFamily
            font.pixelSize: 30
            font.weight: Font.Bold
        }

        Image {
            id: image

            anchors.fill: parent
            source: tile.entry.iconUrl
            sourceSize.width: 260
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            visible: status === Image.Ready
        }
    }

    Rectangle {
        id: progress

        objectName: "progressBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: name.top
        anchors.bottomMargin: 4
        visible: tile.showProgress
        height: visible ? 3 : 0
        color: Qt.rgba(1, 1, 1, 0.2)

        Rectangle {
            width: parent.width * tile.progress
            height: parent.height
            color: "#E74C3C"
        }
    }

    Text {
        id: name

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 20
        text: tile.entry.name
        elide: Text.ElideRight
        maximumLineCount: 1
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
    }
}
