import QtQuick
import QtQuick.Controls
import Zavora

// Local titles close to a TMDB title that has no exact match; choosing one continues with it,
// "Search full library" lands on that tab with the title searched.
Popup {
    id: sheet

    required property bool isArabic
    property var item
    property var candidates: []
    // Called with the chosen local entry.
    property var onChoice: null
    readonly property alias list: list

    // "Search full library" for the TMDB item.
    signal librarySearchRequested(var item)

    function offer(tmdbItem, similar, choose): void {
        item = tmdbItem
        candidates = similar
        onChoice = choose
        open()
    }

    function choose(entry): void {
        const chosen = onChoice
        close()
        if (chosen)
            chosen(entry)
    }

    objectName: "similarSheet"
    parent: Overlay.overlay
    x: 0
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height * 0.7 : 400, body.implicitHeight + 32)
    y: parent ? parent.height - height : 0
    modal: true
    Overlay.modal: DimLayer {}
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 16

    onOpened: Qt.callLater(() => {
        const first = list.itemAtIndex(0)
        if (first)
            first.forceActiveFocus()
        else
            libraryButton.forceActiveFocus()
    })

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent.height; duration: 200; easing.type: Easing.OutCubic }
    }

    background: Rectangle {
        color: "#101410"
        radius: 16
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: parent.color
        }
    }

    contentItem: FocusScope {
        FocusNavigation.group: true

        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key)) {
                event.accepted = true
                sheet.close()
            }
        }

        Column {
            id: body

            width: parent.width
            spacing: 10

            Item {
                width: parent.width
                height: 32

                Text {
                    id: searchIcon

                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\uD83D\uDD0D"
                    color: AppTheme.darkTheme.accentGreen
                    font.pixelSize: 18
                }

                Text {
                    objectName: "sheetTitle"
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 8
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: (sheet.isArabic ? "نتائج مشابهة لـ " : "Similar to ")
                          + "\"" + (sheet.item ? sheet.item.name : "") + "\""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.darkTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }

                FocusBtn {
                    id: closeButton

                    objectName: "sheetClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    onTap: sheet.close()

                    Text {
                        anchors.centerIn: parent
                        text: "\u2715"
                        color: "white"
                        font.pixelSize: 16
                    }
                }
            }

            Text {
                width: parent.width
                text: (sheet.isArabic ? "العنوان الأصلي غير موجود حرفياً، اختر النسخة الصحيحة:" : "Exact title not found, pick the correct match:")
                wrapMode: Text.WordWrap
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
            }

            ListView {
                id: list

                objectName: "similarList"
                width: parent.width
                height: Math.min(contentHeight, 300)
                clip: true
                model: sheet.candidates
                // Focus moves by the screen's rules, not by the view's current index.
                keyNavigationEnabled: false

                delegate: FocusBtn {
                    id: candidate

                    required property var modelData
                    required property int index

                    objectName: "candidate_" + index
                    width: list.width
                    height: 72
                    onTap: sheet.choose(modelData)

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        visible: candidate.index < list.count - 1
                        color: Qt.rgba(1, 1, 1, 0.08)
                    }

                    Rectangle {
                        id: thumb

                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 60
                        radius: 4
                        color: "#1B2A1B"
                        clip: true

                        Text {
                            anchors.centerIn: parent
                            visible: !candidate.modelData.iconUrl
                            text: "\uD83C\uDFAC"
                            color: Qt.rgba(1, 1, 1, 0.5)
                            font.pixelSize: 18
                        }

                        Image {
                            anchors.fill: parent
                            source: candidate.modelData.iconUrl
                            sourceSize.width: 80
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                    }

                    Column {
                        anchors.left: thumb.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            width: parent.width
                            text: candidate.modelData.name
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: AppTheme.darkTheme.text
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignLeft
                        }
                        Text {
                            width: parent.width
                            text: candidate.modelData.categoryName
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "#999999"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 11
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }

            FocusBtn {
                id: libraryButton

                objectName: "searchLibrary"
                width: parent.width
                height: 44
                onTap: {
                    const tmdbItem = sheet.item
                    sheet.close()
                    sheet.librarySearchRequested(tmdbItem)
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: AppTheme.darkTheme.accentGreen
                }
                Text {
                    anchors.centerIn: parent
                    text: (sheet.isArabic ? "بحث في القائمة الكاملة" : "Search full library")
                    color: "black"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
        }
    }
}
