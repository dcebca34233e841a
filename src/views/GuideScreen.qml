import QtQuick
import QtQuick.Controls
import Zavora

// The programme guide: the live channels of the list on screen down, half hours across, now
// marked; one cell holds the focus and follows the arrows in the reading direction (time runs
// right to left in Arabic). OK on a programme on now plays the channel, on a past one kept in the
// channel's archive plays it from there; the side panel tells of the focused programme.
Page {
    id: screen

    property AppProvider provider: AppProvider
    // The channels shown (the live list of the home screen).
    property var channels: provider ? provider.filteredStreams : null
    // Opened from the player: choosing goes back to it rather than opening another.
    property bool overPlayer: false

    readonly property Guide guide: provider ? provider.guide : null
    readonly property bool isArabic: !provider || !provider.settings || provider.settings.language === "ar"
    readonly property bool rtl: isArabic
    // Tall, narrow windows put the details under the grid and narrow the channel column.
    readonly property bool narrow: width < 900
    readonly property int rowHeight: 60
    readonly property int channelWidth: narrow ? 110 : 190
    // Half hours of about 170 pixels that fill the timeline.
    readonly property int slots: Math.max(2, Math.floor(timeline.width / 170))
    readonly property real slotWidth: timeline.width / slots
    readonly property real span: slots * 1800
    // The programmes read per row: a day either side of now.
    property real now: guide ? guide.now() : Date.now() / 1000
    readonly property real rangeFrom: GuideGrid.slotStart(now) - 86400
    readonly property real rangeTo: GuideGrid.slotStart(now) + 86400
    property real windowStart: GuideGrid.slotStart(now)
    property real cursor: now
    property int focusRow: 0
    property string notice: ""

    readonly property int channelCount: channels ? channels.count : 0
    readonly property var focusedEntry: channels && focusRow < channelCount ? channels.get(focusRow) : null
    readonly property var focusedRow: programmesOf(focusedEntry)
    readonly property var focusedProgramme: {
        const at = GuideGrid.programmeAt(focusedRow, cursor)
        return at >= 0 && focusedRow[at].start <= cursor && cursor < focusedRow[at].stop ? focusedRow[at] : null
    }

    signal closeRequested()

    // What the guide has read of the row; a row not read yet fills in when it is.
    function programmesOf(entry): var {
        return guide && entry && guide.programmesRevision >= 0 ? guide.programmes(entry.id, rangeFrom, rangeTo) : []
    }

    function close(): void {
        closeRequested()
        const win = ApplicationWindow.window
        if (win && typeof win.back === "function")
            win.back()
    }

    // Time to x inside the timeline, in the reading direction.
    function xOf(t: real): real {
        const x = (t - windowStart) / 1800 * slotWidth
        return rtl ? timeline.width - x : x
    }

    function moveRow(step: int): void {
        if (channelCount === 0)
            return
        focusRow = Math.max(0, Math.min(channelCount - 1, focusRow + step))
        rows.positionViewAtIndex(focusRow, ListView.Contain)
        notice = ""
    }

    function moveAlong(step: int): void {
        const moved = GuideGrid.stepAlong(focusedRow, cursor, step, windowStart, span, rangeFrom, rangeTo)
        cursor = moved.cursor
        windowStart = moved.windowStart
        notice = ""
    }

    function openPlayer(): void {
        const win = ApplicationWindow.window
        if (overPlayer)
            close()
        else if (win && typeof win.openPlayer === "function")
            win.openPlayer()
    }

    function activate(): void {
        const entry = focusedEntry
        if (!entry)
            return
        const p = focusedProgramme
        switch (GuideGrid.actionFor(p)) {
        case "live":
            provider.playStreamQml(entry)
            openPlayer()
            break
        case "archive":
            provider.playArchiveQml(entry, p.start, p.stop, p.title)
            openPlayer()
            break
        default:
            notice = p && p.past ? (isArabic ? "هذه القناة لا تحفظ برامجها السابقة" : "This channel keeps no archive")
                                 : (isArabic ? "لم يبدأ هذا البرنامج بعد" : "This programme has not started yet")
        }
    }

    objectName: "guideScreen"
    focus: true
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true
    background: Item {
        ScreenBackground {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.82)
        }
    }

    // What is on moves on with the guide's minute.
    Connections {
        target: screen.guide
        function onRevisionChanged() {
            screen.now = screen.guide.now()
        }
    }

    Component.onCompleted: {
        // The channel playing (or the first) holds the focus at the start.
        const playing = provider ? provider.currentStream : null
        const at = playing && channels && channels.indexOfId ? channels.indexOfId(playing.id) : -1
        focusRow = Math.max(0, at)
        Qt.callLater(() => {
            if (screen) {
                rows.positionViewAtIndex(screen.focusRow, ListView.Center)
                screen.forceActiveFocus()
            }
        })
    }

    Keys.onPressed: event => {
        const key = event.key
        if (key === Qt.Key_Up) {
            moveRow(-1)
        } else if (key === Qt.Key_Down) {
            moveRow(1)
        } else if (key === Qt.Key_Left || key === Qt.Key_Right) {
            // Later is the way the text reads.
            moveAlong((key === Qt.Key_Right) !== rtl ? 1 : -1)
        } else if (key === Qt.Key_PageDown || key === Qt.Key_PageUp) {
            moveRow((key === Qt.Key_PageDown ? 1 : -1) * Math.max(1, Math.floor(rows.height / rowHeight) - 1))
        } else if (RemoteKeys.isOk(key)) {
            if (!event.isAutoRepeat)
                activate()
        } else if (RemoteKeys.isBack(key) || key === Qt.Key_Guide) {
            close()
        } else {
            return
        }
        event.accepted = true
    }

    states: State {
        when: screen.narrow
        AnchorChanges {
            target: details
            anchors.top: undefined
            anchors.left: details.parent.left
        }
        PropertyChanges {
            target: details
            height: 170
        }
        AnchorChanges {
            target: grid
            anchors.right: grid.parent.right
            anchors.bottom: details.top
        }
        PropertyChanges {
            target: grid
            anchors.rightMargin: 12
        }
    }

    // ---- header ----
    Item {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56

        Text {
            id: title

            objectName: "guideTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: screen.isArabic ? "دليل البرامج" : "TV Guide"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.bold: true
        }

        Text {
            anchors.left: title.right
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: screen.provider ? screen.provider.selectedCategory + "  ·  " + screen.channelCount : ""
            color: "#9AA0A6"
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            visible: !screen.narrow
            text: (screen.isArabic ? "رجوع: إغلاق  ·  موافق: مشاهدة" : "Back: close  ·  OK: watch")
            color: "#777777"
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }

    // ---- details of the focused programme ----
    Rectangle {
        id: details

        objectName: "guideDetails"
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: 300
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.05)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)

        Column {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            Text {
                width: parent.width
                text: screen.focusedEntry ? screen.focusedEntry.name : ""
                color: AppTheme.darkTheme.accentGreen
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                objectName: "detailsTitle"
                width: parent.width
                text: screen.focusedProgramme ? screen.focusedProgramme.title
                                              : (screen.isArabic ? "لا توجد معلومات" : "No information")
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
                font.bold: true
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                objectName: "detailsTimes"
                visible: !!screen.focusedProgramme
                text: screen.focusedProgramme
                      ? screen.focusedProgramme.startText + " – " + screen.focusedProgramme.stopText
                        + "   " + Qt.formatDate(new Date(screen.focusedProgramme.start * 1000), "ddd d/M")
                      : ""
                color: "#BBBBBB"
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
            }

            Text {
                objectName: "detailsState"
                width: parent.width
                readonly property string action: GuideGrid.actionFor(screen.focusedProgramme)
                text: action === "live" ? (screen.isArabic ? "▶ موافق: مشاهدة القناة" : "▶ OK: watch the channel")
                    : action === "archive" ? (screen.isArabic ? "⏪ موافق: المشاهدة من الأرشيف" : "⏪ OK: watch from the archive")
                    : screen.focusedProgramme && !screen.focusedProgramme.past ? (screen.isArabic ? "قادم" : "Coming up")
                    : (screen.isArabic ? "غير متاح في الأرشيف" : "Not in the archive")
                color: action === "none" ? "#888888" : AppTheme.darkTheme.focusBlue
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                objectName: "detailsDescription"
                width: parent.width
                maximumLineCount: 14
                text: screen.focusedProgramme ? screen.focusedProgramme.description : ""
                color: "#DDDDDD"
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }

        Text {
            objectName: "guideNotice"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            visible: screen.notice.length > 0
            text: screen.notice
            color: "#FFC107"
            font.family: AppTheme.fontFamily
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    // ---- the grid ----
    Item {
        id: grid

        anchors.left: parent.left
        anchors.right: details.left
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        anchors.topMargin: 12
        anchors.bottomMargin: 12

        // Half-hour marks over the timeline.
        Item {
            id: ruler

            anchors.left: parent.left
            anchors.leftMargin: screen.channelWidth
            anchors.right: parent.right
            anchors.top: parent.top
            height: 30
            clip: true

            Repeater {
                model: screen.slots
                delegate: Text {
                    required property int index
                    readonly property real at: screen.windowStart + index * 1800
                    x: screen.rtl ? screen.xOf(at) - width - 6 : screen.xOf(at) + 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: GuideGrid.clockText(at)
                    color: "#AAAAAA"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        Item {
            id: timeline

            // The width the cells share; rows lay their cells over it.
            anchors.left: parent.left
            anchors.leftMargin: screen.channelWidth
            anchors.right: parent.right
            anchors.top: ruler.bottom
            height: 0
        }

        ListView {
            id: rows

            objectName: "guideRows"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: ruler.bottom
            anchors.bottom: parent.bottom
            clip: true
            model: screen.channels
            interactive: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            cacheBuffer: 240
            spacing: 2

            delegate: Item {
                id: row

                required property var record
                required property int index
                readonly property bool focusedRow: index === screen.focusRow
                readonly property var programmes: screen.programmesOf(record)
                readonly property int focusedAt: focusedRow ? GuideGrid.programmeAt(programmes, screen.cursor) : -1

                objectName: "guideRow_" + index
                width: rows.width
                height: screen.rowHeight

                Rectangle {
                    id: channelCell

                    anchors.left: parent.left
                    width: screen.channelWidth - 6
                    height: parent.height
                    radius: 6
                    color: row.focusedRow ? Qt.rgba(0.16, 0.47, 0.95, 0.22) : Qt.rgba(1, 1, 1, 0.06)

                    Text {
                        anchors.fill: parent
                        anchors.margins: 10
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        text: row.record ? row.record.name : ""
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 13
                    }
                }

                Item {
                    id: cells

                    anchors.left: channelCell.right
                    anchors.leftMargin: 6
                    width: timeline.width
                    height: parent.height
                    clip: true

                    Repeater {
                        model: row.programmes
                        delegate: Rectangle {
                            id: cell

                            required property var modelData
                            required property int index
                            readonly property bool focused: row.focusedAt === index
                                                            && modelData.start <= screen.cursor
                                                            && screen.cursor < modelData.stop
                            // Cut at the window's edges, so a programme that began earlier
                            // shows its title at the edge.
                            readonly property real x1: screen.xOf(Math.max(modelData.start, screen.windowStart))
                            readonly property real x2: screen.xOf(Math.min(modelData.stop, screen.windowStart + screen.span))

                            objectName: focused ? "guideFocus" : "guideCell"
                            visible: modelData.stop > screen.windowStart && modelData.start < screen.windowStart + screen.span
                            x: Math.min(x1, x2) + 1
                            width: Math.max(4, Math.abs(x2 - x1) - 2)
                            height: parent.height
                            radius: 6
                            color: modelData.live ? Qt.rgba(0.18, 0.8, 0.443, 0.18)
                                 : modelData.past ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(1, 1, 1, 0.09)
                            border.width: focused ? 3 : 0
                            border.color: AppTheme.darkTheme.focusBlue

                            Column {
                                anchors.fill: parent
                                anchors.margins: 8
                                spacing: 2

                                Text {
                                    width: parent.width
                                    text: (cell.modelData.archive && cell.modelData.past ? "⏪ " : "") + cell.modelData.title
                                    color: cell.modelData.past && !cell.modelData.archive ? "#888888" : "white"
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                    font.family: AppTheme.fontFamily
                                    font.pixelSize: 13
                                    font.bold: cell.modelData.live
                                }
                                Text {
                                    width: parent.width
                                    text: cell.modelData.startText + " – " + cell.modelData.stopText
                                    color: "#9AA0A6"
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    font.family: AppTheme.fontFamily
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }

                    // A channel the guide knows nothing of: one cell across the window.
                    Rectangle {
                        objectName: row.focusedRow ? "guideFocus" : "guideEmpty"
                        visible: row.programmes.length === 0
                        anchors.fill: parent
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.04)
                        border.width: row.focusedRow ? 3 : 0
                        border.color: AppTheme.darkTheme.focusBlue

                        Text {
                            anchors.centerIn: parent
                            text: screen.isArabic ? "لا توجد معلومات" : "No information"
                            color: "#777777"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }

        // Now, across every row.
        Rectangle {
            objectName: "guideNow"
            readonly property real at: screen.xOf(screen.now)
            visible: screen.now >= screen.windowStart && screen.now < screen.windowStart + screen.span
            x: timeline.x + at - 1
            anchors.top: ruler.top
            anchors.bottom: parent.bottom
            width: 2
            opacity: 0.8
            color: "#E53935"
        }

        Text {
            anchors.centerIn: rows
            visible: screen.channelCount === 0
            text: screen.isArabic ? "لا توجد قنوات" : "No channels"
            color: "#888888"
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
        }
    }
}
