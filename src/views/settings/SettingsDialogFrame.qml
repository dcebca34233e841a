import QtQuick
import QtQuick.Controls
import Zavora

// The modal frame of the settings dialogs: centred, dark, mirrored with the screen's language.
// Every Back key closes it (the dialogs' own keys decide what else a key does).
Popup {
    id: frame

    property bool rtl: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 20
    Overlay.modal: DimLayer {}

    background: Rectangle {
        radius: 16
        color: AppTheme.darkTheme.dialogBackground
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
}
