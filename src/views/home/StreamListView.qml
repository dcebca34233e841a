import QtQuick
import Zavora

// A vertical list of stream rows over a stable list model; a new key starts it at the top.
ListView {
    id: list

    required property Library library
    // Gives each row its quality label; absent, rows show none.
    property Discovery discovery: null
    property var currentStream

    signal rowSelected(var entry)
    signal favoriteToggled(var entry)
    property string listKey

    objectName: "streamList"
    clip: true
    reuseItems: true
    // Focus moves by the screen's rules, not by the view's current index.
    keyNavigationEnabled: false
    cacheBuffer: 520
    spacing: 2
    boundsBehavior: Flickable.StopAtBounds

    onListKeyChanged: positionViewAtBeginning()

    delegate: StreamRow {
        required property var record
        required property int index

        objectName: "row_" + index
        width: list.width
        library: list.library
        currentStream: list.currentStream
        quality: list.discovery && record ? list.discovery.qualityOf(record.name) : ""
        entry: record
        onSelected: entry => list.rowSelected(entry)
        onFavoriteToggled: entry => list.favoriteToggled(entry)
        number: index + 1
    }
}
