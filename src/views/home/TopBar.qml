import QtQuick
import Zavora

// Tabs, the download indicator, the tool buttons, the clock and the badge.
Item {
    id: bar

    required property bool isArabic
    // "dashboard", "live", "movie" or "series".
    required property string currentType
    required property string timeFormat
    required property BackgroundDownload download
    property Guide guide: null
    required property double openedAt
    readonly property alias homeTab: homeTab

    function tabOf(type: string): Item {
        return type === "live" ? liveTab : type === "movie" ? movieTab : type === "series" ? seriesTab : homeTab
    }

    signal tabChosen(string type)
    signal navigateRequested(string route)
    // Confirmed in the refresh dialog.
    signal refreshRequested()

    Row {
        id: tabs

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        TabButton {
            id: homeTab

            objectName: "tab_dashboard"
            label: (bar.isArabic ? "الرئيسية" : "Home")
            selected: bar.currentType === "dashboard"
            onTap: bar.tabChosen("dashboard")
        }
        TabButton {
            id: liveTab

            objectName: "tab_live"
            label: (bar.isArabic ? "مباشر" : "Live")
            selected: bar.currentType === "live"
            onTap: bar.tabChosen("live")
        }
        TabButton {
            id: movieTab

            objectName: "tab_movie"
            label: (bar.isArabic ? "أفلام" : "Movies")
            selected: bar.currentType === "movie"
            onTap: bar.tabChosen("movie")
        }
        TabButton {
            id: seriesTab

            objectName: "tab_series"
            label: (bar.isArabic ? "مسلسلات" : "Series")
            selected: bar.currentType === "series"
            onTap: bar.tabChosen("series")
        }

        DownloadChip {
            anchors.verticalCenter: parent.verticalCenter
            download: bar.download
            isArabic: bar.isArabic
            openedAt: bar.openedAt
        }

        GuideChip {
            anchors.verticalCenter: parent.verticalCenter
            guide: bar.guide
            isArabic: bar.isArabic
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        ToolButton {
            objectName: "refreshButton"
            glyph: "\u27F3"
            onTap: refreshDialog.open()
        }
        ToolButton {
            objectName: "fullScreenButton"
            glyph: WindowControl.fullScreen ? "\u2923" : "\u2922"
            onTap: WindowControl.setFullScreen(!WindowControl.isFullScreen())
        }
        ToolButton {
            objectName: "playlistsButton"
            glyph: "\u2630"
            onTap: bar.navigateRequested("/servers")
        }
        ToolButton {
            objectName: "settingsButton"
            glyph: "\u2699"
            onTap: bar.navigateRequested("/settings")
        }

        ClockWidget {
            anchors.verticalCenter: parent.verticalCenter
            timeFormat: bar.timeFormat
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: badge.implicitWidth + 16
            height: 26
            radius: 6
            color: AppTheme.darkTheme.accentGreen

            Text {
                id: badge

                anchors.centerIn: parent
                text: "Kelvo"
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Black
            }
        }
    }

    RefreshDialog {
        id: refreshDialog

        isArabic: bar.isArabic
        onConfirmed: bar.refreshRequested()
    }

    component TabButton: FocusBtn {
        id: tab

        property string label
        property bool selected

        width: tabText.implicitWidth + 28
        height: 34

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: tab.selected ? Qt.rgba(0.18, 0.8, 0.443, 0.18) : "transparent"
            border.width: tab.selected ? 1.5 : 0
            border.color: AppTheme.darkTheme.accentGreen
        }

        Text {
            id: tabText

            anchors.centerIn: parent
            text: tab.label
            color: tab.selected ? AppTheme.darkTheme.accentGreen : AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            font.weight: tab.selected ? Font.Bold : Font.Normal
        }
    }

    component ToolButton: FocusBtn {
        id: tool

        property string glyph

        width: 34
        height: 34

        Text {
            anchors.centerIn: parent
            text: tool.glyph
            color: AppTheme.darkTheme.text
            font.pixelSize: 18
        }
    }
}
