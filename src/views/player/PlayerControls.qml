import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavora

// The controls overlay: title bar on top, progress and buttons at the bottom. Areas without a
// control let taps through to the screen, which hides the overlay.
Item {
    id: controls

    // The entry playing.
    required property var stream
    required property bool isLive
    // Seconds.
    required property real position
    required property real duration
    // The control row (maps of id, icon, label, isPrimary) and the one with the focus.
    required property var buttons
    required property int focusedButton
    // Live channels show what is on.
    property Guide guide: null
    property bool isArabic: true
    // A past programme playing from the archive: {title, start, stop}.
    property var archive: ({})

    // The close button: a live channel leaves at once, anything else asks first.
    signal closeRequested()
    // A tap on a button of the row, and a move of the progress slider (seconds).
    signal buttonTapped(int index)
    signal seekRequested(real seconds)

    // Top bar
    Rectangle {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 110
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.85) }
            GradientStop { position: 1.0; color: "transparent" }
        }

        Rectangle {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.top: parent.top
            anchors.topMargin: 20
            width: 48
            height: 48
            radius: 24
            color: Qt.rgba(1, 1, 1, 0.15)

            PlayerIcon {
                anchors.centerIn: parent
                width: 26
                height: 26
                name: "back"
                // The arrow points the way out: right in a right-to-left layout.
                transform: Scale {
                    origin.x: 13
                    xScale: controls.LayoutMirroring.enabled ? -1 : 1
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: controls.closeRequested()
            }
        }

        Column {
            anchors.left: backButton.right
            anchors.leftMargin: 16
            anchors.right: liveBadge.visible ? liveBadge.left : parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: backButton.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: controls.stream ? controls.stream.name : ""
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                width: parent.width
                visible: text.length > 0
                text: controls.stream ? controls.stream.categoryName : ""
                color: AppTheme.darkTheme.accentGreen
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                objectName: "archiveTitle"
                width: parent.width
                visible: controls.archive.title !== undefined
                text: visible ? "\u23EA " + controls.archive.title + "  "
                                + Qt.formatTime(new Date(controls.archive.start * 1000), "hh:mm") + " – "
                                + Qt.formatTime(new Date(controls.archive.stop * 1000), "hh:mm") : ""
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }

            NowNext {
                objectName: "controlsNowNext"
                width: Math.min(parent.width, 520)
                guide: controls.isLive ? controls.guide : null
                entry: controls.stream
                isArabic: controls.isArabic
            }
        }

        Rectangle {
            id: liveBadge
            visible: controls.isLive
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: backButton.verticalCenter
            width: 56
            height: 26
            radius: 6
            color: "#E53935"

            Text {
                anchors.centerIn: parent
                text: "LIVE"
                color: "white"
                font.bold: true
                font.pixelSize: 13
            }
        }
    }

    // Bottom area
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bottomColumn.implicitHeight + 60
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
        }

        Column {
            id: bottomColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            spacing: 12

            // Media controls keep their physical direction: back on the left, forward on the right.
            Row {
                id: progressRow
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                width: parent.width
                spacing: 12
                visible: !controls.isLive && Math.floor(controls.duration) >= 1

                Text {
                    id: positionText
                    anchors.verticalCenter: parent.verticalCenter
                    text: PlayerRules.clockText(controls.position)
                    color: "white"
                    font.pixelSize: 14
                }

                Slider {
                    id: slider
                    objectName: "progressSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - positionText.width - durationText.width - 2 * parent.spacing
                    from: 0
                    to: 1
                    focusPolicy: Qt.NoFocus
                    Material.accent: AppTheme.darkTheme.accentGreen
                    value: controls.duration > 0
                           ? Math.min(1, Math.max(0, Math.floor(controls.position) / Math.floor(controls.duration)))
                           : 0
                    onMoved: controls.seekRequested(Math.floor(Math.floor(controls.duration) * value))
                }

                Text {
                    id: durationText
                    anchors.verticalCenter: parent.verticalCenter
                    text: PlayerRules.clockText(controls.duration)
                    color: "white"
                    font.pixelSize: 14
                }
            }

            Row {
                objectName: "buttonRow"
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                Repeater {
                    model: controls.buttons

                    ControlButton {
                        required property var modelData
                        required property int index
                        objectName: "controlButton_" + modelData.id
                        icon: modelData.icon
                        label: modelData.label
                        isPrimary: modelData.isPrimary
                        focused: index === controls.focusedButton
                        onClicked: {
                            controls.buttonTapped(index)
                        }
                    }
                }
            }
        }
    }
}
