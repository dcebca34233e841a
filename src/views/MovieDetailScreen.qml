import QtQuick
import QtQuick.Controls
import Zavora

// One movie before it is played: poster, title, chips, play and favourite, the TMDB panel.
// The screen keeps the remote's focus itself: `focusedAction` among play (0), favourite (1) and
// a resting position (2, OK closes), then `panelFocus` inside the TMDB panel (trailer, cast).
Page {
    id: screen

    property AppProvider provider: AppProvider
    property var entry
    property int focusedAction: 0
    // -1: the focus is on the actions; otherwise an index of the panel's focusable items.
    property int panelFocus: -1

    readonly property bool ownsFocus: true
    readonly property bool isArabic: provider.settings.language === "ar"
    readonly property bool portrait: height > width
    readonly property bool favorite: !!entry && provider.favorites.count >= 0 && provider.isFavorite(entry.id)
    readonly property real watched: !!entry && provider.library.historyRevision >= 0
                                    ? provider.getWatchProgress(entry.id) : 0
    readonly property string quality: entry ? provider.qualityOf(entry.name) : ""
    readonly property Item metadata: portrait ? portraitPanel : landscapePanel

    // Left by Back, the back arrow or (movie) OK on the resting position.
    signal closeRequested()

    // Not once the page is leaving: a late answer must not pull the focus onto it.
    function takeFocus(): void {
        const status = screen.StackView.status
        if (!screen.StackView.view || status === StackView.Active || status === StackView.Activating)
            screen.forceActiveFocus()
    }

    function close(): void {
        closeRequested()
        const win = ApplicationWindow.window
        if (win && typeof win.back === "function")
            win.back()
    }

    function playMovie(): void {
        provider.playStreamQml(entry)
        const win = ApplicationWindow.window
        if (win && typeof win.openPlayer === "function")
            win.openPlayer()
    }

    function toggleFavorite(): void {
        provider.toggleFavoriteQml(entry)
    }

    function runAction(index: int): void {
        focusedAction = index
        panelFocus = -1
        if (index === 0)
            playMovie()
        else if (index === 1)
            toggleFavorite()
        else
            close()
    }

    // Forward in the reading direction inside the panel; the trailer and the cast are one row
    // of stops.
    function movePanel(step: int): void {
        panelFocus = Math.max(0, Math.min(metadata.focusableCount - 1, panelFocus + step))
    }

    objectName: "movieDetailScreen"
    focus: true
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true
    background: ScreenBackground {
        dim: 180 / 255
    }

    Component.onCompleted: Qt.callLater(() => { if (screen) screen.takeFocus() })

    Keys.onPressed: event => {
        const key = event.key
        if (RemoteKeys.isBack(key)) {
            event.accepted = true
            close()
            return
        }
        const ok = key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select
        const forward = isArabic ? Qt.Key_Left : Qt.Key_Right
        const backward = isArabic ? Qt.Key_Right : Qt.Key_Left
        if (panelFocus < 0) {
            if (key === Qt.Key_Left || key === Qt.Key_Right) {
                focusedAction = DetailRules.nextAction(focusedAction)
            } else if (ok) {
                runAction(focusedAction)
            } else if (key === Qt.Key_Down && metadata.focusableCount > 0) {
                panelFocus = 0
            } else {
                return
            }
            event.accepted = true
            return
        }
        if (key === forward)
            movePanel(1)
        else if (key === backward)
            movePanel(-1)
        else if (key === Qt.Key_Up)
            panelFocus = metadata.hasTrailer && panelFocus > 0 ? 0 : -1
        else if (key === Qt.Key_Down)
            panelFocus = metadata.hasTrailer && panelFocus === 0 && metadata.focusableCount > 1 ? 1 : panelFocus
        else if (ok)
            metadata.activate(panelFocus)
        else
            return
        event.accepted = true
    }

    // The panel's focus leaves with its items (a new load, no details).
    Connections {
        target: screen.metadata
        function onFocusableCountChanged() {
            if (screen.panelFocus >= screen.metadata.focusableCount)
                screen.panelFocus = -1
        }
    }

    component Chips: Flow {
        spacing: 8

        Repeater {
            model: screen.entry ? DetailRules.movieChips(screen.entry, screen.quality, screen.watched) : []

            Rectangle {
                required property var modelData
                readonly property color tint: modelData.kind === "quality" || modelData.kind === "rating" ? "#FFC107"
                                            : modelData.kind === "progress" ? "#42A5F5" : AppTheme.darkTheme.accentGreen

                objectName: "chip_" + modelData.kind
                height: 28
                width: chipLabel.implicitWidth + 20
                radius: 14
                color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
                border.width: 1
                border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.6)

                Text {
                    id: chipLabel

                    anchors.centerIn: parent
                    text: parent.modelData.text
                    color: parent.tint
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
        }
    }

    component ActionBtn: Rectangle {
        id: action

        property int index
        property string icon
        property string label
        property bool filled: false
        readonly property bool showsFocus: screen.panelFocus < 0 && screen.focusedAction === index

        height: 46
        width: actionRow.implicitWidth + 36
        radius: 12
        color: filled ? AppTheme.darkTheme.accentGreen
                      : showsFocus ? "#33E74C3C" : "#14FFFFFF"
        border.width: showsFocus ? 2.5 : 1
        border.color: showsFocus ? AppTheme.darkTheme.focusBlue : filled ? "transparent" : "#33FFFFFF"

        Rectangle {
            anchors.fill: parent
            anchors.margins: -5
            radius: parent.radius + 5
            color: "transparent"
            border.width: 3
            border.color: "#5542A5F5"
            visible: action.showsFocus
        }

        Row {
            id: actionRow

            anchors.centerIn: parent
            spacing: 8

            Text {
                text: action.icon
                color: action.filled ? "black" : "#EF5350"
                font.pixelSize: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: action.label
                color: action.filled ? "black" : action.showsFocus ? "white" : "#B3FFFFFF"
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        TapHandler {
            onTapped: screen.runAction(action.index)
        }
    }

    component Actions: Row {
        spacing: 12

        ActionBtn {
            objectName: "playButton"
            index: 0
            icon: "\u25B6"
            label: "تشغيل"
            filled: true
        }
        ActionBtn {
            objectName: "favoriteButton"
            index: 1
            icon: screen.favorite ? "\u2665" : "\u2661"
            label: screen.favorite ? "إزالة" : "مفضلة"
        }
    }

    component Poster: Rectangle {
        radius: 12
        color: "#1B2A1B"
        clip: true

        Text {
            anchors.centerIn: parent
            text: "\uD83C\uDFAC"
            font.pixelSize: 40
            visible: poster.status !== Image.Ready
        }
        Image {
            id: poster

            anchors.fill: parent
            source: screen.entry ? screen.entry.iconUrl : ""
            sourceSize.width: 400
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    component Progress: Column {
        spacing: 6
        visible: DetailRules.showsProgress(screen.watched)

        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: "#22FFFFFF"

            Rectangle {
                width: parent.width * Math.min(1, screen.watched)
                height: parent.height
                radius: 3
                color: AppTheme.darkTheme.accentGreen
            }
        }
        Text {
            objectName: "watchedText"
            text: Math.floor(screen.watched * 100) + "% " + (screen.isArabic ? "مشاهدة" : "watched")
            color: "#B3FFFFFF"
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }

    component BackLink: Row {
        spacing: 6

        Text {
            text: screen.isArabic ? "\u2192" : "\u2190"
            color: "#B3FFFFFF"
            font.pixelSize: 18
        }
        Text {
            text: "رجوع"
            color: "#B3FFFFFF"
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
        TapHandler {
            onTapped: screen.close()
        }
    }

    // Landscape: poster column beside a scrolling column.
    Item {
        anchors.fill: parent
        anchors.margins: 32
        visible: !screen.portrait

        Column {
            id: posterColumn

            // Anchored, so that it mirrors with the layout (the reading side).
            anchors.left: parent.left
            width: 260
            spacing: 12

            Poster {
                width: 260
                height: 260 / 0.7
            }
            Progress {
                width: 260
            }
        }

        Flickable {
            id: landscapeScroll

            anchors.left: posterColumn.right
            anchors.leftMargin: 32
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            contentHeight: landscapeColumn.implicitHeight
            clip: true

            Column {
                id: landscapeColumn

                width: landscapeScroll.width
                spacing: 18

                // Anchored so that they sit at the reading side when mirrored.
                BackLink {
                    anchors.left: parent.left
                }
                Text {
                    objectName: "titleText"
                    width: parent.width
                    // Explicit, so that mirroring puts it at the reading side whatever the script.
                    horizontalAlignment: Text.AlignLeft
                    text: screen.entry ? screen.entry.name : ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 30
                    font.weight: Font.Bold
                }
                Chips {
                    width: parent.width
                }
                Actions {
                    anchors.left: parent.left
                }
                TmdbMetadataWidget {
                    id: landscapePanel

                    width: parent.width
                    provider: screen.provider
                    // Only the panel of the layout shown loads.
                    title: !screen.portrait && screen.entry ? screen.entry.name : ""
                    kind: "movie"
                    isArabic: screen.isArabic
                    focusIndex: screen.panelFocus
                }
            }
        }
    }

    // Portrait: one scrolling column, centred actions.
    Flickable {
        id: portraitScroll

        anchors.fill: parent
        anchors.margins: 16
        visible: screen.portrait
        contentHeight: portraitColumn.implicitHeight
        clip: true

        Column {
            id: portraitColumn

            width: portraitScroll.width
            spacing: 14

            Row {
                width: parent.width
                spacing: 10

                Text {
                    text: screen.isArabic ? "\u2192" : "\u2190"
                    color: "white"
                    font.pixelSize: 22
                    TapHandler {
                        onTapped: screen.close()
                    }
                }
                Text {
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignLeft
                    text: screen.entry ? screen.entry.name : ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
            }
            Poster {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                height: 260
            }
            Chips {
                width: parent.width
            }
            Actions {
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Row {
                width: parent.width
                spacing: 8
                visible: DetailRules.showsProgress(screen.watched)

                Rectangle {
                    width: parent.width - 50
                    height: 6
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#22FFFFFF"

                    Rectangle {
                        width: parent.width * Math.min(1, screen.watched)
                        height: parent.height
                        radius: 3
                        color: AppTheme.darkTheme.accentGreen
                    }
                }
                Text {
                    text: Math.floor(screen.watched * 100) + "%"
                    color: "#B3FFFFFF"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
            }
            Rectangle {
                anchors.left: parent.left
                height: 26
                width: pill.implicitWidth + 20
                radius: 13
                color: "#262ECC71"

                Text {
                    id: pill

                    anchors.centerIn: parent
                    text: screen.entry ? screen.entry.categoryName : ""
                    color: AppTheme.darkTheme.accentGreen
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
            }
            TmdbMetadataWidget {
                id: portraitPanel

                width: parent.width
                provider: screen.provider
                title: screen.portrait && screen.entry ? screen.entry.name : ""
                kind: "movie"
                isArabic: screen.isArabic
                focusIndex: screen.panelFocus
            }
        }
    }
}
