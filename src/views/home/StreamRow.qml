import QtQuick
import Zavora

// One row of a stream list: number, thumbnail, name (the focus button), quality and heart.
Item {
    id: row

    // Favourites; absent, no heart is filled.
    required property Library library
    // The entry playing now, to mark its row.
    property var currentStream
    // What is on now, for live rows (the list model's "nowNext"); empty, the row shows the name
    // alone.
    property var nowInfo: ({})
    property var entry
    readonly property bool hasNow: !!nowInfo && nowInfo.title !== undefined
    property int number: 1
    // "8K", "4K", "FHD", "HD", "SD" or "".
    property string quality
    readonly property bool current: !!currentStream && !!entry && currentStream.id === entry.id
    // Reading the count makes the heart follow every change of the favourites.
    readonly property bool favorite: !!entry && !!library && library.favorites.count >= 0
                                     && library.isFavorite(entry.id)

    signal selected(var entry)
    signal favoriteToggled(var entry)
    readonly property alias nameButton: nameButton
    readonly property bool holdsFocus: nameButton.activeFocus || heartButton.activeFocus

    height: 52

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: row.current ? Qt.rgba(0.18, 0.8, 0.443, 0.14) : "transparent"
    }

    Text {
        id: numberText

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        text: row.number
        horizontalAlignment: Text.AlignHCenter
        color: row.current ? AppTheme.darkTheme.accentGreen : "#888888"
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
    }

    Rectangle {
        id: thumb

        anchors.left: numberText.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 6
        color: "#1B2A1B"
        clip: true

        Text {
            anchors.centerIn: parent
            visible: image.status !== Image.Ready
            text: "\uD83D\uDCFA"
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 18
        }

        Image {
            id: image

            anchors.fill: parent
            source: row.entry ? row.entry.iconUrl : ""
            sourceSize.width: 80
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    FocusBtn {
        id: nameButton

        objectName: "rowName"
        anchors.left: thumb.right
        anchors.leftMargin: 10
        anchors.right: qualityBadge.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 40
        longPressEnabled: true
        onTap: row.selected(row.entry)
        onLongPress: row.favoriteToggled(row.entry)

        Text {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            height: row.hasNow ? 22 : parent.height
            verticalAlignment: row.hasNow ? Text.AlignBottom : Text.AlignVCenter
            text: row.entry ? row.entry.name : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.current ? AppTheme.darkTheme.accentGreen : AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            horizontalAlignment: Text.AlignLeft
        }

        // Now on: start time and title, and how far it has gone.
        Text {
            objectName: "rowNow"
            visible: row.hasNow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.bottomMargin: 5
            text: row.hasNow ? row.nowInfo.startText + "  " + row.nowInfo.title : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#9AA0A6"
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
            horizontalAlignment: Text.AlignLeft
        }

        Rectangle {
            visible: row.hasNow
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            width: Math.min(parent.width - 16, 220)
            height: 2
            radius: 1
            color: Qt.rgba(1, 1, 1, 0.12)

            Rectangle {
                width: parent.width * (row.hasNow ? row.nowInfo.progress : 0)
                height: parent.height
                radius: 1
                color: AppTheme.darkTheme.accentGreen
                // Mirrored layouts fill from the right, as they read.
                x: row.LayoutMirroring.enabled ? parent.width - width : 0
            }
        }
    }

    Rectangle {
        id: qualityBadge

        anchors.right: heartButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.quality !== ""
        width: visible ? qualityText.implicitWidth + 10 : 0
        height: 18
        radius: 4
        color: AppTheme.darkTheme.accentGreen

        Text {
            id: qualityText

            anchors.centerIn: parent
            text: row.quality
            color: "black"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }

    FocusBtn {
        id: heartButton

        objectName: "heartButton"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        onTap: row.favoriteToggled(row.entry)

        Text {
            anchors.centerIn: parent
            text: row.favorite ? "\u2665" : "\u2661"
            color: row.favorite ? "#E74C3C" : "#AAAAAA"
            font.pixelSize: 18
        }
    }
}
