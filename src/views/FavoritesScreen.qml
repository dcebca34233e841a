import QtQuick
import QtQuick.Controls
import Zavora

// Every favourite, grouped by kind: live channels as rows (play, remove), movies and series as
// tiles. Laid out right to left whatever the language.
Page {
    id: screen

    property AppProvider provider: AppProvider

    readonly property var sections: provider && provider.favorites.count >= 0
                                    ? HomeRules.favoriteSections(provider.favorites) : []

    signal closeRequested()

    function close(): void {
        closeRequested()
        const win = ApplicationWindow.window
        if (win && typeof win.back === "function")
            win.back()
    }

    function play(entry): void {
        provider.playStreamQml(entry)
        const win = ApplicationWindow.window
        if (win && typeof win.openPlayer === "function")
            win.openPlayer()
    }

    function open(entry): void {
        const win = ApplicationWindow.window
        if (entry.isSeries) {
            if (win && typeof win.push === "function")
                win.push(Qt.resolvedUrl("SeriesDetailScreen.qml"), { provider: provider, entry: entry })
        } else {
            play(entry)
        }
    }

    function toggle(entry): void {
        provider.toggleFavoriteQml(entry)
    }

    // A removed row takes its focus with it: the focus goes to the back arrow.
    onSectionsChanged: Qt.callLater(() => {
        if (!screen)
            return
        const win = ApplicationWindow.window
        const focus = win ? win.activeFocusItem : null
        if (screen.visible && (!focus || !focus.visible || !focus.activeFocusOnTab))
            backButton.forceActiveFocus()
    })

    objectName: "favoritesScreen"
    focus: true
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    background: ScreenBackground {}

    Component.onCompleted: Qt.callLater(() => { if (screen) backButton.forceActiveFocus() })

    Keys.onPressed: event => {
        if (RemoteKeys.isBack(event.key)) {
            event.accepted = true
            close()
        }
    }

    header: Rectangle {
        height: 56
        color: Qt.rgba(0, 0, 0, 0.35)

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            FocusBtn {
                id: backButton

                objectName: "favoritesBack"
                width: 40
                height: 40
                onTap: screen.close()

                Text {
                    anchors.centerIn: parent
                    text: "\u2192"
                    color: "white"
                    font.pixelSize: 22
                }
            }
            Text {
                objectName: "favoritesTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "المفضلة"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    Column {
        objectName: "favoritesEmpty"
        anchors.centerIn: parent
        visible: screen.sections.length === 0
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2661"
            color: Qt.rgba(1, 1, 1, 0.35)
            font.pixelSize: 80
        }
        Text {
            objectName: "emptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "لا يوجد محتوى في المفضلة"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "اضغط على ❤️ لإضافة محتوى هنا"
            color: Qt.rgba(1, 1, 1, 0.6)
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
    }

    Flickable {
        id: page

        objectName: "favoritesPage"
        anchors.fill: parent
        visible: screen.sections.length > 0
        contentHeight: column.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            x: 14
            y: 12
            width: page.width - 28
            spacing: 14

            Repeater {
                model: screen.sections

                Column {
                    id: section

                    required property var modelData

                    objectName: "section_" + modelData.type
                    width: column.width
                    spacing: 10

                    Row {
                        anchors.left: parent.left
                        spacing: 8

                        Text {
                            objectName: "sectionTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.modelData.title
                            color: "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: countText.implicitWidth + 14
                            height: 22
                            radius: 11
                            color: Qt.rgba(0.18, 0.8, 0.443, 0.2)

                            Text {
                                id: countText

                                objectName: "sectionCount"
                                anchors.centerIn: parent
                                text: section.modelData.count
                                color: AppTheme.darkTheme.accentGreen
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                    }

                    // Live channels: rows.
                    Repeater {
                        model: section.modelData.type === "live" ? section.modelData.entries : []

                        Item {
                            id: liveRow

                            required property var modelData
                            required property int index

                            width: section.width
                            height: 64

                            FocusBtn {
                                objectName: "liveRow_" + liveRow.index
                                anchors.fill: parent
                                onTap: screen.play(liveRow.modelData)

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 10
                                    color: Qt.rgba(1, 1, 1, 0.05)
                                }
                                Rectangle {
                                    id: thumb

                                    anchors.left: parent.left
                                    anchors.leftMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 50
                                    height: 50
                                    radius: 8
                                    color: "#1B2A1B"
                                    clip: true

                                    Text {
                                        anchors.centerIn: parent
                                        visible: logo.status !== Image.Ready
                                        text: "\uD83D\uDCFA"
                                        font.pixelSize: 22
                                    }
                                    Image {
                                        id: logo

                                        anchors.fill: parent
                                        source: liveRow.modelData.iconUrl
                                        sourceSize.width: 100
                                        fillMode: Image.PreserveAspectFit
                                        asynchronous: true
                                        visible: status === Image.Ready
                                    }
                                }
                                Column {
                                    anchors.left: thumb.right
                                    anchors.leftMargin: 10
                                    anchors.right: parent.right
                                    anchors.rightMargin: 110
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2

                                    Text {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignLeft
                                        text: liveRow.modelData.name
                                        elide: Text.ElideRight
                                        color: "white"
                                        font.family: AppTheme.fontFamily
                                        font.pixelSize: 14
                                    }
                                    Text {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignLeft
                                        text: liveRow.modelData.categoryName
                                        elide: Text.ElideRight
                                        color: Qt.rgba(1, 1, 1, 0.5)
                                        font.family: AppTheme.fontFamily
                                        font.pixelSize: 12
                                    }
                                }
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6

                                FocusBtn {
                                    objectName: "livePlay_" + liveRow.index
                                    width: 44
                                    height: 44
                                    onTap: screen.play(liveRow.modelData)

                                    Text {
                                        anchors.centerIn: parent
                                        text: "\u25B6"
                                        color: AppTheme.darkTheme.accentGreen
                                        font.pixelSize: 20
                                    }
                                }
                                FocusBtn {
                                    objectName: "liveHeart_" + liveRow.index
                                    width: 44
                                    height: 44
                                    onTap: screen.toggle(liveRow.modelData)

                                    Text {
                                        anchors.centerIn: parent
                                        text: "\u2665"
                                        color: "#E74C3C"
                                        font.pixelSize: 22
                                    }
                                }
                            }
                        }
                    }

                    // Movies and series: tiles, four to a row, laid out in full (the page scrolls).
                    Grid {
                        visible: section.modelData.type !== "live"
                        width: section.width
                        columns: 4
                        spacing: 10

                        Repeater {
                            model: section.modelData.type !== "live" ? section.modelData.entries : []

                            FocusBtn {
                                id: tile

                                required property var modelData
                                required property int index

                                objectName: "tile_" + section.modelData.type + "_" + index
                                width: (section.width - 30) / 4
                                height: width / 0.68
                                longPressEnabled: true
                                onTap: screen.open(modelData)
                                onLongPress: screen.toggle(modelData)

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: "#1B2A1B"
                                    clip: true

                                    Text {
                                        anchors.centerIn: parent
                                        visible: poster.status !== Image.Ready
                                        text: "\uD83C\uDFAC"
                                        color: Qt.rgba(1, 1, 1, 0.5)
                                        font.pixelSize: 26
                                    }
                                    Image {
                                        id: poster

                                        anchors.fill: parent
                                        source: tile.modelData.iconUrl
                                        sourceSize.width: 300
                                        fillMode: Image.PreserveAspectCrop
                                        asynchronous: true
                                        visible: status === Image.Ready
                                    }
                                    Rectangle {
                                        anchors.top: parent.top
                                        anchors.left: parent.left
                                        anchors.margins: 6
                                        width: 22
                                        height: 22
                                        radius: 11
                                        color: Qt.rgba(0, 0, 0, 0.6)

                                        Text {
                                            anchors.centerIn: parent
                                            text: "\u2665"
                                            color: "#E74C3C"
                                            font.pixelSize: 13
                                        }
                                    }
                                    Rectangle {
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: 26
                                        color: Qt.rgba(0, 0, 0, 0.6)

                                        Text {
                                            anchors.fill: parent
                                            anchors.margins: 4
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            text: tile.modelData.name
                                            elide: Text.ElideRight
                                            color: "white"
                                            font.family: AppTheme.fontFamily
                                            font.pixelSize: 11
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
