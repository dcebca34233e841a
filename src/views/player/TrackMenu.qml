import QtQuick
import QtQuick.Controls
import Zavora

// The player's track menu: subtitle track, audio track and subtitle appearance. Its state
// (tab, row, choices, labels) is the screen's, which keeps it between openings; the menu shows it
// and reports each move and choice.
Item {
    id: menu

    // The subtitle settings (size, colour, background).
    required property var settings
    // 0 subtitles, 1 audio, 2 appearance; the row the keys are on.
    required property int tab
    required property int row
    required property var subtitleLabels
    required property var audioLabels
    // -1: subtitles off.
    required property int selectedSubtitle
    required property int selectedAudio

    signal tabSet(int tab)
    signal rowSet(int row)
    // -1 turns subtitles off.
    signal subtitleChosen(int index)
    signal audioChosen(int index)
    signal appearanceChosen(int item)
    signal closeRequested()

    readonly property int rowCount: tab === 0 ? subtitleLabels.length + 1
                                              : tab === 1 ? audioLabels.length : 8
    readonly property var tabRows: tab === 0 ? ["مغلقة"].concat(subtitleLabels)
                                             : tab === 1 ? audioLabels : []
    readonly property int activeRow: tab === 0 ? selectedSubtitle + 1 : selectedAudio
    readonly property real previewSize: Math.min(26, Math.max(12, (settings ? settings.subtitleSize : 32) * 0.55))

    readonly property color green: AppTheme.darkTheme.accentGreen
    readonly property color blue: AppTheme.darkTheme.focusBlue

    function setTab(t: int): void {
        tabSet(t)
        rowSet(0)
    }

    function close(): void {
        closeRequested()
    }

    // Every key-down reaches here while the menu is shown.
    function handleKey(key: int): void {
        if (RemoteKeys.isBack(key)) {
            close()
            return
        }
        if (tab === 2) {
            if (key === Qt.Key_Left)
                setTab(1)
            else if (key === Qt.Key_Right)
                setTab(0)
            else if (key === Qt.Key_Up)
                rowSet(Math.max(0, row - 1))
            else if (key === Qt.Key_Down)
                rowSet(Math.min(7, row + 1))
            else if (RemoteKeys.isOk(key))
                appearanceChosen(row)
            return
        }
        if (key === Qt.Key_Up) {
            if (row > 0)
                rowSet(row - 1)
        } else if (key === Qt.Key_Down) {
            if (row < rowCount - 1)
                rowSet(row + 1)
        } else if (key === Qt.Key_Left) {
            setTab(tab === 0 ? 2 : 0)
        } else if (key === Qt.Key_Right) {
            setTab(tab + 1)
        } else if (RemoteKeys.isOk(key) && rowCount > 0) {
            if (tab === 1)
                audioChosen(row)
            else
                subtitleChosen(row - 1)
        }
    }

    function tapRow(r: int): void {
        rowSet(r)
        if (tab === 1)
            audioChosen(r)
        else
            subtitleChosen(r - 1)
        closeLater.start()
    }

    Timer {
        id: closeLater
        interval: 300
        onTriggered: menu.close()
    }

    // Dimmed screen; a tap outside the panel closes the menu.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.85)
        MouseArea {
            anchors.fill: parent
            onClicked: menu.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "trackMenuPanel"
        anchors.centerIn: parent
        width: 400
        height: Math.min(450, panelColumn.implicitHeight + 32)
        radius: 16
        color: AppTheme.darkTheme.dialogBackground
        border.color: Qt.rgba(1, 1, 1, 0.12)

        // Taps on the panel itself do nothing.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: panelColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            // Header
            Item {
                width: parent.width
                height: 36

                PlayerIcon {
                    id: headerIcon
                    name: "settings"
                    color: menu.green
                    width: 24
                    height: 24
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.left: headerIcon.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "إعدادات المشغل"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }
                Rectangle {
                    objectName: "trackMenuClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.1)
                    PlayerIcon {
                        anchors.centerIn: parent
                        name: "close"
                        width: 16
                        height: 16
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: menu.close()
                    }
                }
            }

            // Tabs
            Row {
                width: parent.width
                spacing: 8

                Repeater {
                    model: [{ label: "الترجمة", icon: "subtitles" }, { label: "الصوت", icon: "audio" },
                            { label: "المظهر", icon: "text" }]

                    Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "trackMenuTab_" + index
                        width: (parent.width - 16) / 3
                        height: 40
                        radius: 10
                        color: menu.tab === index ? menu.green : Qt.rgba(1, 1, 1, 0.08)

                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            PlayerIcon {
                                name: modelData.icon
                                color: menu.tab === index ? "black" : "white"
                                width: 18
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: modelData.label
                                color: menu.tab === index ? "black" : "white"
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 14
                                font.bold: true
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: menu.setTab(index)
                        }
                    }
                }
            }

            // Tabs 0 and 1: the track rows
            ListView {
                id: rows
                objectName: "trackRows"
                visible: menu.tab !== 2 && menu.rowCount > 0
                width: parent.width
                height: Math.min(menu.rowCount * 50 - 6, 450 - 32 - 36 - 40 - 24)
                clip: true
                spacing: 6
                model: menu.tabRows
                currentIndex: menu.row
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    readonly property bool highlighted: index === menu.row
                    readonly property bool showsFocus: highlighted
                    readonly property bool chosen: index === menu.activeRow
                    objectName: "trackRow_" + index
                    width: rows.width
                    height: 44
                    radius: 10
                    color: highlighted ? Qt.rgba(menu.blue.r, menu.blue.g, menu.blue.b, 0.2)
                                       : chosen ? Qt.rgba(0.18, 0.8, 0.44, 0.15) : Qt.rgba(1, 1, 1, 0.04)
                    border.width: highlighted ? 2 : 0
                    border.color: menu.blue

                    Rectangle {
                        id: mark
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 11
                        color: chosen ? menu.green : "transparent"
                        border.width: chosen ? 0 : 2
                        border.color: Qt.rgba(1, 1, 1, 0.5)
                        PlayerIcon {
                            visible: chosen
                            anchors.centerIn: parent
                            name: "check"
                            color: "black"
                            width: 16
                            height: 16
                        }
                    }

                    Text {
                        anchors.left: mark.right
                        anchors.leftMargin: 12
                        anchors.right: offTag.visible ? offTag.left : parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }

                    Rectangle {
                        id: offTag
                        visible: menu.tab === 0 && index === 0
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 20
                        radius: 4
                        color: Qt.rgba(1, 1, 1, 0.15)
                        Text {
                            anchors.centerIn: parent
                            text: "OFF"
                            color: "white"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: menu.tapRow(index)
                    }
                }
            }

            // Audio tab without tracks
            Column {
                visible: menu.tab === 1 && menu.rowCount === 0
                width: parent.width
                spacing: 8
                topPadding: 16
                bottomPadding: 16
                PlayerIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "audioOff"
                    color: Qt.rgba(1, 1, 1, 0.5)
                    width: 40
                    height: 40
                }
                Text {
                    objectName: "noTracksText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "لا يوجد مسارات"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                }
            }

            // Tab 2: appearance
            SubtitleAppearance {
                visible: menu.tab === 2
                width: parent.width
                settings: menu.settings
                highlightedRow: menu.tab === 2 ? menu.row : -1
                onItemChosen: index => menu.appearanceChosen(index)
                previewSize: menu.previewSize
            }
        }
    }
}
