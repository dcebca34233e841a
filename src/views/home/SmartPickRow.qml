import QtQuick
import Zavora

// "Smart Picks": one button per type, each answered with one random but sensible entry.
Column {
    id: row

    required property bool isArabic

    signal picked(string type)

    spacing: 8

    Text {
        text: row.isArabic ? "اقتراح ذكي ✨" : "Smart Picks ✨"
        width: parent.width
        // The reading side: right in Arabic, left otherwise.
        horizontalAlignment: Text.AlignLeft
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    Row {
        id: buttons

        width: parent.width
        spacing: 10

        Repeater {
            model: [
                { type: "movie", ar: "فلم لليوم", en: "Movie of the day", glyph: "\uD83C\uDFAC" },
                { type: "series", ar: "مسلسل لليوم", en: "Series of the day", glyph: "\uD83D\uDCFA" },
                { type: "live", ar: "قناة الآن", en: "Live now", glyph: "\u25C9" },
            ]

            delegate: FocusBtn {
                id: pick

                required property var modelData

                objectName: "smartPick_" + modelData.type
                width: (buttons.width - 2 * buttons.spacing) / 3
                height: 56
                onTap: row.picked(modelData.type)

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.rgba(0.18, 0.8, 0.443, 0.30) }
                        GradientStop { position: 1; color: Qt.rgba(0.18, 0.8, 0.443, 0.08) }
                    }
                    border.width: 1
                    border.color: Qt.rgba(0.18, 0.8, 0.443, 0.5)
                }

                Row {
                    anchors.centerIn: parent
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pick.modelData.glyph
                        color: AppTheme.darkTheme.accentGreen
                        font.pixelSize: 18
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.isArabic ? pick.modelData.ar : pick.modelData.en
                        color: AppTheme.darkTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
