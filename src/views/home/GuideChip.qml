import QtQuick
import QtQuick.Controls
import Zavora

// The guide's download, beside the catalogue's: shown while it runs.
Rectangle {
    id: chip

    property Guide guide: null
    required property bool isArabic

    objectName: "guideChip"
    visible: !!guide && guide.busy
    width: visible ? content.implicitWidth + 16 : 0
    height: 26
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: Qt.rgba(0.16, 0.47, 0.95, 0.5)

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        BusyIndicator {
            running: chip.visible
            width: 16
            height: 16
            padding: 0
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            objectName: "guideChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: (chip.isArabic ? "الدليل" : "Guide")
                  + (chip.guide && chip.guide.progress >= 0 ? " " + Math.round(chip.guide.progress * 100) + "%" : "…")
            color: AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }
}
