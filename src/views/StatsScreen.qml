import QtQuick
import QtQuick.Controls
import Zavora

// What the user watched, summed up from the history: total time, counts by kind, the most
// watched categories and a tip. Read afresh from the holder at every change.
Page {
    id: screen

    property AppProvider provider: AppProvider

    readonly property bool isArabic: !provider || !provider.settings || provider.settings.language === "ar"
    // Recomputed whenever the history list changes.
    readonly property var figures: provider && provider.history.count >= 0 && provider.library.historyRevision >= 0
                                   ? HomeRules.stats(provider.history, isArabic) : HomeRules.stats(null, isArabic)

    signal closeRequested()

    function close(): void {
        closeRequested()
        const win = ApplicationWindow.window
        if (win && typeof win.back === "function")
            win.back()
    }

    objectName: "statsScreen"
    focus: true
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true
    background: Item {
        ScreenBackground {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.8)
        }
    }

    Component.onCompleted: Qt.callLater(() => { if (screen) backButton.forceActiveFocus() })

    Keys.onPressed: event => {
        if (RemoteKeys.isBack(event.key)) {
            event.accepted = true
            close()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content

            x: 16
            y: 12
            width: parent.width - 32
            spacing: 16

            Row {
                anchors.left: parent.left
                spacing: 10
                height: 44

                FocusBtn {
                    id: backButton

                    objectName: "statsBack"
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    onTap: screen.close()

                    Text {
                        anchors.centerIn: parent
                        text: screen.isArabic ? "\u2192" : "\u2190"
                        color: "white"
                        font.pixelSize: 22
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\uD83D\uDCCA"
                    color: AppTheme.darkTheme.accentGreen
                    font.pixelSize: 20
                }
                Text {
                    objectName: "statsTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.isArabic ? "إحصائيات المشاهدة" : "Watch Statistics"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 20
                    font.bold: true
                }
            }

            Rectangle {
                width: parent.width
                height: 130
                radius: 16
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: "#1E6B3A"
                    }
                    GradientStop {
                        position: 1
                        color: "#0F3320"
                    }
                }
                border.width: 1
                border.color: Qt.rgba(0.18, 0.8, 0.443, 0.4)

                Column {
                    anchors.centerIn: parent
                    spacing: 4

                    Text {
                        objectName: "totalNumber"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.figures.number
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 46
                        font.bold: true
                    }
                    Text {
                        objectName: "totalCaption"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.figures.caption
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 10

                StatCard {
                    objectName: "movieCount"
                    glyph: "\uD83C\uDFAC"
                    number: screen.figures.movies
                    caption: screen.isArabic ? "أفلام" : "Movies"
                    tint: "#42A5F5"
                }
                StatCard {
                    objectName: "episodeCount"
                    glyph: "\uD83D\uDCFA"
                    number: screen.figures.episodes
                    caption: screen.isArabic ? "حلقات" : "Episodes"
                    tint: "#AB47BC"
                }
                StatCard {
                    objectName: "channelCount"
                    glyph: "\uD83D\uDCE1"
                    number: screen.figures.channels
                    caption: screen.isArabic ? "قنوات" : "Channels"
                    tint: "#FFA726"
                }
            }

            Text {
                objectName: "categoriesHeading"
                anchors.left: parent.left
                visible: screen.figures.categories.length > 0
                text: screen.isArabic ? "أكثر التصنيفات مشاهدة" : "Most Watched Categories"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }

            Repeater {
                model: screen.figures.categories

                Column {
                    id: category

                    required property var modelData
                    required property int index

                    objectName: "category_" + index
                    width: content.width
                    spacing: 6

                    Item {
                        width: parent.width
                        height: 20

                        Text {
                            anchors.left: parent.left
                            anchors.right: minutes.left
                            anchors.rightMargin: 8
                            horizontalAlignment: Text.AlignLeft
                            text: category.modelData.name
                            elide: Text.ElideRight
                            color: "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            id: minutes

                            objectName: "categoryMinutes"
                            anchors.right: parent.right
                            text: category.modelData.text
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 6
                        radius: 3
                        color: Qt.rgba(1, 1, 1, 0.1)

                        Rectangle {
                            objectName: "categoryBar"
                            anchors.left: parent.left
                            width: parent.width * category.modelData.fraction
                            height: parent.height
                            radius: 3
                            color: AppTheme.darkTheme.accentGreen
                        }
                    }
                }
            }

            Text {
                objectName: "statsTip"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                text: "\uD83D\uDCA1 " + screen.figures.tip
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
        }
    }

    component StatCard: Rectangle {
        property string glyph
        property int number
        property string caption
        property color tint

        width: (content.width - 20) / 3
        height: 110
        radius: 14
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.4)

        Column {
            anchors.centerIn: parent
            spacing: 4

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.parent.glyph
                color: parent.parent.tint
                font.pixelSize: 20
            }
            Text {
                objectName: "number"
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.parent.number
                color: parent.parent.tint
                font.family: AppTheme.fontFamily
                font.pixelSize: 28
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.parent.caption
                color: parent.parent.tint
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
            }
        }
    }
}
