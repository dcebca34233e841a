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

                // Narrow buttons (a portrait window) put the icon over a smaller label.
                Grid {
                    readonly property bool narrow: pick.width < 170

                    anchors.centerIn: parent
                    columns: narrow ? 1 : 2
                    spacing: narrow ? 2 : 8
                    horizontalItemAlignment: Grid.AlignHCenter
                    verticalItemAlignment: Grid.AlignVCenter

                    Text {
                        text: pick.modelData.glyph
                        color: AppTheme.darkTheme.accentGreen
                        font.pixelSize: parent.narrow ? 15 : 18
                    }

                    Text {
                        width: Math.min(implicitWidth, pick.width - 12)
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        text: row.isArabic ? pick.modelData.ar : pick.modelData.en
                        color: AppTheme.darkTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: parent.narrow ? 12 : 15
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
