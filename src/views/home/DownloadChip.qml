import QtQuick
import QtQuick.Controls
import Zavora

// The background download's progress, then "Ready" for the first 10 seconds of the screen.
Rectangle {
    id: chip

    required property BackgroundDownload download
    required property bool isArabic
    // When the screen opened (ms since 1970): "Ready" shows for its first 10 seconds.
    required property double openedAt

    readonly property bool downloading: !!download
                                        && (download.movieLoadState === "loading"
                                            || download.seriesLoadState === "loading")
    readonly property var percent: download && download.bgPercent !== undefined
                                   && download.bgPercent !== null ? download.bgPercent : undefined
    property bool fresh: true
    readonly property string mode: downloading && percent !== undefined ? "loading"
                                 : (fresh && !!download && download.movieLoadState === "done"
                                    && download.seriesLoadState === "done") ? "ready" : ""

    objectName: "downloadChip"
    visible: mode !== ""
    width: visible ? content.implicitWidth + 16 : 0
    height: 26
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: Qt.rgba(0.18, 0.8, 0.443, 0.5)

    // "Ready" shows only while fewer than 10 seconds have passed since the screen opened.
    Timer {
        interval: Math.max(0, chip.openedAt + 10000 - Date.now())
        running: chip.fresh
        onTriggered: chip.fresh = false
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        BusyIndicator {
            visible: chip.mode === "loading"
            running: visible
            width: 16
            height: 16
            padding: 0
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            visible: chip.mode === "ready"
            text: "\u2714"
            color: AppTheme.darkTheme.accentGreen
            font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            objectName: "downloadChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.mode === "loading"
                  ? (chip.isArabic ? "تحميل " : "Loading ") + Math.round(chip.percent) + "%"
                  : (chip.isArabic ? "مكتمل" : "Ready")
            color: AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }
}
