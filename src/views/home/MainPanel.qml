import QtQuick
import QtQuick.Controls
import Zavora

// The main panel: the dashboard, or a header (title, count, search) over the category content,
// the live list, or the favourites or history of the current type.
Item {
    id: panel

    // The state holder the panel shows.
    required property AppProvider provider
    required property string type
    required property bool showHistory
    required property bool showFavorites
    required property bool isArabic
    property var currentStream
    // The touch layout of tall, narrow windows: preview, search row and chips over the body,
    // cards in `portraitColumns` columns.
    property bool portrait: false
    property int portraitColumns: 3
    // Scroll positions of the dashboard rows by title, kept by the screen.
    property var scrollMemory: ({})
    readonly property string category: provider ? provider.selectedCategory : ""
    readonly property string layoutMode: provider && provider.settings
                                         ? provider.settings.layoutMode : "grid"
    readonly property string mode: !provider ? "" : provider.isLoading ? "loading"
                                 : type === "dashboard"
                                   ? (provider.discovery.dashboardLive.count === 0
                                      && provider.discovery.dashboardMovies.count === 0
                                      && provider.hasActiveServer ? "dashboardWaiting" : "dashboard")
                                 : showHistory ? "history"
                                 : showFavorites ? "favorites"
                                 : type === "live" ? "live"
                                 : layoutMode === "list" ? "list" : "grid"
    readonly property Item searchField: portrait ? portraitHeader.searchField : wideSearch
    readonly property Item body: bodyLoader.item
    readonly property alias portraitHeader: portraitHeader

    signal smartPickRequested(string type)
    signal continueTapped(var entry)
    signal posterTapped(var entry)
    // A tile of a grid, and a row of a list.
    signal entryOpened(var entry)
    signal rowSelected(var entry)
    signal favoriteToggled(var entry)
    // Portrait only.
    signal searchEdited(string text)
    signal sheetRequested(Item from)
    signal chipChosen(string kind, Item from)
    signal previewTapped()
    // The live list's programme guide.
    signal guideRequested()

    // Puts a text into the search box and searches it, once the tab being loaded is in place
    // (a search that finished first would be replaced by the tab's own list).
    function searchFor(text: string, loading): void {
        const run = () => {
            quiet = true
            searchField.setText(text)
            quiet = false
            panel.provider.search(text)
            // The search came from elsewhere (a sheet over the dashboard): the user lands on it.
            searchField.forceActiveFocus()
        }
        if (loading && typeof loading.then === "function")
            loading.then(run)
        else
            run()
    }

    property bool quiet: false

    // A new tab starts with an empty search.
    onTypeChanged: {
        quiet = true
        wideSearch.setText("")
        portraitHeader.searchField.setText("")
        quiet = false
    }

    // Turning the window keeps what was typed.
    onPortraitChanged: {
        quiet = true
        if (portrait)
            portraitHeader.searchField.setText(wideSearch.text)
        else
            wideSearch.setText(portraitHeader.searchField.text)
        quiet = false
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: panel.mode === "loading" || panel.mode === "dashboardWaiting"
        running: visible
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.verticalCenter
        anchors.topMargin: 40
        visible: panel.mode === "dashboardWaiting"
        text: "جاري تحميل المحتوى..."
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
    }

    Loader {
        anchors.fill: parent
        active: panel.mode === "dashboard"
        visible: active
        sourceComponent: Dashboard {
            discovery: panel.provider.discovery || null
            library: panel.provider.library || null
            isArabic: panel.isArabic
            scrollMemory: panel.scrollMemory
            onSmartPickRequested: type => panel.smartPickRequested(type)
            onContinueTapped: entry => panel.continueTapped(entry)
            onPosterTapped: entry => panel.posterTapped(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
        }
    }

    PortraitHeader {
        id: portraitHeader

        visible: panel.portrait && panel.mode !== "" && panel.mode !== "loading" && panel.type !== "dashboard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        height: visible ? implicitHeight : 0
        provider: panel.provider
        isArabic: panel.isArabic
        showFavorites: panel.showFavorites
        showHistory: panel.showHistory
        liveStream: panel.type === "live" && panel.currentStream && panel.currentStream.streamType === "live"
                    ? panel.currentStream : null
        onSearchEdited: text => {
            if (!panel.quiet) {
                panel.provider.search(text)
                panel.searchEdited(text)
            }
        }
        onSheetRequested: from => panel.sheetRequested(from)
        onChipChosen: (kind, from) => panel.chipChosen(kind, from)
        onPreviewTapped: panel.previewTapped()
    }

    Item {
        id: header

        visible: !panel.portrait && panel.mode !== "" && panel.mode !== "loading" && panel.type !== "dashboard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        height: visible ? 40 : 0

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.showFavorites || panel.showHistory
                text: panel.showHistory ? "\u231A" : "\u2665"
                color: panel.showHistory ? AppTheme.darkTheme.accentGreen : "#E74C3C"
                font.pixelSize: 18
            }

            Text {
                objectName: "panelTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: panel.showHistory ? (panel.isArabic ? "السجل" : "History")
                    : panel.showFavorites ? (panel.isArabic ? "المفضلة" : "Favorites")
                    : panel.category
                color: AppTheme.darkTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }

            Text {
                objectName: "panelCount"
                anchors.verticalCenter: parent.verticalCenter
                text: "(" + (!panel.provider ? 0
                             : panel.showHistory ? panel.provider.historyOfType.count
                             : panel.showFavorites ? panel.provider.favoritesOfType.count
                             : panel.provider.filteredStreams.count) + ")"
                color: "#AAAAAA"
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
        }

        FocusBtn {
            id: guideButton

            objectName: "guideButton"
            visible: panel.mode === "live"
            anchors.right: wideSearch.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: guideLabel.implicitWidth + 24
            height: 32
            onTap: panel.guideRequested()

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
            }

            Text {
                id: guideLabel

                anchors.centerIn: parent
                text: "\u{1F4C5} " + (panel.isArabic ? "الدليل" : "Guide")
                color: AppTheme.darkTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
            }
        }

        TvSearchField {
            id: wideSearch

            objectName: "streamSearch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 240
            height: 32
            hint: (panel.isArabic ? "بحث..." : "Search...")
            onChanged: text => {
                if (!panel.quiet)
                    panel.provider.search(text)
            }
        }
    }

    Loader {
        id: bodyLoader

        objectName: "panelBody"
        anchors.top: panel.portrait ? portraitHeader.bottom : header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        sourceComponent: {
            switch (panel.mode) {
            case "history": return historyView
            case "favorites": return favoritesView
            case "live": return liveList
            case "list": return streamList
            case "grid": return contentGrid
            default: return null
            }
        }
    }

    Component {
        id: historyView

        SavedEntriesView {
            library: panel.provider.library || null
            discovery: panel.provider.discovery || null
            currentStream: panel.currentStream
            asRows: panel.type === "live" || panel.layoutMode === "list"
            onEntryOpened: entry => panel.entryOpened(entry)
            onRowSelected: entry => panel.rowSelected(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
            model: panel.provider.historyOfType
            gridColumns: panel.portrait ? panel.portraitColumns : 5
            emptyText: "لا يوجد محتوى في السجل"
            emptyGlyph: "\u231A"
        }
    }

    Component {
        id: favoritesView

        SavedEntriesView {
            library: panel.provider.library || null
            discovery: panel.provider.discovery || null
            currentStream: panel.currentStream
            asRows: panel.type === "live" || panel.layoutMode === "list"
            onEntryOpened: entry => panel.entryOpened(entry)
            onRowSelected: entry => panel.rowSelected(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
            model: panel.provider.favoritesOfType
            gridColumns: panel.portrait ? panel.portraitColumns : 5
            emptyText: "لا يوجد محتوى في المفضلة"
            emptyGlyph: "\u2665"
        }
    }

    Component {
        id: liveList

        StreamListView {
            library: panel.provider.library || null
            discovery: panel.provider.discovery || null
            currentStream: panel.currentStream
            guide: panel.provider.guide || null
            numbers: panel.provider.numbers || null
            onRowSelected: entry => panel.rowSelected(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
            model: panel.provider.filteredStreams
            listKey: "live_" + panel.category
        }
    }

    Component {
        id: streamList

        StreamListView {
            library: panel.provider.library || null
            discovery: panel.provider.discovery || null
            currentStream: panel.currentStream
            onRowSelected: entry => panel.rowSelected(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
            model: panel.provider.filteredStreams
            listKey: panel.type + "_" + panel.category + "_list"
        }
    }

    Component {
        id: contentGrid

        ContentGrid {
            library: panel.provider.library || null
            onEntryOpened: entry => panel.entryOpened(entry)
            onFavoriteToggled: entry => panel.favoriteToggled(entry)
            model: panel.provider.filteredStreams
            columns: panel.portrait ? panel.portraitColumns : 6
            spacing: panel.portrait ? 10 : 6
            aspect: panel.portrait ? 0.58 : 0.55
            cards: panel.portrait
            discovery: panel.provider.discovery || null
            gridKey: panel.type + "_" + panel.category
        }
    }
}
