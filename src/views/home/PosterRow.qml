import QtQuick
import Zavora

// A titled horizontal strip of posters, left out entirely while its list is empty. Its scroll
// position is kept in `scrollMemory` by title, so it survives the row being rebuilt.
Column {
    id: row

    // Watch progress of the continue-watching posters; absent, they show none.
    property Library library: null
    // Scroll positions by row title, shared by the rows of one screen.
    property var scrollMemory: ({})
    property string title
    property var model
    property int stripHeight: 200
    // The continue-watching row: progress bars, and a tap plays or opens without TMDB lookup.
    property bool continueWatching: false
    readonly property alias strip: strip

    signal tapped(var entry)
    signal favoriteToggled(var entry)

    visible: !!model && model.count > 0
    height: visible ? implicitHeight : 0
    spacing: 6

    function scrollBy(dx: real): void {
        const min = strip.originX
        const max = strip.originX + Math.max(0, strip.contentWidth - strip.width)
        scroller.to = Math.max(min, Math.min(max, strip.contentX + dx))
        scroller.restart()
    }

    Text {
        text: row.title
        width: parent.width
        // The reading side: right in Arabic, left otherwise.
        horizontalAlignment: Text.AlignLeft
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    Item {
        width: parent.width
        height: row.stripHeight

        ListView {
            id: strip

            objectName: "strip"
            anchors.fill: parent
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            reuseItems: true
            // Focus moves by the screen's rules, not by the view's current index.
            keyNavigationEnabled: false
            cacheBuffer: 280
            boundsBehavior: Flickable.StopAtBounds
            model: row.model

            Component.onCompleted: {
                const saved = row.scrollMemory[row.title]
                if (saved !== undefined)
                    contentX = saved
            }
            onContentXChanged: row.scrollMemory[row.title] = contentX

            delegate: PosterTile {
                required property int index

                width: 130
                height: row.stripHeight
                showProgress: row.continueWatching
                progress: row.continueWatching && row.library ? row.library.progressOf(entry) : 0
                onTap: row.tapped(entry)
                longPressEnabled: !row.continueWatching
                onLongPress: row.favoriteToggled(entry)
                onFocused: strip.positionViewAtIndex(index, ListView.Contain)
            }
        }

        ArrowArea {
            objectName: "scrollLeft"
            anchors.left: parent.left
            glyph: "\u2039"
            onClicked: row.scrollBy(-300)
        }

        ArrowArea {
            objectName: "scrollRight"
            anchors.right: parent.right
            glyph: "\u203A"
            onClicked: row.scrollBy(300)
        }
    }

    NumberAnimation {
        id: scroller

        target: strip
        property: "contentX"
        duration: 300
        easing.type: Easing.OutCubic
    }

    // Arrows point at screen sides, so they keep their direction in right-to-left layouts.
    component ArrowArea: MouseArea {
        property string glyph

        LayoutMirroring.enabled: false
        width: 30
        height: parent.height
        cursorShape: Qt.PointingHandCursor

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Qt.rgba(0, 0, 0, parent.containsMouse ? 0.5 : 0.25)
        }

        Text {
            anchors.centerIn: parent
            text: parent.glyph
            color: "white"
            font.pixelSize: 26
        }
    }
}
