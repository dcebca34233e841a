import QtQuick
import Zavora

// The playlist grid (`_buildLeftPanel`): the stored playlists in order, then the add card.
// The item itself is the marker the screen uses to tell whether the focus is in the grid.
Item {
    id: panel

    property AppProvider provider
    // The first cell of the grid, which takes the screen's initial focus.
    readonly property Item firstCard: repeater.count > 0 ? repeater.itemAt(0) : addCard
    readonly property int columns: width > 600 ? 3 : 2
    readonly property real cellWidth: (width - (columns - 1) * 16) / columns

    signal cardChosen(var profile, Item card)
    signal addChosen(Item card)

    objectName: "leftPanelMarker"
    implicitHeight: grid.height

    // The card showing the playlist with this id, if any.
    function cardOf(id: string): Item {
        for (let i = 0; i < repeater.count; ++i) {
            const card = repeater.itemAt(i)
            if (card && card.profile && card.profile.id === id)
                return card
        }
        return null
    }

    function isActive(profile): bool {
        if (!profile)
            return false
        const active = provider ? provider.activeServer : null
        return profile.isActive || (!!active && active.id === profile.id)
    }

    Grid {
        id: grid

        objectName: "playlistGrid"
        width: parent.width
        columns: panel.columns
        spacing: 16

        Repeater {
            id: repeater

            model: panel.provider ? panel.provider.servers : null

            PlaylistCard {
                required property var record

                width: panel.cellWidth
                height: panel.cellWidth / 2.2
                profile: record
                active: panel.isActive(record)
                onTap: panel.cardChosen(record, this)
            }
        }

        AddPlaylistCard {
            id: addCard

            width: panel.cellWidth
            height: panel.cellWidth / 2.2
            onTap: panel.addChosen(this)
        }
    }
}
