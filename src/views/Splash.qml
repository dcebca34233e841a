import QtQuick
import QtQuick.Controls.Basic as Basic
import Zavora

// Start-up splash: brand badge, start-up progress and status over the dimmed backdrop.
ScreenBackground {
    id: splash

    objectName: "splash"

    // Start-up progress 0..1; 0 means "no figure yet" and animates the bar instead.
    property real progress: 0
    // Start-up status; empty shows the generic "initialising" text.
    property string status: ""

    readonly property string defaultStatus: "جاري التهيئة..."
    readonly property string hint: "أول مرة فقط - بعدها يفتح فوراً"
    readonly property string version: "v2.0.0"

    // Whole percent, truncated (0.999 reads 99%); "" while there is no figure. The tiny
    // addend keeps decimal fractions such as 0.29 from reading 28% through binary rounding.
    function percentText(value: real): string {
        if (!(value > 0))
            return ""
        return Math.floor(value * 100 + 1e-9) + "%"
    }

    dim: 140 / 255

    Column {
        id: column

        objectName: "splashColumn"
        anchors.centerIn: parent
        spacing: 0

        Item {
            id: badge

            objectName: "badge"
            anchors.horizontalCenter: parent.horizontalCenter
            // A Latin logo: never mirrored, so the letter-spacing correction below holds.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            width: badgeBox.width
            height: badgeBox.height

            // Soft glow: stacked translucent rounded boxes, wider and fainter outwards (the
            // falloff keeps the outer corners from reading as a box).
            // Drawn with plain rectangles so it looks the same on every scene-graph backend.
            Repeater {
                model: 18

                Rectangle {
                    required property int index

                    readonly property real spread: (index + 1) * 2
                    anchors.centerIn: parent
                    width: badgeBox.width + 2 * spread
                    height: badgeBox.height + 2 * spread
                    radius: badgeBox.radius + spread * 1.5
                    color: AppTheme.darkTheme.accentGreen
                    opacity: 0.085 * (1 - index / 18)
                }
            }

            Rectangle {
                id: badgeBox

                objectName: "badgeBox"
                width: badgeText.implicitWidth + 56
                height: badgeText.implicitHeight + 8
                radius: 12
                color: AppTheme.darkTheme.accentGreen

                Text {
                    id: badgeText

                    objectName: "badgeText"
                    anchors.centerIn: parent
                    // Letter spacing also trails the last letter; shift back half of it.
                    anchors.horizontalCenterOffset: font.letterSpacing / 2
                    text: "Kelvo"
                    color: "#000000"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 42
                    font.weight: Font.Black
                    font.letterSpacing: 5
                }
            }
        }

        Item { width: 1; height: 22 }

        Text {
            objectName: "subtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Zavora IPTV PRO"
            color: Qt.rgba(1, 1, 1, 0.70)
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Light
            font.letterSpacing: 3
        }

        Item { width: 1; height: 48 }

        Column {
            id: progressBox

            objectName: "progressBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            spacing: 10

            Basic.ProgressBar {
                id: bar

                objectName: "progressBar"
                width: parent.width
                height: 8
                from: 0
                to: 1
                value: splash.progress > 0 ? splash.progress : 0
                indeterminate: !(splash.progress > 0)

                background: Rectangle {
                    implicitWidth: 250
                    implicitHeight: 8
                    radius: 4
                    color: Qt.rgba(1, 1, 1, 0.12)
                }

                contentItem: Item {
                    implicitWidth: 250
                    implicitHeight: 8

                    // Determinate fill; anchored to the leading edge so it grows from the
                    // right in a mirrored layout.
                    Rectangle {
                        objectName: "progressFill"
                        visible: !bar.indeterminate
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: parent.width * Math.min(1, bar.position)
                        radius: 4
                        color: AppTheme.darkTheme.accentGreen
                    }

                    // Indeterminate: a segment sweeping across the track, cut to the track
                    // by arithmetic rather than clipping so its ends stay rounded.
                    Rectangle {
                        id: sweep

                        property real head
                        readonly property real span: parent.width * 0.35
                        readonly property real start: Math.max(0, head - span)
                        readonly property real end: Math.min(parent.width, head)

                        objectName: "progressSweep"
                        visible: bar.indeterminate && end > start
                        x: bar.mirrored ? parent.width - end : start
                        width: end - start
                        height: parent.height
                        radius: 4
                        color: AppTheme.darkTheme.accentGreen

                        NumberAnimation on head {
                            running: bar.indeterminate && bar.visible
                            from: 0
                            to: bar.width + sweep.span
                            duration: 1300
                            loops: Animation.Infinite
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }

            Item { width: 1; height: 2 }

            Text {
                objectName: "percentText"
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                text: splash.percentText(splash.progress)
                color: AppTheme.darkTheme.accentGreen
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }

            Text {
                objectName: "statusText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: splash.status !== "" ? splash.status : splash.defaultStatus
                color: Qt.rgba(1, 1, 1, 0.54)
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
            }

            Text {
                objectName: "hintText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: splash.hint
                color: Qt.rgba(1, 1, 1, 0.38)
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
            }
        }
    }

    Text {
        objectName: "versionText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        text: splash.version
        color: Qt.rgba(1, 1, 1, 0.24)
        font.family: AppTheme.fontFamily
        font.pixelSize: 10
    }
}
