import QtQuick
import Zavora

// What a channel shows now and next: the title, its times and how far it has gone, then the
// title that follows. Shown only when the guide knows the channel.
Column {
    id: box

    property Guide guide: null
    property var entry
    property bool isArabic: true
    property int titleSize: 13
    // Read by the guide's thread; the box follows each read.
    readonly property var info: guide && entry && entry.id && guide.nowRevision >= 0 ? guide.nowNext(entry.id) : ({})
    readonly property bool hasNow: info.title !== undefined

    visible: hasNow
    spacing: 4

    Text {
        objectName: "nowTitle"
        width: parent.width
        text: box.hasNow ? (box.isArabic ? "الآن: " : "Now: ") + box.info.title : ""
        color: "white"
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        font.family: AppTheme.fontFamily
        font.pixelSize: box.titleSize
        font.bold: true
    }

    Row {
        width: parent.width
        spacing: 8

        Text {
            id: times
            text: box.hasNow ? box.info.startText + " – " + box.info.stopText : ""
            color: "#9AA0A6"
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }

        Rectangle {
            anchors.verticalCenter: times.verticalCenter
            width: parent.width - times.width - parent.spacing
            height: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.15)

            Rectangle {
                objectName: "nowProgress"
                width: parent.width * (box.hasNow ? box.info.progress : 0)
                height: parent.height
                radius: 1.5
                color: AppTheme.darkTheme.accentGreen
                x: box.LayoutMirroring.enabled ? parent.width - width : 0
            }
        }
    }

    Text {
        objectName: "nextTitle"
        width: parent.width
        visible: box.hasNow && box.info.nextTitle !== undefined
        text: visible ? (box.isArabic ? "التالي: " : "Next: ") + box.info.nextStartText + "  " + box.info.nextTitle : ""
        color: Qt.rgba(1, 1, 1, 0.7)
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        font.family: AppTheme.fontFamily
        font.pixelSize: 11
    }
}
