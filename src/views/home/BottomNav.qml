import QtQuick
import Zavora

// The portrait layout's tabs along the bottom edge: four content types and the settings.
Rectangle {
    id: nav

    required property bool isArabic
    required property string currentType

    signal tabChosen(string type)
    signal settingsRequested()

    function itemOf(type: string): Item {
        for (let i = 0; i < items.count; ++i) {
            const item = items.itemAt(i)
            if (item && item.type === type)
                return item
        }
        return items.itemAt(0)
    }

    implicitHeight: 70
    color: Qt.rgba(0, 0, 0, 0.55)

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    Row {
        anchors.fill: parent

        Repeater {
            id: items

            model: [
                { type: "dashboard", glyph: "\u2302", ar: "الرئيسية", en: "Home" },
                { type: "live", glyph: "\uD83D\uDCE1", ar: "مباشر", en: "Live" },
                { type: "movie", glyph: "\uD83C\uDFAC", ar: "أفلام", en: "Movies" },
                { type: "series", glyph: "\uD83D\uDCFA", ar: "مسلسلات", en: "Series" },
                { type: "settings", glyph: "\u2699", ar: "إعدادات", en: "Settings" }
            ]

            FocusBtn {
                id: item

                required property var modelData
                readonly property string type: modelData.type
                readonly property bool selected: nav.currentType === type

                objectName: "nav_" + type
                width: nav.width / 5
                height: nav.height
                onTap: {
                    if (type === "settings")
                        nav.settingsRequested()
                    else
                        nav.tabChosen(type)
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 3

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: item.modelData.glyph
                        color: item.selected ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 20
                    }
                    Text {
                        objectName: "navLabel"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: nav.isArabic ? item.modelData.ar : item.modelData.en
                        color: item.selected ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.6)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 11
                        font.weight: item.selected ? Font.Bold : Font.Normal
                    }
                }
            }
        }
    }
}
