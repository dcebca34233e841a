import QtQuick
import QtQuick.Controls
import Zavora

// The player's settings as a grid of sixteen tiles driven by the arrows and OK. The screen edits
// a working copy and hands the whole copy to the holder after every change: each change takes
// effect and is stored at once. The screen keeps the remote's focus itself (`selectedIndex`).
Page {
    id: screen

    property AppProvider provider: AppProvider
    // The working copy, read once when the screen opens.
    property var localSettings: provider.settings
    property int selectedIndex: 0

    readonly property bool ownsFocus: true
    readonly property bool isArabic: localSettings.language === "ar"
    readonly property bool tall: height > width
    readonly property int columns: tall ? 2 : 4
    readonly property var tiles: SettingsRules.tiles(localSettings.autoPlay)
    // Set once the screen leaves, so late answers of the store open nothing.
    property bool closing: false
    readonly property bool dialogOpen: picker.visible || categoriesDialog.visible || subtitleDialog.visible
                                       || blockedDialog.visible
                                       || parentalDialog.visible || clearDialog.visible

    signal closeRequested()

    function close(): void {
        closing = true
        closeRequested()
        const win = ApplicationWindow.window
        if (win && typeof win.back === "function")
            win.back()
    }

    function save(): void {
        provider.updateSettingsQml(localSettings)
    }

    function snack(text: string): void {
        snackText.text = text
        snackBar.open()
        snackTimer.restart()
    }

    function showPicker(name: string): void {
        const p = SettingsRules.picker(name, isArabic, localSettings)
        picker.name = name
        picker.title = p.title
        picker.values = p.values
        picker.labels = p.labels
        picker.current = p.current
        picker.open()
    }

    function changeSettings(changed: var): void {
        localSettings = changed
        save()
    }

    function showHideCategories(type: string): void {
        provider.categoryCountsQml(type).then(rows => {
            if (!screen || screen.closing)
                return
            const names = []
            const counts = {}
            for (const row of rows) {
                names.push(row.name)
                counts[row.name] = row.count
            }
            categoriesDialog.type = type
            categoriesDialog.openWith(names, counts, SettingsRules.hiddenOf(localSettings, type))
        })
    }

    // Every category of the three types once, with its entries counted over them.
    function showBlockedCategories(): void {
        const names = []
        const counts = {}
        const add = rows => {
            for (const row of rows) {
                if (counts[row.name] === undefined) {
                    names.push(row.name)
                    counts[row.name] = 0
                }
                counts[row.name] += row.count
            }
        }
        provider.categoryCountsQml("live").then(live => {
            add(live)
            provider.categoryCountsQml("movie").then(movies => {
                add(movies)
                provider.categoryCountsQml("series").then(series => {
                    if (!screen || screen.closing)
                        return
                    add(series)
                    blockedDialog.openWith(names, counts, screen.localSettings.blockedCategories)
                })
            })
        })
    }

    function clearHistory(type: string): void {
        provider.clearHistoryQml(type).then(() => {
            if (!screen || screen.closing)
                return
            provider.loadDataQml("dashboard").then(() => {
                if (screen && !screen.closing)
                    screen.snack(screen.isArabic ? "تم المسح ✓" : "Cleared ✓")
            })
        })
    }

    function handleItemTap(index: int): void {
        if (index < 0 || index >= tiles.length)
            return
        const action = tiles[index].action
        if (action === "autoplay") {
            const on = !localSettings.autoPlay
            localSettings = SettingsRules.withAutoPlay(localSettings, on)
            save()
            snack(SettingsRules.autoPlayConfirmation(on, isArabic))
        } else if (action === "servers") {
            const win = ApplicationWindow.window
            if (win && typeof win.navigate === "function")
                win.navigate("/servers")
        } else if (action === "parental") {
            parentalDialog.openWith(localSettings.parentalPin)
        } else if (action === "subtitles") {
            subtitleDialog.openWith(localSettings.subtitleSize, localSettings.subtitleColor,
                                    localSettings.subtitleBackground)
        } else if (action.startsWith("history:")) {
            clearDialog.openFor(action.slice(8))
        } else if (action.startsWith("hide:")) {
            showHideCategories(action.slice(5))
        } else if (SettingsRules.picker(action, isArabic, localSettings).title !== undefined) {
            showPicker(action)
        }
    }

    objectName: "settingsScreen"
    focus: true
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true
    background: ScreenBackground {}

    // A fresh copy of the settings in force; later notifications of the holder do not redraw.
    Component.onCompleted: {
        localSettings = provider.settings
        Qt.callLater(() => { if (screen) screen.forceActiveFocus() })
    }

    Keys.onPressed: event => {
        const key = event.key
        if (RemoteKeys.isBack(key)) {
            event.accepted = true
            close()
            return
        }
        if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select) {
            event.accepted = true
            handleItemTap(selectedIndex)
            return
        }
        const to = SettingsRules.move(key, isArabic, selectedIndex)
        if (to < 0)
            return
        event.accepted = true
        selectedIndex = to
    }

    readonly property var glyphs: ({
        "grid": "\u25A6", "language": "\uD83C\uDF10", "playlist": "\u2261", "lock": "\uD83D\uDD12",
        "history": "\u21BA", "hidden": "\u25CC", "sweep": "\u2672", "delete": "\u2715",
        "sort": "\u21C5", "antenna": "\uD83D\uDCE1", "pip": "\u29C9", "subtitles": "\u2263",
        "clock": "\u23F1", "next": "\u23ED"
    })

    Row {
        id: header

        x: 24
        y: 18
        width: parent.width - 48
        height: 40
        spacing: 12

        Text {
            text: screen.isArabic ? "\u2192" : "\u2190"
            color: "white"
            font.pixelSize: 24
            anchors.verticalCenter: parent.verticalCenter
            TapHandler {
                onTapped: screen.close()
            }
        }
        Rectangle {
            width: badge.implicitWidth + 14
            height: 22
            radius: 6
            color: AppTheme.darkTheme.accentGreen
            anchors.verticalCenter: parent.verticalCenter

            Text {
                id: badge

                anchors.centerIn: parent
                text: "kelvo"
                font.italic: true
                font.weight: Font.Bold
                font.pixelSize: 12
                color: "black"
            }
        }
        Text {
            objectName: "settingsTitle"
            text: screen.isArabic ? "| الإعدادات" : "| Settings"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Grid {
        id: grid

        readonly property real tileWidth: (width - (screen.columns - 1) * spacing) / screen.columns

        objectName: "settingsGrid"
        anchors.top: header.bottom
        anchors.topMargin: 18
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        columns: screen.columns
        spacing: 10

        Repeater {
            model: screen.tiles

            Rectangle {
                id: tile

                required property var modelData
                required property int index
                // A dialog on top holds the focus; the grid draws none meanwhile.
                readonly property bool showsFocus: screen.selectedIndex === index && !screen.dialogOpen
                readonly property string label: screen.isArabic ? modelData.labelAr : modelData.labelEn

                objectName: "tile_" + index
                width: grid.tileWidth
                height: grid.tileWidth / (screen.tall ? 3.2 : 2.8)
                radius: 12
                border.width: showsFocus ? 2.5 : 0
                border.color: "#42A5F5"
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: tile.showsFocus ? "#2E7D32" : "#1E2A1E"
                    }
                    GradientStop {
                        position: 1
                        color: tile.showsFocus ? "#1B5E20" : "#121A12"
                    }
                }
                Behavior on border.width {
                    NumberAnimation { duration: 150 }
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: 16
                    color: "transparent"
                    border.width: 3
                    border.color: "#5542A5F5"
                    visible: tile.showsFocus
                }

                Row {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.glyphs[tile.modelData.icon] || ""
                        color: tile.showsFocus ? "#42A5F5" : "#B3FFFFFF"
                        font.pixelSize: 22
                    }
                    Text {
                        objectName: "tileLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 40
                        horizontalAlignment: Text.AlignLeft
                        text: tile.label
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: tile.showsFocus ? "white" : "#D2FFFFFF"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }

                TapHandler {
                    onTapped: {
                        screen.selectedIndex = tile.index
                        screen.handleItemTap(tile.index)
                    }
                }
            }
        }
    }

    // Above the dialogs too: a wrong PIN is told while its dialog stays open.
    Popup {
        id: snackBar

        objectName: "snackBar"
        parent: Overlay.overlay
        x: (parent ? parent.width - width : 0) / 2
        y: (parent ? parent.height : 0) - height - 24
        width: snackText.implicitWidth + 40
        height: 44
        padding: 0
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 10
            color: "#2ECC71"
        }

        Text {
            id: snackText

            objectName: "snackText"
            anchors.centerIn: parent
            color: "black"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }

        Timer {
            id: snackTimer

            interval: 2000
            onTriggered: snackBar.close()
        }
    }

    PickerDialog {
        id: picker

        property string name

        // The choice is written into the working copy and stored at once.
        onChosen: value => {
            screen.localSettings = SettingsRules.withPick(screen.localSettings, name, value)
            screen.save()
        }
        rtl: screen.isArabic
        onClosed: screen.forceActiveFocus()
    }

    CategoriesDialog {
        id: categoriesDialog

        property string type

        rtl: screen.isArabic
        onSaved: hidden => {
            screen.changeSettings(SettingsRules.withHidden(screen.localSettings, type, hidden))
            screen.snack(screen.isArabic ? "تم الحفظ ✓" : "Saved ✓")
        }
        onClosed: screen.forceActiveFocus()
    }

    CategoriesDialog {
        id: blockedDialog

        objectName: "blockedDialog"
        rtl: screen.isArabic
        title: screen.isArabic ? "الفئات المحظورة" : "Blocked Categories"
        countWord: screen.isArabic ? "محظورة" : "blocked"
        onSaved: blocked => {
            screen.changeSettings(SettingsRules.withBlocked(screen.localSettings, blocked))
            screen.snack(screen.isArabic ? "تم الحفظ ✓" : "Saved ✓")
        }
        onClosed: screen.forceActiveFocus()
    }

    SubtitleDialog {
        id: subtitleDialog

        rtl: screen.isArabic
        onSaved: (size, color, background) => {
            screen.changeSettings(SettingsRules.withSubtitleStyle(screen.localSettings, size, color, background))
        }
        onClosed: screen.forceActiveFocus()
    }

    ParentalDialog {
        id: parentalDialog

        lock: screen.provider ? screen.provider.lock : null
        rtl: screen.isArabic
        onCategoriesRequested: screen.showBlockedCategories()
        onConfirmed: outcome => {
            if (outcome.done)
                screen.changeSettings(SettingsRules.withPin(screen.localSettings, outcome.pin))
            screen.snack(outcome.message)
        }
        onClosed: screen.forceActiveFocus()
    }

    ClearHistoryDialog {
        id: clearDialog

        rtl: screen.isArabic
        onConfirmed: type => screen.clearHistory(type)
        onClosed: screen.forceActiveFocus()
    }
}
