import QtQuick
import Zavora

// A vertical list of stream rows over a stable list model; a new key starts it at the top.
ListView {
    id: list

    required property var home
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
        home: list.home
        entry: record
        number: index + 1
    }
}
