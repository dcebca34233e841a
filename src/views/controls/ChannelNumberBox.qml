import QtQuick
import Zavora

// The channel number typed on the remote, in a corner box: the channel is looked up 1.5 s after
// the last digit or at once on OK; a number no channel has is said so, and nothing changes.
Rectangle {
    id: box

    required property AppProvider provider
    required property bool isArabic
    // The time without a key before the number is taken (tests shorten it).
    property alias delay: entry.delay
    // What the box says after a number no channel has; empty otherwise.
    property string notice: ""

    readonly property bool active: entry.active
    readonly property string digits: entry.digits

    // The entry of the number typed.
    signal channelChosen(var channel)

    // A digit opens or extends the number; OK takes it now and Back drops it. True when the key
    // was for the box.
    function handleKey(event): bool {
        if (event.isAutoRepeat && entry.active)
            return true
        if (entry.press(event.key)) {
            notice = ""
            return true
        }
        if (!entry.active)
            return false
        if (RemoteKeys.isOk(event.key))
            entry.commit()
        else if (RemoteKeys.isBack(event.key))
            entry.cancel()
        else
            return false
        return true
    }

    function commit(): void {
        entry.commit()
    }

    function cancel(): void {
        entry.cancel()
    }

    function choose(number: int): void {
        provider.numbers.entryOfQml(number).then(channel => {
            if (!box)
                return
            if (channel) {
                box.channelChosen(channel)
            } else {
                box.notice = box.isArabic ? "لا توجد قناة بالرقم " + number : "No channel " + number
                noticeTimer.restart()
            }
        })
    }

    objectName: "channelNumberBox"
    visible: entry.active || notice !== ""
    width: Math.max(120, label.implicitWidth + 36)
    height: 64
    radius: 12
    color: Qt.rgba(0, 0, 0, 0.82)
    border.width: 2
    border.color: notice !== "" ? AppTheme.darkTheme.error : AppTheme.darkTheme.focusBlue
    z: 50

    NumberEntry {
        id: entry

        onChosen: number => box.choose(number)
    }

    Timer {
        id: noticeTimer

        interval: 2500
        onTriggered: box.notice = ""
    }

    Text {
        id: label

        objectName: "channelNumberText"
        anchors.centerIn: parent
        text: entry.active ? entry.digits : box.notice
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: entry.active ? 34 : 18
        font.bold: true
        font.letterSpacing: entry.active ? 4 : 0
    }
}
