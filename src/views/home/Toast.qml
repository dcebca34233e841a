import QtQuick
import QtQuick.Controls
import Zavora

// A short message at the bottom of the screen for 2 seconds.
Popup {
    id: toast

    property string text

    function show(message: string): void {
        text = message
        open()
        hideTimer.restart()
    }

    objectName: "toast"
    parent: Overlay.overlay
    x: (parent.width - width) / 2
    y: parent.height - height - 40
    closePolicy: Popup.NoAutoClose
    padding: 12
    focus: false

    background: Rectangle {
        radius: 8
        color: "#323232"
    }

    contentItem: Text {
        objectName: "toastText"
        text: toast.text
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 14
    }

    Timer {
        id: hideTimer

        interval: 2000
        onTriggered: toast.close()
    }
}
