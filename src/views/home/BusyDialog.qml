import QtQuick
import QtQuick.Controls
import Zavora

// A modal spinner the user cannot dismiss; it covers a wait for the holder.
Popup {
    objectName: "busyDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: DimLayer {}
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 24

    background: Rectangle {
        radius: 14
        color: AppTheme.darkTheme.dialogBackground
    }

    // Keys stop here while the spinner is up.
    contentItem: BusyIndicator {
        // It holds the focus for the wait and draws none: there is nothing to choose.
        readonly property bool ownsFocus: true

        running: true
        focus: true
        Keys.onPressed: event => event.accepted = true
    }
}
