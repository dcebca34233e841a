import QtQuick
import Zavora

// A vertical list of stream rows over a stable list model; a new key starts it at the top.
ListView {
    id: list

    required property Library library
    // Gives each row its quality label; absent, rows show none.
    property Discovery discovery: null
    property var currentStream
    // Live lists: each row shows what is on now.
    property Guide guide: null
    // Live lists: each row shows its channel number (else its place in the list).
    property ChannelNumbers numbers: null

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
    // A list that changes size under the focus (the portrait preview opening above it) keeps the
    // focused row in view, in the same pass: a focus the user cannot see is not a focus.
    onHeightChanged: keepFocusInView()

    function keepFocusInView(): void {
        const win = Window.window
        for (let p = win ? win.activeFocusItem : null; p; p = p.parent) {
            if (p.parent === contentItem) {
                if (p.index !== undefined && p.index >= 0)
                    positionViewAtIndex(p.index, ListView.Contain)
                return
            }
        }
    }

    // The focused row left the list (its rows were replaced): the focus goes to the row of the
    // same entry when it is still listed, else to the first row, once the view has laid out.
    // `parked` is the item that held the focus; nothing moves once the focus went elsewhere.
    function refocus(id: string, parked: Item): void {
        Qt.callLater(() => {
            if (!parked || !parked.activeFocus || count === 0 || !model)
                return
            const at = Math.max(0, model.indexOfId ? model.indexOfId(id) : 0)
            positionViewAtIndex(at, ListView.Contain)
            const row = itemAtIndex(at)
            if (row)
                row.nameButton.forceActiveFocus()
        })
    }

    // Puts the focus on the row of `id`; false when the list does not hold it.
    function focusEntry(id: string): bool {
        const at = model && model.indexOfId ? model.indexOfId(id) : -1
        if (at < 0)
            return false
        positionViewAtIndex(at, ListView.Contain)
        const row = itemAtIndex(at)
        if (!row)
            return false
        row.nameButton.forceActiveFocus()
        return true
    }

    delegate: StreamRow {
        required property var record
        required property int index
        required property var nowNext

        objectName: "row_" + index
        width: list.width
        // The row that takes the focus is shown at once, before the key that moved it is done
        // (the slower scroll of focused controls would leave it out of view meanwhile).
        onHoldsFocusChanged: {
            if (holdsFocus && index >= 0)
                list.positionViewAtIndex(index, ListView.Contain)
        }
        onIndexChanged: {
            if (index < 0 && nameButton.activeFocus && entry)
                list.refocus(entry.id, nameButton)
        }
        library: list.library
        currentStream: list.currentStream
        nowInfo: list.guide && nowNext ? nowNext : ({})
        quality: list.discovery && record ? list.discovery.qualityOf(record.name) : ""
        entry: record
        onSelected: entry => list.rowSelected(entry)
        onFavoriteToggled: entry => list.favoriteToggled(entry)
        readonly property int channelNumber: list.numbers && record && list.numbers.revision >= 0
                                             ? list.numbers.numberOf(record.id) : 0
        number: channelNumber > 0 ? channelNumber : index + 1
    }
}
