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
    // Portrait cards: names on two lines and the quality badge (read through `discovery`).
    property bool cards: false
    property Discovery discovery: null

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

    // The focused tile left the grid (its rows were replaced): the focus goes to the tile of the
    // same entry when it is still listed, else to the first tile, once the view has laid out.
    // `parked` is the item that held the focus; nothing moves once the focus went elsewhere.
    function refocus(id: string, parked: Item): void {
        Qt.callLater(() => {
            if (!parked || !parked.activeFocus || count === 0 || !model)
                return
            const at = Math.max(0, model.indexOfId ? model.indexOfId(id) : 0)
            positionViewAtIndex(at, GridView.Contain)
            const cell = itemAtIndex(at)
            if (cell)
                cell.tile.forceActiveFocus()
        })
    }

    delegate: Item {
        id: cell

        required property var record
        required property int index
        readonly property alias tile: tile

        width: grid.cellWidth
        height: grid.cellHeight
        onIndexChanged: {
            if (index < 0 && tile.activeFocus && tile.entry)
                grid.refocus(tile.entry.id, tile)
        }

        GridTile {
            id: tile
            objectName: "tile_" + index
            anchors.fill: parent
            anchors.rightMargin: grid.spacing
            anchors.bottomMargin: grid.spacing
            library: grid.library
            entry: parent.record
            nameLines: grid.cards ? 2 : 1
            quality: grid.cards && grid.discovery && parent.record ? grid.discovery.qualityOf(parent.record.name) : ""
            onOpened: entry => grid.entryOpened(entry)
            onFavoriteToggled: entry => grid.favoriteToggled(entry)
        }
    }
}
