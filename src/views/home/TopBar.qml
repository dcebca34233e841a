import QtQuick
import Zavora

// Tabs, the download indicator, the tool buttons, the clock and the badge.
Item {
    id: bar

    required property var home
    readonly property var provider: home.provider
    readonly property alias homeTab: homeTab

    Row {
        id: tabs

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        TabButton {
            id: homeTab

            objectName: "tab_dashboard"
            label: bar.home.t("الرئيسية", "Home")
            selected: bar.home.currentType === "dashboard"
            onTap: bar.home.loadData("dashboard")
        }
        TabButton {
            objectName: "tab_live"
            label: bar.home.t("مباشر", "Live")
            selected: bar.home.currentType === "live"
            onTap: bar.home.loadData("live")
        }
        TabButton {
            objectName: "tab_movie"
            label: bar.home.t("أفلام", "Movies")
            selected: bar.home.currentType === "movie"
            onTap: bar.home.loadData("movie")
        }
        TabButton {
            objectName: "tab_series"
            label: bar.home.t("مسلسلات", "Series")
            selected: bar.home.currentType === "series"
            onTap: bar.home.loadData("series")
        }

        DownloadChip {
            anchors.verticalCenter: parent.verticalCenter
            home: bar.home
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
            onTap: bar.home.navigate("/servers")
        }
        ToolButton {
            objectName: "settingsButton"
            glyph: "\u2699"
            onTap: bar.home.navigate("/settings")
        }

        ClockWidget {
            anchors.verticalCenter: parent.verticalCenter
            timeFormat: bar.provider && bar.provider.settings ? bar.provider.settings.timeFormat
                                                              : "24"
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

        home: bar.home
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
