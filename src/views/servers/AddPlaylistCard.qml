import QtQuick
import Zavora

// The last cell of the grid: opens the add-playlist dialog.
OkButton {
    id: card

    objectName: "addPlaylistCard"

    Keys.onSpacePressed: event => {
        event.accepted = true
        tap()
    }
    onActiveFocusChanged: {
        if (activeFocus)
            Qt.callLater(() => { if (card.activeFocus) FocusNavigator.bringIntoView(card) })
    }

    readonly property color tint: isFocused ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.54)

    Rectangle {
        objectName: "addCardBody"
        anchors.fill: parent
        radius: 12
        color: card.isFocused ? Qt.rgba(0.18, 0.8, 0.443, 0.05) : "transparent"
        border.width: card.isFocused ? 3 : 1.5
        border.color: card.isFocused ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.24)
    }

    DashedBorder {
        objectName: "dashedOutline"
        anchors.fill: parent
        visible: !card.isFocused
        color: Qt.rgba(1, 1, 1, 0.24)
    }

    Column {
        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "add-circle"
            size: 28
            color: card.tint
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "إضافة قائمة تشغيل"
            color: card.tint
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            font.bold: card.isFocused
        }
    }
}
