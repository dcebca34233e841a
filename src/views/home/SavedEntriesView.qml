import QtQuick
import Zavora

// Favourites or history of the current type: rows for live channels and the list layout, a
// five-column grid otherwise; an icon and a line when there is nothing.
Item {
    id: view

    required property Library library
    property Discovery discovery: null
    property var currentStream
    // Live channels and the list layout show rows; everything else a grid.
    required property bool asRows
    property var model
    property string emptyText
    property string emptyGlyph
    property int gridColumns: 5

    signal entryOpened(var entry)
    signal rowSelected(var entry)
    signal favoriteToggled(var entry)

    Column {
        anchors.centerIn: parent
        visible: !view.model || view.model.count === 0
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.emptyGlyph
            color: Qt.rgba(1, 1, 1, 0.3)
            font.pixelSize: 64
        }

        Text {
            objectName: "emptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.emptyText
            color: Qt.rgba(1, 1, 1, 0.6)
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
        }
    }

    Loader {
        anchors.fill: parent
        active: !!view.model && view.model.count > 0
        sourceComponent: view.asRows ? rows : tiles
    }

    Component {
        id: rows

        StreamListView {
            library: view.library
            discovery: view.discovery
            currentStream: view.currentStream
            model: view.model
            onRowSelected: entry => view.rowSelected(entry)
            onFavoriteToggled: entry => view.favoriteToggled(entry)
        }
    }

    Component {
        id: tiles

        ContentGrid {
            library: view.library
            model: view.model
            onEntryOpened: entry => view.entryOpened(entry)
            onFavoriteToggled: entry => view.favoriteToggled(entry)
            columns: view.gridColumns
            spacing: 8
            aspect: 0.65
        }
    }
}
