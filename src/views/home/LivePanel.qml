import QtQuick
import QtQuick.Controls
import Zavora

// Beside the live list while a channel plays: the preview (two taps open the player), its
// controls, the device values for the portal website, and the server's name.
Rectangle {
    id: panel

    // The state holder: the engine and its video, the device identity, the active profile.
    required property AppProvider provider
    required property bool isArabic
    // The channel playing in the preview.
    required property var stream
    // Taps on the preview so far (the second opens the player).
    required property int previewTapCount

    signal previewTapped()
    signal openPlayerRequested()
    readonly property alias preview: preview
    property bool copied: false

    color: Qt.rgba(0, 0, 0, 0.45)
    clip: true

    Column {
        id: column

        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        FocusBtn {
            id: preview

            objectName: "preview"
            width: parent.width
            height: 170
            onTap: panel.previewTapped()

            Rectangle {
                anchors.fill: parent
                color: "black"
                radius: 6
            }

            Loader {
                anchors.fill: parent
                active: panel.visible && !!panel.stream && !!panel.provider
                        && !!panel.provider.controller
                sourceComponent: VideoOutput {
                    controller: panel.provider.controller
                    fillMode: VideoOutput.PreserveAspectFit
                }
            }

            Column {
                anchors.centerIn: parent
                visible: !panel.stream
                spacing: 6

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u25B6"
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 32
                }
                Text {
                    text: "اختر محتوى للتشغيل"
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                }
            }

            // The name along the bottom while the double-tap window is open.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 26
                visible: panel.previewTapCount === 1 && !!panel.stream
                color: Qt.rgba(0, 0, 0, 0.6)

                Text {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    text: panel.stream ? panel.stream.name : ""
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        Text {
            objectName: "previewName"
            width: parent.width
            text: panel.stream ? panel.stream.name : ""
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }

        NowNext {
            objectName: "previewNowNext"
            width: parent.width
            guide: panel.provider ? panel.provider.guide : null
            entry: panel.stream
            isArabic: panel.isArabic
        }

        // Transport controls keep their physical direction in right-to-left layouts.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            spacing: 10

            TransportButton {
                objectName: "rewindButton"
                glyph: "\u23EA"
                onTap: panel.provider.seekRelative(-30)
            }
            TransportButton {
                objectName: "playPauseButton"
                glyph: panel.provider && panel.provider.player && panel.provider.player.paused
                       ? "\u25B6" : "\u23F8"
                onTap: panel.provider.togglePlayPause()
            }
            TransportButton {
                objectName: "forwardButton"
                glyph: "\u23E9"
                onTap: panel.provider.seekRelative(30)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            TransportButton {
                objectName: "stopButton"
                glyph: "\u23F9"
                onTap: panel.provider.stopPlaybackQml()
            }
            TransportButton {
                objectName: "previewFullScreen"
                visible: !!panel.stream
                glyph: "\u2922"
                onTap: {
                    WindowControl.setFullScreen(true)
                    panel.openPlayerRequested()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.12)
        }
    }

    Column {
        id: deviceBox

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: serverLine.top
        anchors.margins: 10
        spacing: 4

        Text {
            width: parent.width
            text: (panel.isArabic ? "لإضافة/إدارة قوائم التشغيل، استخدم القيم التالية على الموقع الإلكتروني." : "To add/manage playlists, use the values below on the website.")
            wrapMode: Text.WordWrap
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }

        FocusBtn {
            objectName: "portalLink"
            width: parent.width
            height: 22
            onTap: Platform.openUrl(Platform.portalUrl)

            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                text: Platform.portalUrl
                font.underline: true
                elide: Text.ElideRight
                color: AppTheme.darkTheme.focusBlue
                font.pixelSize: 12
            }
        }

        DeviceValue {
            caption: (panel.isArabic ? "عنوان ماك" : "MAC Address")
            value: panel.provider ? panel.provider.macAddress : ""
        }

        DeviceValue {
            caption: (panel.isArabic ? "مفتاح الجهاز" : "Device Key")
            value: panel.provider ? panel.provider.deviceKey : ""
        }

        Text {
            width: parent.width
            visible: panel.copied
            text: "تم النسخ"
            color: AppTheme.darkTheme.accentGreen
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }
    }

    Text {
        id: serverLine

        objectName: "serverLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        text: panel.provider && panel.provider.activeServer && panel.provider.activeServer.name
              ? panel.provider.activeServer.name : "My Server"
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        color: Qt.rgba(1, 1, 1, 0.6)
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
    }

    Timer {
        id: copiedTimer

        interval: 1000
        onTriggered: panel.copied = false
    }

    component TransportButton: FocusBtn {
        id: round

        property string glyph

        width: 40
        height: 40
        radius: 20

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Text {
            anchors.centerIn: parent
            text: round.glyph
            color: "white"
            font.pixelSize: 16
        }
    }

    component DeviceValue: Item {
        id: device

        property string caption
        property string value

        width: parent.width
        height: 40

        Text {
            id: captionText

            objectName: "deviceCaption"
            anchors.left: parent.left
            text: device.caption
            color: Qt.rgba(1, 1, 1, 0.5)
            font.family: AppTheme.fontFamily
            font.pixelSize: 10
        }

        Text {
            anchors.top: captionText.bottom
            anchors.left: parent.left
            text: device.value
            color: "white"
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 13
        }

        FocusBtn {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 28
            height: 28
            onTap: {
                Platform.copyText(device.value)
                panel.copied = true
                copiedTimer.restart()
            }

            Text {
                anchors.centerIn: parent
                text: "\u2398"
                color: "#CCCCCC"
                font.pixelSize: 15
            }
        }
    }
}
