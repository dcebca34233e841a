import QtQuick
import Zavora

// A grid of tiles over a stable list model. A new key (type and category) starts it again at
// the top; notifications of the same list keep its delegates, focus and position.
GridView {
    id: grid

    required property Library library

    signal entryOpened(var entry)
    signal favoriteToggled(var entry)
    property int columns: 6
    property real spacing: 6
    // Tile width over tile height.
    property real aspect: 0.55
    property string gridKey

    objectName: "contentGrid"
    clip: true
    reuseItems: true
    // Focus moves by the screen's rules, not by the view's current index.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    cellWidth: Math.floor(width / columns)
    cellHeight: Math.round((cellWidth - spacing) / aspect + spacing)
    cacheBuffer: cellHeight * 2

    onGridKeyChanged: positionViewAtBeginning()

    delegate: Item {
        required property var record
        required property int index

        width: grid.cellWidth
        height: grid.cellHeight

        GridTile {
            objectName: "tile_" + index
            anchors.fill: parent
            anchors.rightMargin: grid.spacing
            anchors.bottomMargin: grid.spacing
            library: grid.library
            entry: parent.record
            onOpened: entry => grid.entryOpened(entry)
            onFavoriteToggled: entry => grid.favoriteToggled(entry)
        }
    }
}
