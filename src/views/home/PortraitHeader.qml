import QtQuick
import Zavora

// Above the portrait lists: the playing channel's preview (one tap opens the player), the search
// box with the category button, and the filter chips.
Column {
    id: header

    required property AppProvider provider
    required property bool isArabic
    required property bool showFavorites
    required property bool showHistory
    // The live channel playing on the Live tab, or null.
    property var liveStream: null
    readonly property alias searchField: searchField
    readonly property string category: provider ? provider.selectedCategory : ""
    readonly property var chips: HomeRules.chips(showFavorites, showHistory, category, isArabic)

    signal searchEdited(string text)
    signal sheetRequested(Item from)
    signal chipChosen(string kind, Item from)
    signal previewTapped()

    spacing: 8

    FocusBtn {
        id: preview

        objectName: "portraitPreview"
        visible: !!header.liveStream
        width: parent.width
        height: visible ? 160 : 0
        onTap: header.previewTapped()

        Rectangle {
            anchors.fill: parent
            color: "black"
            radius: 8
            clip: true

            Loader {
                anchors.fill: parent
                active: preview.visible && !!header.provider && !!header.provider.controller
                sourceComponent: VideoOutput {
                    controller: header.provider.controller
                    fillMode: VideoOutput.PreserveAspectCrop
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 30
                color: Qt.rgba(0, 0, 0, 0.6)

                Text {
                    objectName: "previewName"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: header.liveStream ? header.liveStream.name : ""
                    elide: Text.ElideRight
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                }
            }
            Text {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                text: "\u26F6"
                color: "white"
                font.pixelSize: 18
            }
        }
    }

    Row {
        width: parent.width
        spacing: 8

        TvSearchField {
            id: searchField

            objectName: "portraitSearch"
            width: parent.width - categoryButton.width - parent.spacing
            height: 40
            hint: header.isArabic ? "بحث..." : "Search..."
            onChanged: text => header.searchEdited(text)
        }
        FocusBtn {
            id: categoryButton

            objectName: "categoryButton"
            width: 44
            height: 40
            onTap: header.sheetRequested(categoryButton)

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)

                Text {
                    anchors.centerIn: parent
                    text: "\u2630"
                    color: "white"
                    font.pixelSize: 18
                }
            }
        }
    }

    Flickable {
        id: chipScroll

        objectName: "chipRow"
        width: parent.width
        height: 38
        contentWidth: chipRow.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chipRow

            spacing: 8

            // Fixed delegates (the fourth hidden without a category), so a chip keeps the focus
            // while the texts and marks change.
            Repeater {
                model: 4

                FocusBtn {
                    id: chip

                    required property int index
                    readonly property var modelData: header.chips[index] || { kind: "", text: "", selected: false }

                    objectName: "chip_" + modelData.kind
                    visible: index < header.chips.length
                    width: visible ? chipText.implicitWidth + 28 : 0
                    height: 34
                    radius: 17
                    onTap: header.chipChosen(modelData.kind, chip)
                    // A chip out of sight slides into the row's view.
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            return
                        const left = x - chipScroll.contentX
                        if (left < 0)
                            chipScroll.contentX = x
                        else if (left + width > chipScroll.width)
                            chipScroll.contentX = x + width - chipScroll.width
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 17
                        color: chip.modelData.selected ? Qt.rgba(0.18, 0.8, 0.443, 0.22) : Qt.rgba(1, 1, 1, 0.07)
                        border.width: 1
                        border.color: chip.modelData.selected ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.12)

                        Text {
                            id: chipText

                            anchors.centerIn: parent
                            text: chip.modelData.text
                            color: chip.modelData.selected ? AppTheme.darkTheme.accentGreen : "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 13
                            font.bold: chip.modelData.selected
                        }
                    }
                }
            }
        }
    }
}
