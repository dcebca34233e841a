import QtQuick
import QtQuick.Controls
import Zavora

// The modal frame of the playlist dialogs: centred, rounded, dark, closed by Escape or a press
// outside. The content is a traversal group of its own (a popup is one).
Popup {
    id: frame

    property bool rtl: true

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 18
        color: AppTheme.darkTheme.dialogBackground
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    Overlay.modal: DimLayer {}
}
