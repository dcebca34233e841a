import QtQuick
import Zavora

// A value with a copy icon; the icon answers the pointer only.
Row {
    id: row

    property string value
    property real fontSize: 14
    property bool bold: false
    property bool monospace: false

    signal copied(string value)

    spacing: 8

    Text {
        objectName: "copyValueText"
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        color: AppTheme.darkTheme.accentGreen
        font.family: row.monospace ? "monospace" : AppTheme.fontFamily
        font.pixelSize: row.fontSize
        font.bold: row.bold
    }

    Icon {
        objectName: "copyIcon"
        anchors.verticalCenter: parent.verticalCenter
        name: "copy"
        size: 16
        color: Qt.rgba(1, 1, 1, 0.6)

        TapHandler {
            onTapped: {
                Platform.copyText(row.value)
                row.copied(row.value)
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
