import QtQuick
import Zavora

// Favourites or history of the current type: rows for live channels and the list layout, a
// five-column grid otherwise; an icon and a line when there is nothing.
Item {
    id: view

    required property var home
    property var model
    property string emptyText
    property string emptyGlyph
    readonly property bool asRows: home.currentType === "live"
                                   || (home.provider && home.provider.settings
                                       && home.provider.settings.layoutMode === "list")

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
            home: view.home
            model: view.model
        }
    }

    Component {
        id: tiles

        ContentGrid {
            home: view.home
            model: view.model
            columns: 5
            spacing: 8
            aspect: 0.65
        }
    }
}
