import QtQuick
import Zavora

// A catalogue tile: picture, progress when started, name, category and the favourite heart.
FocusBtn {
    id: tile

    // Favourites and watch progress; absent, the tile shows neither.
    required property Library library
    property var entry
    // Reading the revision and the count makes the bar and the heart follow every change of the
    // history (a new position in a row it holds already) and of the favourites.
    // (Compared, not just read: the left side of a comma expression is compiled away.)
    readonly property real watched: library && entry && library.historyRevision >= 0
                                    ? library.progressOf(entry) : 0
    readonly property bool favorite: !!entry && !!library && library.favorites.count >= 0
                                     && library.isFavorite(entry.id)

    // Texts stay clear of the focus frame's border.
    readonly property real textInset: 7
    property int nameLines: 1
    // A badge before the category ("4K", "HD"); none when empty.
    property string quality

    signal opened(var entry)
    signal favoriteToggled(var entry)

    longPressEnabled: true
    onTap: opened(entry)
    onLongPress: favoriteToggled(entry)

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
            text: tile.entry && tile.entry.isSeries ? "\uD83D\uDCFA" : "\uD83C\uDFAC"
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 28
        }

        Image {
            id: image

            anchors.fill: parent
            source: tile.entry ? tile.entry.iconUrl : ""
            sourceSize.width: 300
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    Rectangle {
        id: progress

        objectName: "progressBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: name.top
        anchors.bottomMargin: 3
        visible: tile.watched > 0.01
        height: visible ? 3 : 0
        color: Qt.rgba(1, 1, 1, 0.2)

        Rectangle {
            width: parent.width * tile.watched
            height: parent.height
            color: "#E74C3C"
        }
    }

    Text {
        id: name

        objectName: "tileName"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: tile.textInset
        anchors.rightMargin: tile.textInset
        anchors.bottom: category.top
        text: tile.entry ? tile.entry.name : ""
        elide: Text.ElideRight
        wrapMode: tile.nameLines > 1 ? Text.Wrap : Text.NoWrap
        maximumLineCount: tile.nameLines
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
        // The reading side of the layout, whatever script the title starts with.
        horizontalAlignment: Text.AlignLeft
    }

    Row {
        id: category

        objectName: "tileCategory"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: tile.textInset
        anchors.rightMargin: tile.textInset
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 3
        height: 16
        spacing: 4

        Rectangle {
            objectName: "qualityBadge"
            visible: tile.quality !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? qualityText.implicitWidth + 8 : 0
            height: 14
            radius: 3
            color: AppTheme.darkTheme.accentGreen

            Text {
                id: qualityText

                anchors.centerIn: parent
                text: tile.quality
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: 9
                font.bold: true
            }
        }

        Text {
            width: Math.min(implicitWidth, category.width - (heart.visible ? 16 : 0) - (tile.quality !== "" ? 40 : 0))
            text: tile.entry ? tile.entry.categoryName : ""
            elide: Text.ElideRight
            color: "#999999"
            font.family: AppTheme.fontFamily
            font.pixelSize: 10
        }

        Text {
            id: heart

            objectName: "favoriteHeart"
            visible: tile.favorite
            text: "\u2665"
            color: "#E74C3C"
            font.pixelSize: 11
        }
    }
}
