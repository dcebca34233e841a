import QtQuick
import Zavora

// The appearance tab: size, colour and background of the subtitles, and a preview.
Column {
    id: appearance

    // The subtitle settings shown (size, colour, background).
    required property var settings
    // The item the keys are on, 0..7, or -1.
    required property int highlightedRow
    property real previewSize: 17.6

    signal itemChosen(int index)

    readonly property real size: settings ? settings.subtitleSize : 32
    readonly property string colorName: settings ? settings.subtitleColor : "white"
    readonly property string backgroundName: settings ? settings.subtitleBackground : "semi"
    readonly property color green: AppTheme.darkTheme.accentGreen
    readonly property color blue: AppTheme.darkTheme.focusBlue

    function textColor(name: string): color {
        return name === "yellow" ? "#FFEB3B" : name === "green" ? "#4CAF50" : "white"
    }

    function backgroundColor(name: string): color {
        return name === "black" ? "black" : name === "semi" ? Qt.rgba(0, 0, 0, 0.54) : "transparent"
    }

    spacing: 8

    component Heading: Text {
        color: Qt.rgba(1, 1, 1, 0.75)
        font.family: AppTheme.fontFamily
        font.pixelSize: 13
    }

    // One item of the tab; `index` is its place in the key order 0..7.
    component AppearanceItem: Rectangle {
        id: item
        property int index: 0
        property string label: ""
        property bool current: false
        property string icon: ""
        property color swatch: "transparent"
        property bool round: false
        property bool showSwatch: false
        readonly property bool highlighted: appearance.highlightedRow === index
        readonly property bool showsFocus: highlighted

        objectName: "appearanceItem_" + index
        height: 40
        radius: 8
        color: current ? Qt.rgba(0.18, 0.8, 0.44, 0.2) : Qt.rgba(1, 1, 1, 0.06)
        border.width: highlighted ? 2.5 : current ? 2 : 0
        border.color: highlighted ? AppTheme.darkTheme.focusBlue : AppTheme.darkTheme.accentGreen

        Row {
            anchors.centerIn: parent
            spacing: 6
            PlayerIcon {
                visible: item.icon.length > 0
                name: item.icon
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                visible: item.showSwatch
                width: 16
                height: 16
                radius: item.round ? 8 : 3
                color: item.swatch
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.4)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: item.label
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: appearance.itemChosen(item.index)
        }
    }

    Item {
        width: parent.width
        height: 20
        Heading {
            anchors.left: parent.left
            text: "حجم الخط"
        }
        Text {
            objectName: "subtitleSizeValue"
            anchors.right: parent.right
            text: Math.round(appearance.size)
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
    }

    Row {
        width: parent.width
        spacing: 8
        AppearanceItem { index: 0; width: (parent.width - 8) / 2; label: "أصغر"; icon: "minus" }
        AppearanceItem { index: 1; width: (parent.width - 8) / 2; label: "أكبر"; icon: "plus" }
    }

    Heading { text: "لون الخط" }

    Row {
        width: parent.width
        spacing: 8
        AppearanceItem {
            index: 2; width: (parent.width - 16) / 3; label: "أبيض"
            showSwatch: true; round: true; swatch: appearance.textColor("white")
            current: appearance.colorName !== "yellow" && appearance.colorName !== "green"
        }
        AppearanceItem {
            index: 3; width: (parent.width - 16) / 3; label: "أصفر"
            showSwatch: true; round: true; swatch: appearance.textColor("yellow")
            current: appearance.colorName === "yellow"
        }
        AppearanceItem {
            index: 4; width: (parent.width - 16) / 3; label: "أخضر"
            showSwatch: true; round: true; swatch: appearance.textColor("green")
            current: appearance.colorName === "green"
        }
    }

    Heading { text: "خلفية الترجمة" }

    Row {
        width: parent.width
        spacing: 8
        AppearanceItem {
            index: 5; width: (parent.width - 16) / 3; label: "بدون"
            showSwatch: true; swatch: "transparent"
            current: appearance.backgroundName !== "semi" && appearance.backgroundName !== "black"
        }
        AppearanceItem {
            index: 6; width: (parent.width - 16) / 3; label: "شفاف"
            showSwatch: true; swatch: Qt.rgba(0, 0, 0, 0.54)
            current: appearance.backgroundName === "semi"
        }
        AppearanceItem {
            index: 7; width: (parent.width - 16) / 3; label: "أسود"
            showSwatch: true; swatch: "black"
            current: appearance.backgroundName === "black"
        }
    }

    // Preview
    Rectangle {
        width: parent.width
        height: 56
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.05)

        Rectangle {
            anchors.centerIn: parent
            width: previewText.implicitWidth + 16
            height: previewText.implicitHeight + 8
            radius: 4
            color: appearance.backgroundColor(appearance.backgroundName)

            Text {
                id: previewText
                objectName: "subtitlePreview"
                anchors.centerIn: parent
                text: "مثال على الترجمة - Preview"
                color: appearance.textColor(appearance.colorName)
                font.family: AppTheme.fontFamily
                font.pixelSize: Math.round(appearance.previewSize)
            }
        }
    }
}
