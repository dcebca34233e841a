import QtQuick
import Zavora

// The subtitle style: size by steps of two (12..50), colour, background, with a preview. The
// arrows move between the controls; Save hands the three values over, Cancel or Back drops them.
SettingsDialogFrame {
    id: dialog

    property bool isArabic: rtl
    property real size: 32
    property string color: "white"
    property string bg: "semi"

    signal saved(real size, string color, string background)

    function openWith(initialSize: real, initialColor: string, initialBackground: string): void {
        size = initialSize
        color = initialColor
        bg = initialBackground
        open()
    }

    readonly property var colors: [
        { value: "white", fill: "white" },
        { value: "yellow", fill: "yellow" },
        { value: "green", fill: "#2ECC71" }
    ]
    readonly property var backgrounds: [
        { value: "none", ar: "بدون", en: "None" },
        { value: "black", ar: "أسود", en: "Black" },
        { value: "semi", ar: "شفاف", en: "Semi" }
    ]

    objectName: "subtitleDialog"
    width: 440

    onOpened: minus.forceActiveFocus()

    contentItem: FocusScope {
        implicitHeight: content.implicitHeight
        focus: true
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key)) {
                event.accepted = true
                dialog.close()
            }
        }

        Column {
            id: content

            width: parent.width
            spacing: 16

            Text {
                objectName: "subtitleTitle"
                anchors.left: parent.left
                text: dialog.isArabic ? "إعدادات الترجمة" : "Subtitles"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }

            // Size
            Row {
                anchors.left: parent.left
                spacing: 12

                RowLabel {
                    text: dialog.isArabic ? "الحجم:" : "Size:"
                }
                TapFocus {
                    id: minus

                    objectName: "sizeMinus"
                    width: 40
                    height: 40
                    onTap: dialog.size = SettingsRules.subtitleStep(dialog.size, -1)

                    StepSquare {
                        focused: minus.isFocused
                        text: "−"
                    }
                }
                Text {
                    objectName: "sizeValue"
                    width: 44
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: Math.trunc(dialog.size)
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }
                TapFocus {
                    id: plus

                    objectName: "sizePlus"
                    width: 40
                    height: 40
                    onTap: dialog.size = SettingsRules.subtitleStep(dialog.size, 1)

                    StepSquare {
                        focused: plus.isFocused
                        text: "+"
                    }
                }
            }

            // Colour
            Row {
                anchors.left: parent.left
                spacing: 14

                RowLabel {
                    text: dialog.isArabic ? "اللون:" : "Color:"
                }
                Repeater {
                    model: dialog.colors

                    TapFocus {
                        id: swatch

                        required property var modelData
                        readonly property bool chosen: dialog.color === modelData.value

                        objectName: "color_" + modelData.value
                        width: 40
                        height: 40
                        onTap: dialog.color = modelData.value

                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: swatch.isFocused ? -6 : 0
                            radius: width / 2
                            color: "transparent"
                            border.width: swatch.isFocused ? 6 : 0
                            border.color: Qt.rgba(0.18, 0.8, 0.443, 0.6)
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: swatch.modelData.fill
                            border.width: swatch.isFocused || swatch.chosen ? 3 : 1
                            border.color: swatch.isFocused ? "white"
                                                           : swatch.chosen ? AppTheme.darkTheme.focusBlue
                                                                           : Qt.rgba(1, 1, 1, 0.3)

                            Text {
                                anchors.centerIn: parent
                                visible: swatch.chosen
                                text: "\u2713"
                                color: "black"
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                    }
                }
            }

            // Background
            Row {
                anchors.left: parent.left
                spacing: 10

                RowLabel {
                    text: dialog.isArabic ? "الخلفية:" : "BG:"
                }
                Repeater {
                    model: dialog.backgrounds

                    TapFocus {
                        id: pill

                        required property var modelData
                        readonly property bool chosen: dialog.bg === modelData.value

                        objectName: "bg_" + modelData.value
                        width: 76
                        height: 36
                        onTap: dialog.bg = modelData.value

                        Rectangle {
                            anchors.fill: parent
                            radius: 18
                            color: pill.chosen ? Qt.rgba(0.259, 0.647, 0.961, 0.2) : Qt.rgba(1, 1, 1, 0.06)
                            border.width: pill.isFocused ? 2 : pill.chosen ? 1 : 0
                            border.color: pill.isFocused ? "white" : AppTheme.darkTheme.focusBlue

                            Text {
                                anchors.centerIn: parent
                                text: dialog.isArabic ? pill.modelData.ar : pill.modelData.en
                                color: pill.chosen ? AppTheme.darkTheme.focusBlue : Qt.rgba(1, 1, 1, 0.8)
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 13
                                font.bold: pill.chosen
                            }
                        }
                    }
                }
            }

            // Preview
            Rectangle {
                width: parent.width
                height: 80
                radius: 10
                color: "#101418"

                Rectangle {
                    objectName: "previewBox"
                    anchors.centerIn: parent
                    width: preview.implicitWidth + 16
                    height: preview.implicitHeight + 6
                    radius: 4
                    visible: dialog.bg === "black" || dialog.bg === "semi"
                    color: dialog.bg === "black" ? "black" : Qt.rgba(0, 0, 0, 0.54)
                }
                Text {
                    id: preview

                    objectName: "previewText"
                    anchors.centerIn: parent
                    text: dialog.isArabic ? "معاينة" : "Preview"
                    color: dialog.color === "yellow" ? "yellow" : dialog.color === "green" ? "#2ECC71" : "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: SettingsRules.subtitlePreviewSize(dialog.size)
                }
            }

            Row {
                anchors.right: parent.right
                spacing: 10

                SettingsDialogBtn {
                    objectName: "subtitleCancel"
                    label: dialog.isArabic ? "إلغاء" : "Cancel"
                    onTap: dialog.close()
                }
                SettingsDialogBtn {
                    objectName: "subtitleSave"
                    label: dialog.isArabic ? "حفظ" : "Save"
                    isPrimary: true
                    onTap: {
                        const size = dialog.size
                        const color = dialog.color
                        const bg = dialog.bg
                        dialog.close()
                        dialog.saved(size, color, bg)
                    }
                }
            }
        }
    }

    component RowLabel: Text {
        width: 70
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        horizontalAlignment: Text.AlignLeft
        color: Qt.rgba(1, 1, 1, 0.75)
        font.family: AppTheme.fontFamily
        font.pixelSize: 14
    }

    component StepSquare: Rectangle {
        property bool focused
        property alias text: sign.text

        anchors.fill: parent
        radius: 8
        color: focused ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.1)
        border.width: focused ? 2 : 0
        border.color: "white"

        Text {
            id: sign

            anchors.centerIn: parent
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
    }
}
