import QtQuick
import QtQuick.Controls
import Zavora

// One series: its information, a season selector and the episodes of the season shown. Choosing
// an episode plays it and hands the season to playback, so the player offers the next one. The
// screen keeps the remote's focus itself: `focusedEpisode` in the grid.
Page {
    id: screen

    property AppProvider provider: AppProvider
    property var entry
    property var seriesInfo: null
    property bool isLoadingDetail: true
    property int seasonNumber: 1
    property var seasons: []
    property var episodes: ({})
    property int focusedEpisode: 0

    readonly property bool ownsFocus: true
    readonly property bool isArabic: provider.settings.language === "ar"
    readonly property bool portrait: height > width
    readonly property int columns: portrait ? 3 : 5
    readonly property var currentEpisodes: episodes[String(seasonNumber)] || []
    readonly property var info: DetailRules.seriesInfo(seriesInfo || {}, entry)
    readonly property int episodeTotal: {
        let n = 0
        for (const key in episodes)
            n += episodes[key].length
        return n
    }
    readonly property string currentId: provider.currentStream ? provider.currentStream.id : ""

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

    function loadDetail(): void {
        provider.getSeriesDetailQml(entry.id).then(answer => {
            if (!screen)
                return
            seriesInfo = answer
            const s = DetailRules.seasonsOf(answer)
            seasons = s.seasons
            episodes = s.episodes
            seasonNumber = s.seasonNumber
            isLoadingDetail = false
            Qt.callLater(() => { if (screen) screen.takeFocus() })
        })
    }

    function selectSeason(number: int): void {
        seasonNumber = number
        focusedEpisode = 0
        grid.contentY = 0
    }

    function stepSeason(step: int): void {
        const n = DetailRules.neighbourSeason(seasons, seasonNumber, step)
        if (n !== undefined)
            selectSeason(n)
    }

    // The portrait pill: the next season, the first after the last.
    function cycleSeason(): void {
        const n = DetailRules.neighbourSeason(seasons, seasonNumber, 1)
        selectSeason(n !== undefined ? n : DetailRules.seasonNumberOf(seasons[0]))
    }

    function playEpisode(index: int): void {
        const list = currentEpisodes
        if (index < 0 || index >= list.length || !provider.activeServer)
            return
        const episode = DetailRules.episodeEntry(entry, list[index], index, provider.activeServer)
        provider.setEpisodeList(list, index, entry.name, entry.iconUrl, entry.categoryName)
        provider.playStreamQml(episode)
        const win = ApplicationWindow.window
        if (win && typeof win.openPlayer === "function")
            win.openPlayer()
    }

    function scrollToEpisode(index: int): void {
        if (!grid.visible)
            return
        scroll.to = DetailRules.episodeScrollY(index, columns, Math.max(0, grid.contentHeight - grid.height))
        scroll.restart()
    }

    objectName: "seriesDetailScreen"
    focus: true
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true
    background: ScreenBackground {
        dim: 180 / 255
    }

    Component.onCompleted: {
        loadDetail()
        Qt.callLater(() => { if (screen) screen.takeFocus() })
    }

    Keys.onPressed: event => {
        const key = event.key
        if (RemoteKeys.isBack(key)) {
            event.accepted = true
            close()
            return
        }
        if (isLoadingDetail)
            return
        if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select) {
            event.accepted = true
            playEpisode(focusedEpisode)
            return
        }
        const move = DetailRules.moveEpisode(key, isArabic, focusedEpisode, currentEpisodes.length, columns,
                                             seasons, seasonNumber)
        if (!move.handled)
            return
        event.accepted = true
        if (move.season !== undefined) {
            selectSeason(move.season)
        } else {
            focusedEpisode = move.focused
            scrollToEpisode(focusedEpisode)
        }
    }

    NumberAnimation {
        id: scroll

        target: grid
        property: "contentY"
        duration: 100
        easing.type: Easing.OutCubic
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: screen.isLoadingDetail
        visible: running
    }

    component Pill: Rectangle {
        property alias text: label.text
        property color tint: AppTheme.darkTheme.accentGreen

        height: 26
        width: label.implicitWidth + 20
        radius: 13
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)

        Text {
            id: label

            anchors.centerIn: parent
            color: parent.tint
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }

    component SeriesPoster: Rectangle {
        radius: 10
        color: "#1B2A1B"
        clip: true

        Text {
            anchors.centerIn: parent
            text: "\uD83D\uDCFA"
            font.pixelSize: 30
            visible: posterImage.status !== Image.Ready
        }
        Image {
            id: posterImage

            anchors.fill: parent
            source: screen.entry ? screen.entry.iconUrl : ""
            sourceSize.width: 300
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    component InfoText: Text {
        width: parent ? parent.width : 0
        // Explicit, so that mirroring puts it at the reading side whatever the text's script.
        horizontalAlignment: Text.AlignLeft
        visible: text !== ""
        wrapMode: Text.Wrap
        color: "#CCFFFFFF"
        font.family: AppTheme.fontFamily
        font.pixelSize: 13
    }

    component SeasonButton: Rectangle {
        property string glyph
        signal pressed()

        width: 32
        height: 32
        radius: 16
        color: "#1FFFFFFF"

        Text {
            anchors.centerIn: parent
            text: parent.glyph
            color: "white"
            font.pixelSize: 16
        }
        TapHandler {
            onTapped: parent.pressed()
        }
    }

    // Landscape: the information panel beside the episodes.
    Item {
        id: landscapeLayout

        anchors.fill: parent
        anchors.margins: 24
        visible: !screen.isLoadingDetail && !screen.portrait

        Flickable {
            id: infoScroll

            // Anchored, so that it mirrors to the reading side with the layout.
            anchors.left: parent.left
            width: 240
            height: parent.height
            contentHeight: infoColumn.implicitHeight
            clip: true

            Column {
                id: infoColumn

                width: 240
                spacing: 10

                Row {
                    width: parent.width
                    spacing: 8

                    Text {
                        text: screen.isArabic ? "\u2192" : "\u2190"
                        color: "white"
                        font.pixelSize: 20
                        TapHandler {
                            onTapped: screen.close()
                        }
                    }
                    Text {
                        objectName: "titleText"
                        width: parent.width - 30
                        horizontalAlignment: Text.AlignLeft
                        text: screen.entry ? screen.entry.name : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                }
                SeriesPoster {
                    width: 240
                    height: 240 / 0.85
                }
                Row {
                    anchors.left: parent.left
                    spacing: 8

                    Pill {
                        text: screen.entry ? screen.entry.categoryName : ""
                    }
                    Text {
                        visible: screen.info.rating !== "" && screen.info.rating !== "0"
                        text: "\u2B50 " + screen.info.rating
                        color: "#FFC107"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 13
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    objectName: "seasonSummary"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: screen.isArabic
                          ? screen.seasons.length + " مواسم • " + screen.episodeTotal + " حلقة"
                          : screen.seasons.length + " Seasons • " + screen.episodeTotal + " Episodes"
                    color: "#B3FFFFFF"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                }
                InfoText {
                    text: screen.info.genre
                    color: AppTheme.darkTheme.accentGreen
                }
                InfoText {
                    text: screen.info.plot
                }
                InfoText {
                    text: screen.info.cast !== "" ? (screen.isArabic ? "الممثلون" : "Cast") + ": " + screen.info.cast : ""
                }
                TmdbMetadataWidget {
                    width: parent.width
                    provider: screen.provider
                    title: !screen.portrait && screen.entry ? screen.entry.name : ""
                    kind: "tv"
                    isArabic: screen.isArabic
                }
            }
        }

        Item {
            id: landscapeEpisodes

            anchors.left: infoScroll.right
            anchors.leftMargin: 24
            anchors.right: parent.right
            height: parent.height
        }
    }

    // Portrait: a title row, an information row, the episodes.
    Column {
        id: portraitLayout

        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        visible: !screen.isLoadingDetail && screen.portrait

        Row {
            width: parent.width
            spacing: 8

            Text {
                text: screen.isArabic ? "\u2192" : "\u2190"
                color: "white"
                font.pixelSize: 20
                TapHandler {
                    onTapped: screen.close()
                }
            }
            Text {
                width: parent.width - 90
                text: screen.entry ? screen.entry.name : ""
                elide: Text.ElideRight
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Pill {
                objectName: "seasonPill"
                visible: screen.seasons.length >= 2
                text: (screen.isArabic ? "م" : "S") + screen.seasonNumber
                TapHandler {
                    onTapped: screen.cycleSeason()
                }
            }
        }

        Row {
            width: parent.width
            height: 100
            spacing: 10

            SeriesPoster {
                width: 65
                height: 90
            }
            Column {
                width: parent.width - 75
                spacing: 3

                Row {
                    anchors.left: parent.left
                    spacing: 6

                    Pill {
                        text: screen.entry ? screen.entry.categoryName : ""
                    }
                    Text {
                        visible: screen.info.rating !== "" && screen.info.rating !== "0"
                        text: "\u2B50 " + screen.info.rating
                        color: "#FFC107"
                        font.pixelSize: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    width: parent.width
                    text: screen.isArabic
                          ? screen.seasons.length + "م • " + screen.currentEpisodes.length + "ح"
                          : screen.seasons.length + "S • " + screen.currentEpisodes.length + "E"
                    color: "#B3FFFFFF"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
                InfoText {
                    text: screen.info.genre
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                InfoText {
                    text: screen.info.plot
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: 11
                }
            }
        }

        Item {
            id: portraitEpisodes

            width: parent.width
            height: parent.height - 150
        }
    }

    // The episodes panel, placed in the layout shown.
    Item {
        id: episodesPanel

        parent: screen.portrait ? portraitEpisodes : landscapeEpisodes
        anchors.fill: parent
        visible: !screen.isLoadingDetail

        Row {
            id: header

            width: parent.width
            height: 36
            spacing: 10

            Text {
                text: (screen.isArabic ? "الحلقات" : "Episodes") + " (" + screen.currentEpisodes.length + ")"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
            SeasonButton {
                visible: screen.seasons.length >= 2
                glyph: screen.isArabic ? "\u203A" : "\u2039"
                anchors.verticalCenter: parent.verticalCenter
                onPressed: screen.stepSeason(-1)
            }
            Pill {
                objectName: "seasonLabel"
                text: (screen.isArabic ? "الموسم" : "Season") + " " + screen.seasonNumber
                anchors.verticalCenter: parent.verticalCenter
            }
            SeasonButton {
                visible: screen.seasons.length >= 2
                glyph: screen.isArabic ? "\u2039" : "\u203A"
                anchors.verticalCenter: parent.verticalCenter
                onPressed: screen.stepSeason(1)
            }
        }

        Text {
            objectName: "noEpisodes"
            anchors.centerIn: parent
            visible: screen.currentEpisodes.length === 0
            text: screen.isArabic ? "لا توجد حلقات" : "No episodes"
            color: "#99FFFFFF"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
        }

        GridView {
            id: grid

            objectName: "episodeGrid"
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            visible: screen.currentEpisodes.length > 0
            clip: true
            cellWidth: width / screen.columns
            cellHeight: (cellWidth - 8) / 0.65 + 8
            model: screen.currentEpisodes
            interactive: true

            delegate: Item {
                id: card

                required property var modelData
                required property int index
                readonly property string episodeId: DetailRules.episodeId(modelData)
                readonly property bool current: episodeId !== "" && episodeId === screen.currentId
                readonly property bool showsFocus: index === screen.focusedEpisode
                readonly property real watched: screen.provider.library.historyRevision >= 0
                                                ? screen.provider.getWatchProgress(episodeId) : 0
                readonly property string picture: DetailRules.episodePicture(modelData)

                objectName: "episode_" + index
                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    id: cardBody

                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 10
                    color: "#14FFFFFF"
                    clip: true

                    Item {
                        id: pictureArea

                        width: parent.width
                        height: parent.height * 0.62

                        Rectangle {
                            anchors.fill: parent
                            color: "#1B2A1B"
                            visible: shot.status !== Image.Ready && fallback.status !== Image.Ready

                            Text {
                                anchors.centerIn: parent
                                text: "\uD83D\uDCFA"
                                font.pixelSize: 24
                            }
                        }
                        Image {
                            id: shot

                            anchors.fill: parent
                            source: card.picture
                            sourceSize.width: 200
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        Image {
                            id: fallback

                            anchors.fill: parent
                            source: shot.status === Image.Ready || !screen.entry ? "" : screen.entry.iconUrl
                            sourceSize.width: 200
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: shot.status !== Image.Ready && status === Image.Ready
                        }
                        Rectangle {
                            anchors.fill: parent
                            color: "#80000000"
                            visible: card.current

                            Text {
                                anchors.centerIn: parent
                                text: "\u2587\u2583\u2585"
                                color: AppTheme.darkTheme.accentGreen
                                font.pixelSize: 18
                            }
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 30
                            height: 30
                            radius: 15
                            color: "#99000000"
                            visible: !card.current

                            Text {
                                anchors.centerIn: parent
                                text: "\u25B6"
                                color: "white"
                                font.pixelSize: 12
                            }
                        }
                        Rectangle {
                            x: 6
                            y: 6
                            height: 20
                            width: badge.implicitWidth + 10
                            radius: 5
                            color: "#CC000000"

                            Text {
                                id: badge

                                anchors.centerIn: parent
                                text: "E" + DetailRules.episodeNumber(card.modelData, card.index)
                                color: "white"
                                font.pixelSize: 11
                                font.weight: Font.Bold
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.left: parent.left
                            height: 3
                            width: parent.width * Math.min(1, card.watched)
                            color: AppTheme.darkTheme.accentGreen
                            visible: DetailRules.showsProgress(card.watched)
                        }
                    }

                    Text {
                        objectName: "episodeTitle"
                        horizontalAlignment: Text.AlignLeft
                        anchors.top: pictureArea.bottom
                        anchors.topMargin: 6
                        x: 8
                        width: parent.width - 16
                        text: DetailRules.episodeTitle(card.modelData, card.index, screen.isArabic)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: card.showsFocus ? AppTheme.darkTheme.focusBlue
                                               : card.current ? AppTheme.darkTheme.accentGreen : "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 12
                        font.weight: card.current ? Font.Bold : Font.Normal
                    }
                }

                // The frame over the picture: blue when focused, green when playing.
                Rectangle {
                    anchors.fill: cardBody
                    radius: 10
                    color: "transparent"
                    border.width: card.showsFocus ? 2.5 : card.current ? 1.5 : 0
                    border.color: card.showsFocus ? AppTheme.darkTheme.focusBlue : AppTheme.darkTheme.accentGreen
                }
                Rectangle {
                    anchors.fill: cardBody
                    anchors.margins: -4
                    radius: 14
                    color: "transparent"
                    border.width: 3
                    border.color: "#5542A5F5"
                    visible: card.showsFocus
                }

                TapHandler {
                    onTapped: {
                        screen.focusedEpisode = card.index
                        screen.playEpisode(card.index)
                    }
                }
            }
        }
    }
}
