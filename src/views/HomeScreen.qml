import QtQuick
import QtQuick.Controls
import Zavora

// Main browsing screen. Wide layout: top bar, then the category sidebar, the main panel and, while
// a live channel plays on the Live tab, the preview panel. Tall, narrow windows get the portrait
// layout: a slim bar, the main panel with chips and a category sheet, the bottom navigation.
// Turning the window keeps the state: it lives here and in the holder.
FocusScope {
    id: home

    objectName: "homeScreen"

    // The state holder; tests hand in their own.
    property AppProvider provider: AppProvider

    // Screen state.
    property bool showFavorites: false
    property bool showHistory: false
    property string categoryQuery: ""
    property bool exitDialogOpen: false
    readonly property double openedAt: Date.now()
    // Horizontal scroll position of each dashboard row, by the row's title.
    property var rowScrollers: ({})
    property int previewTapCount: 0

    readonly property bool isArabic: !provider || !provider.settings
                                     || provider.settings.language === "ar"
    readonly property string currentType: provider ? provider.currentType : "dashboard"
    readonly property var currentStream: provider ? provider.currentStream : undefined
    readonly property bool liveChannelPlaying: currentType === "live" && !!currentStream
                                               && currentStream.streamType === "live"
    readonly property bool portrait: HomeRules.isPortrait(width, height)

    readonly property alias topBar: topBar
    readonly property alias sidebar: sidebar
    readonly property alias mainPanel: mainPanel
    readonly property alias livePanel: livePanel
    readonly property alias mobileBar: mobileBar
    readonly property alias bottomNav: bottomNav
    readonly property alias categorySheet: categorySheet

    // Sent when a movie or series page is opened (tests watch it).
    signal titleOpened(var entry)

    // The Arabic or the English form of a text, by the language setting.
    function t(ar: string, en: string): string {
        return isArabic ? ar : en
    }

    // Switches the tab; answers the holder's task (or undefined).
    function loadData(type: string): var {
        return provider ? provider.loadDataQml(type, false) : undefined
    }

    // The tab of a content type in the layout shown.
    function tabOf(type: string): Item {
        return portrait ? bottomNav.itemOf(type) : topBar.tabOf(type)
    }

    // The programme guide of the live list; from another tab the live list is loaded first.
    function openGuide(): void {
        const win = ApplicationWindow.window
        if (!win || typeof win.push !== "function")
            return
        if (currentType === "live" && !showFavorites && !showHistory) {
            win.push(Qt.resolvedUrl("GuideScreen.qml"), { provider: provider })
            return
        }
        showFavorites = false
        showHistory = false
        const loading = loadData("live")
        const open = () => win.push(Qt.resolvedUrl("GuideScreen.qml"), { provider: provider })
        if (loading && typeof loading.then === "function")
            loading.then(open)
        else
            open()
    }

    function openStats(): void {
        const win = ApplicationWindow.window
        if (win && typeof win.push === "function")
            win.push(Qt.resolvedUrl("StatsScreen.qml"), { provider: provider })
    }

    // A chip of the portrait layout; the sheet's choice returns the focus to `from`.
    function chooseChip(kind: string, from: Item): void {
        if (kind === "favorites") {
            showFavorites = true
            showHistory = false
        } else if (kind === "history") {
            showHistory = true
            showFavorites = false
        } else if (kind === "all") {
            chooseCategory("الكل")
        } else {
            openSheet(from)
        }
    }

    function openSheet(from: Item): void {
        categorySheet.returnTo = from
        categorySheet.open()
    }

    function navigate(route: string): void {
        const win = ApplicationWindow.window
        if (win && typeof win.navigate === "function")
            win.navigate(route)
    }

    function chooseCategory(name: string): void {
        // The lock's row: closed, it asks for the PIN; open, it closes the lock again.
        if (name === provider.catalogue.lockedRowName) {
            if (!provider.lock.unlocked) {
                unlockDialog.ask()
            } else {
                provider.lock.lock()
                showMessage(t("تم القفل 🔒", "Locked 🔒"))
            }
            return
        }
        showFavorites = false
        showHistory = false
        provider.filterByCategoryQml(name)
    }

    // Starts playback without waiting for it.
    function startStream(entry): void {
        provider.playStreamQml(entry)
    }

    function openPlayer(): void {
        const win = ApplicationWindow.window
        if (win && typeof win.openPlayer === "function")
            win.openPlayer()
    }

    function playAndOpen(entry): void {
        startStream(entry)
        openPlayer()
    }

    function openTitle(entry): void {
        titleOpened(entry)
        const win = ApplicationWindow.window
        if (win && typeof win.push === "function")
            win.push(Qt.resolvedUrl(entry.isSeries || entry.streamType === "series"
                                     ? "SeriesDetailScreen.qml" : "MovieDetailScreen.qml"),
                     { provider: provider, entry: entry })
    }

    // A tap on a grid tile or a list row.
    function openEntry(entry): void {
        if (entry.isSeries || entry.streamType === "movie")
            openTitle(entry)
        else
            playAndOpen(entry)
    }

    // A tap on a stream row: live channels preview first and open the player on the second tap.
    function selectRow(entry): void {
        if (entry.isSeries)
            openTitle(entry)
        else if (entry.streamType !== "live")
            playAndOpen(entry)
        else if (currentStream && currentStream.id === entry.id)
            openPlayer()
        else
            startStream(entry)
    }

    function isFavorite(id: string): bool {
        return !!provider && provider.favorites.count >= 0 && provider.isFavorite(id)
    }

    function toggleFavorite(entry): void {
        provider.toggleFavoriteQml(entry)
    }

    function showMessage(text: string): void {
        toast.show(text)
    }

    // Back asks before leaving; a second request while the dialog is up opens nothing.
    function requestExit(): void {
        if (exitDialogOpen)
            return
        exitDialogOpen = true
        exitDialog.open()
    }

    // Answers a smart-pick button after the pick (a spinner covers the wait).
    function smartPick(type: string): void {
        const task = provider.smartPickQml(type)
        spinner.open()
        task.then(entry => {
            if (!home)
                return
            spinner.close()
            if (!entry) {
                showMessage(t("لا يوجد محتوى متاح بعد", "No content available yet"))
            } else if (type === "live") {
                // The pressed pick leaves with the dashboard: the focus goes to the channel's row.
                const loading = loadData("live")
                startStream(entry)
                if (loading && typeof loading.then === "function")
                    loading.then(() => Qt.callLater(() => home.focusEntry(entry)))
            } else {
                openTitle(entry)
            }
        })
    }

    // The focus on the row of `entry` in the list shown, else on the tab of the view.
    function focusEntry(entry): void {
        const body = mainPanel.body
        if (body && typeof body.focusEntry === "function" && body.focusEntry(entry.id))
            return
        tabOf(currentType).forceActiveFocus()
    }

    // A continue-watching poster, or the local entry behind a poster: a series opens, anything
    // else plays.
    function continueTap(entry): void {
        if (entry.isSeries)
            openTitle(entry)
        else
            playAndOpen(entry)
    }

    // A poster of a TMDB row: the local entry behind it, or a choice among similar titles.
    function posterTap(entry): void {
        const withLocal = local => continueTap(local)
        // Only a TMDB item has something to wait for.
        if (entry.id.startsWith("tmdb_"))
            spinner.open()
        provider.discovery.posterTapQml(entry).then(choice => {
            if (!home)
                return
            spinner.close()
            if (choice.local)
                withLocal(choice.local)
            else if (choice.similar.length === 0)
                showMessage(t("هذا المحتوى غير متوفر في قائمتك", "Not available in your library"))
            else
                similarSheet.offer(entry, choice.similar, withLocal)
        })
    }

    // "Search full library": that tab, with the title as the search.
    function searchLibrary(entry): void {
        mainPanel.searchFor(entry.name, loadData(entry.streamType))
    }

    // A tap on the preview: the second within 1.5 seconds opens the player.
    function previewTap(): void {
        previewTapCount += 1
        previewTapTimer.stop()
        if (previewTapCount >= 2) {
            previewTapCount = 0
            openPlayer()
            return
        }
        previewTapTimer.start()
    }

    // The side-by-side columns under the top bar.
    function columnOf(item: Item): Item {
        for (let p = item; p; p = p.parent) {
            if (p === sidebar || p === mainPanel || p === livePanel)
                return p
        }
        return null
    }

    // Up and Down stay in their column: the sidebar's last row does not jump into the grid, and
    // the grid's top row goes up to its header or the top bar. Out of a text editor they always
    // move (that ends the typing).
    function moveVertically(key: int): bool {
        const from = Window.activeFocusItem
        if (!from)
            return false
        if ("cursorPosition" in from) {
            FocusNavigator.move(from, key)
            return true
        }
        const to = FocusNavigator.candidate(from, key)
        const a = columnOf(from)
        const b = to ? columnOf(to) : null
        if (to && (!a || !b || a === b))
            to.forceActiveFocus()
        return true
    }

    // A view that goes away with the focus in it (the dashboard left for a tab) hands the focus
    // to the new view's tab, so the remote always has a shown item to act on.
    onCurrentTypeChanged: Qt.callLater(() => home.keepFocusShown())
    // The same when the window turns: the focus goes to the tab of the view in the new layout.
    onPortraitChanged: Qt.callLater(() => home.keepFocusShown())

    // Also when the screen comes back from another: the control that had the focus may be gone
    // meanwhile (a layout change turned the list into a grid).
    onVisibleChanged: {
        if (visible)
            Qt.callLater(() => home.keepFocusShown())
    }

    // The focus stays where it is while a shown control (or an editor) holds it.
    function keepFocusShown(): void {
        const win = ApplicationWindow.window
        const focus = win ? win.activeFocusItem : null
        const held = !!focus && focus.visible && (focus.activeFocusOnTab || "cursorPosition" in focus)
        if (home.visible && !held)
            tabOf(home.currentType).forceActiveFocus()
    }

    // Digits on the live list type a channel number; L goes back to the channel before.
    function liveKey(event): bool {
        const focus = Window.activeFocusItem
        if (currentType !== "live" || (focus && "cursorPosition" in focus))
            return false
        if (numberBox.handleKey(event))
            return true
        if (RemoteKeys.isLastChannel(event.key) && !event.isAutoRepeat) {
            provider.playLastChannelQml()
            return true
        }
        return false
    }

    Keys.onPressed: event => {
        if (liveKey(event)) {
            event.accepted = true
        } else if (event.key === Qt.Key_Guide) {
            event.accepted = true
            openGuide()
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = moveVertically(event.key)
        } else if (RemoteKeys.isBack(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                requestExit()
        }
    }

    Component.onCompleted: Qt.callLater(() => home.tabOf("dashboard").forceActiveFocus())

    ScreenBackground {
        anchors.fill: parent
    }

    TopBar {
        id: topBar

        isArabic: home.isArabic
        currentType: home.currentType
        timeFormat: provider && provider.settings ? provider.settings.timeFormat : "24"
        download: (provider && provider.download) || null
        guide: (provider && provider.guide) || null
        openedAt: home.openedAt
        onTabChosen: type => home.loadData(type)
        onNavigateRequested: route => home.navigate(route)
        onRefreshRequested: provider.loadDataQml(home.currentType, true)
        visible: !home.portrait
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 48 : 0
    }

    PortraitTopBar {
        id: mobileBar

        objectName: "mobileBar"
        isArabic: home.isArabic
        visible: home.portrait
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        height: visible ? implicitHeight : 0
        guideShown: home.currentType === "live"
        onPlaylistsRequested: home.navigate("/servers")
        onStatsRequested: home.openStats()
        onGuideRequested: home.openGuide()
    }

    BottomNav {
        id: bottomNav

        objectName: "bottomNav"
        isArabic: home.isArabic
        currentType: home.currentType
        visible: home.portrait
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: visible ? implicitHeight : 0
        onTabChosen: type => home.loadData(type)
        onSettingsRequested: home.navigate("/settings")
    }

    Item {
        anchors.top: mobileBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomNav.top

        CategorySidebar {
            id: sidebar

            provider: home.provider
            isArabic: home.isArabic
            showFavorites: home.showFavorites
            showHistory: home.showHistory
            categoryQuery: home.categoryQuery
            onCategoryQueryEdited: text => home.categoryQuery = text
            onFavoritesChosen: {
                home.showFavorites = true
                home.showHistory = false
            }
            onHistoryChosen: {
                home.showHistory = true
                home.showFavorites = false
            }
            onCategoryChosen: name => home.chooseCategory(name)
            visible: home.currentType !== "dashboard" && !home.portrait
            width: visible ? 200 : 0
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }

        MainPanel {
            id: mainPanel

            provider: home.provider
            type: home.currentType
            showHistory: home.showHistory
            showFavorites: home.showFavorites
            isArabic: home.isArabic
            currentStream: home.currentStream
            scrollMemory: home.rowScrollers
            portrait: home.portrait
            portraitColumns: HomeRules.portraitColumns(home.width)
            onSearchEdited: {
                home.showFavorites = false
                home.showHistory = false
            }
            onSheetRequested: from => home.openSheet(from)
            onChipChosen: (kind, from) => home.chooseChip(kind, from)
            onPreviewTapped: home.openPlayer()
            onGuideRequested: home.openGuide()
            onSmartPickRequested: type => home.smartPick(type)
            onContinueTapped: entry => home.continueTap(entry)
            onPosterTapped: entry => home.posterTap(entry)
            onEntryOpened: entry => home.openEntry(entry)
            onRowSelected: entry => home.selectRow(entry)
            onFavoriteToggled: entry => home.toggleFavorite(entry)
            anchors.left: sidebar.right
            anchors.right: livePanel.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }

        LivePanel {
            id: livePanel

            provider: home.provider
            isArabic: home.isArabic
            stream: home.currentStream
            previewTapCount: home.previewTapCount
            onPreviewTapped: home.previewTap()
            onOpenPlayerRequested: home.openPlayer()
            visible: home.liveChannelPlaying && !home.portrait
            width: visible ? 300 : 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }
    }

    Timer {
        id: previewTapTimer

        interval: 1500
        onTriggered: home.previewTapCount = 0
    }

    HomeExitDialog {
        id: exitDialog

        onClosed: home.exitDialogOpen = false
        onAccepted: Qt.quit()
    }

    BusyDialog {
        id: spinner
    }

    Toast {
        id: toast
    }

    ChannelNumberBox {
        id: numberBox

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 84
        anchors.rightMargin: 24
        provider: home.provider
        isArabic: home.isArabic
        onChannelChosen: channel => {
            home.startStream(channel)
            const body = mainPanel.body
            if (body && typeof body.focusEntry === "function")
                body.focusEntry(channel.id)
        }
    }

    // While a number is typed, OK takes it and Back drops it, whatever holds the focus.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: numberBox.active
        onActivated: numberBox.commit()
    }
    Shortcut {
        sequences: ["Escape"]
        enabled: numberBox.active
        onActivated: numberBox.cancel()
    }

    UnlockDialog {
        id: unlockDialog

        lock: home.provider ? home.provider.lock : null
        rtl: home.isArabic
        onUnlocked: home.showMessage(home.t("تم فتح القفل 🔓", "Unlocked 🔓"))
        onClosed: Qt.callLater(() => home.keepFocusShown())
    }

    CategorySheet {
        id: categorySheet

        // What opened the sheet takes the focus back when it closes.
        property Item returnTo: null

        isArabic: home.isArabic
        categories: home.provider ? home.provider.categories : null
        selected: home.provider ? home.provider.selectedCategory : ""
        lockedRowName: home.provider ? home.provider.catalogue.lockedRowName : ""
        unlocked: !!home.provider && home.provider.lock.unlocked
        onChosen: name => home.chooseCategory(name)
        onClosed: {
            const back = returnTo && returnTo.visible ? returnTo : home.tabOf(home.currentType)
            Qt.callLater(() => { if (back) back.forceActiveFocus() })
        }
    }

    SimilarSheet {
        id: similarSheet

        isArabic: home.isArabic
        onLibrarySearchRequested: item => home.searchLibrary(item)
    }
}
