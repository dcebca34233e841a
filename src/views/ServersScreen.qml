import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavora

// Route "/servers": the registered playlists, their menu, edit and delete dialogs, the add
// dialog, and the device values the portal asks for. Reads everything from the state holder.
FocusScope {
    id: screen

    objectName: "serversScreen"

    // The state holder; tests hand in their own.
    property AppProvider provider: AppProvider

    readonly property bool rtl: !provider || !provider.settings || provider.settings.language === "ar"
    // Taller than wide, or narrower than 700: one scrolling column.
    readonly property bool portrait: height > width || width < 700
    readonly property Item firstCardFocus: panel ? panel.firstCard : null
    readonly property Item panel: portrait ? portraitPanel : landscapePanel
    readonly property bool isLoading: !!(provider && provider.isLoading)

    // Lives as long as the screen; callbacks of finished operations check it first.
    readonly property var guard: ({ alive: true })
    // The card whose dialog is open, to give the focus back to it.
    property Item opener: null
    // The id of the playlist whose card opened the dialogs (empty for the add card).
    property string openerId: ""

    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true

    Component.onDestruction: guard.alive = false

    Component.onCompleted: Qt.callLater(() => {
        if (screen.guard.alive && screen.firstCardFocus && screen.activeFocus)
            screen.firstCardFocus.forceActiveFocus()
    })
    onActiveFocusChanged: {
        if (activeFocus && Window.activeFocusItem === screen && firstCardFocus)
            firstCardFocus.forceActiveFocus()
    }

    // Connecting replaced this screen with the home screen. As a pushed route it asks the root
    // view; as the start screen's content the start screen follows the active playlist itself.
    function _goHome(): void {
        const app = ApplicationWindow.window
        if (StackView.view && app && app.replaceWith)
            app.replaceWith("/home")
    }

    function _back(): bool {
        const app = ApplicationWindow.window
        return StackView.view && app && app.back ? app.back() : false
    }

    function _isInPanel(item): bool {
        for (let p = item; p; p = p.parent) {
            if (p === screen.panel)
                return true
        }
        return false
    }

    function _restoreFocus(): void {
        if (!guard.alive)
            return
        // A saved edit moves the playlist's row to the end of the list: its card, not the
        // cell that opened the dialog, gets the focus back.
        const card = openerId !== "" ? panel.cardOf(openerId) : null
        if (card)
            card.forceActiveFocus()
        else if (opener && opener.visible)
            opener.forceActiveFocus()
        else
            screen.forceActiveFocus()
        opener = null
        openerId = ""
    }

    function _connect(profile): void {
        const guard = screen.guard
        provider.activateServerQml(profile).then(activated => {
            if (guard.alive && activated)
                screen._goHome()
        })
    }

    function _showServerActionDialog(profile, card: Item): void {
        opener = card
        openerId = profile.id
        actionDialog.profile = profile
        actionDialog.locked = !!profile.isLocked
        const active = provider.activeServer
        actionDialog.isConnected = !!active && active.id === profile.id
        actionDialog.selectedIndex = 0
        actionDialog.open()
    }

    function _showEditServerDialog(profile): void {
        editDialog.profile = profile
        editDialog.open()
    }

    function _showDeleteDialog(profile): void {
        deleteDialog.profile = profile
        deleteDialog.open()
    }

    function _showAddDialog(card: Item): void {
        opener = card
        addDialog.open()
    }

    function _onAdd(profile): void {
        const guard = screen.guard
        provider.addAndActivateServerQml(profile).then(activated => {
            if (guard.alive && activated)
                screen._goHome()
        })
    }

    function _showCopied(): void {
        copiedToast.show()
    }

    // Keys the focused element declined.
    Keys.onPressed: event => {
        if (RemoteKeys.isBack(event.key) && !event.isAutoRepeat) {
            if (_back())
                event.accepted = true
            return
        }
        if (RemoteKeys.isArrow(event.key)) {
            // Left to the directional traversal; afterwards a focus outside the grid goes back
            // to its first card.
            Qt.callLater(() => {
                if (!screen.guard.alive || !screen.firstCardFocus)
                    return
                if (!screen._isInPanel(screen.Window.activeFocusItem))
                    screen.firstCardFocus.forceActiveFocus()
            })
        }
    }

    ScreenBackground {
        anchors.fill: parent
    }

    Item {
        id: header

        objectName: "serversHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        height: 40

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 16
                height: 24
                radius: 6
                color: AppTheme.darkTheme.accentGreen

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: "Kelvo"
                    color: "black"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                    font.bold: true
                }
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "السيرفرات"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 22
                font.bold: true
            }
        }
    }

    Item {
        id: body

        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20

        // Wide layout: the grid (7 parts) and the device panel (3 parts), 20 apart.
        Item {
            objectName: "landscapeLayout"
            anchors.fill: parent
            visible: !screen.portrait

            Flickable {
                id: landscapeScroll

                objectName: "panelScroll"
                // Anchored, so that the mirrored layout puts the grid on the right.
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: (parent.width - 20) * 0.7
                contentHeight: landscapePanel.height + 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                PlaylistPanel {
                    id: landscapePanel

                    // Directional moves stay among the cards.
                    FocusNavigation.group: true
                    y: 4
                    width: landscapeScroll.width
                    height: implicitHeight
                    enabled: !screen.portrait
                    provider: screen.provider
                    onCardChosen: (profile, card) => screen._showServerActionDialog(profile, card)
                    onAddChosen: card => screen._showAddDialog(card)
                }
            }

            DevicePanel {
                anchors.right: parent.right
                width: (parent.width - 20) * 0.3
                height: parent.height
                provider: screen.provider
                onCopied: screen._showCopied()
            }
        }

        // Narrow layout: one column, the device card above the grid.
        Flickable {
            id: portraitScroll

            objectName: "portraitLayout"
            anchors.fill: parent
            visible: screen.portrait
            contentHeight: portraitColumn.height + 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: portraitColumn

                width: portraitScroll.width
                spacing: 16

                DeviceCard {
                    width: parent.width
                    height: implicitHeight
                    provider: screen.provider
                    onCopied: screen._showCopied()
                }

                PlaylistPanel {
                    id: portraitPanel

                    width: parent.width
                    height: implicitHeight
                    enabled: screen.portrait
                    provider: screen.provider
                    onCardChosen: (profile, card) => screen._showServerActionDialog(profile, card)
                    onAddChosen: card => screen._showAddDialog(card)
                }
            }
        }
    }

    Column {
        id: footer

        objectName: "serversFooter"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 2

        Repeater {
            model: [".لا يبيع كيلفو قوائم التشغيل أو الاشتراكات",
                    ".كيلفو هو مشغل وسائط عام ولا يتضمن أي محتوى أو قوائم تشغيل",
                    "الإصدار : 2.1.3"]

            Text {
                required property string modelData

                width: footer.width
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                color: Qt.rgba(1, 1, 1, 0.4)
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
            }
        }
    }

    // Shown over everything while a playlist connects; takes all pointer input.
    Rectangle {
        objectName: "loadingLayer"
        anchors.fill: parent
        visible: screen.isLoading
        color: Qt.rgba(0, 0, 0, 0.87)
        z: 10

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
            Material.accent: AppTheme.darkTheme.accentGreen
        }
    }

    Rectangle {
        id: copiedToast

        objectName: "copiedToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 70
        width: toastText.implicitWidth + 32
        height: 40
        radius: 8
        color: "#323232"
        visible: false
        z: 11

        function show(): void {
            visible = true
            toastTimer.restart()
        }

        Text {
            id: toastText

            anchors.centerIn: parent
            text: "تم النسخ"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }

        Timer {
            id: toastTimer

            interval: 1000
            onTriggered: copiedToast.visible = false
        }
    }

    ServerActionDialog {
        id: actionDialog

        rtl: screen.rtl
        onConnectChosen: {
            const profile = actionDialog.profile
            close()
            screen._connect(profile)
        }
        onEditChosen: {
            const profile = actionDialog.profile
            close()
            screen._showEditServerDialog(profile)
        }
        onDeleteChosen: {
            const profile = actionDialog.profile
            close()
            screen._showDeleteDialog(profile)
        }
        onClosed: {
            if (!editDialog.visible && !deleteDialog.visible)
                screen._restoreFocus()
        }
    }

    EditServerDialog {
        id: editDialog

        rtl: screen.rtl
        onSave: edited => {
            const guard = screen.guard
            screen.provider.addServerQml(edited).then(() => {
                if (guard.alive)
                    editDialog.close()
            })
        }
        onClosed: screen._restoreFocus()
    }

    DeleteServerDialog {
        id: deleteDialog

        rtl: screen.rtl
        onConfirmed: screen.provider.deleteServerQml(deleteDialog.profile.id)
        onClosed: screen._restoreFocus()
    }

    AddPlaylistDialog {
        id: addDialog

        rtl: screen.rtl
        provider: screen.provider
        onAdded: profile => screen._onAdd(profile)
        onClosed: screen._restoreFocus()
    }
}
