import QtQuick
import Zavora

// Time of day for the top bar, refreshed every 30 seconds (it may lag by that much).
Rectangle {
    id: clock

    // "12" for the 12-hour form with AM/PM; anything else gives the 24-hour form.
    property string timeFormat: "24"
    property date now: new Date()

    // "12": hour 1..12 without leading zero, minutes, then AM or PM; else HH:mm.
    function formatTime(time: date, format: string): string {
        const h = time.getHours()
        const mm = String(time.getMinutes()).padStart(2, "0")
        if (format === "12")
            return (h % 12 === 0 ? 12 : h % 12) + ":" + mm + (h < 12 ? " AM" : " PM")
        return String(h).padStart(2, "0") + ":" + mm
    }

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 26
    radius: 6
    color: Qt.rgba(1, 1, 1, 0.08)

    Text {
        id: label

        objectName: "clockText"
        anchors.centerIn: parent
        text: clock.formatTime(clock.now, clock.timeFormat)
        color: AppTheme.darkTheme.text
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 13
    }

    // Stops with the clock: the timer is a child and goes when the clock is destroyed.
    Timer {
        interval: 30000
        repeat: true
        running: true
        onTriggered: clock.now = new Date()
    }
}
