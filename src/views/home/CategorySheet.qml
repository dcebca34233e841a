import QtQuick
import QtQuick.Controls
import Zavora

// The portrait layout's category list, a sheet from the bottom. The chosen name is green with
// a check; choosing one closes the sheet. Back or the close icon close it without a choice.
Popup {
    id: sheet

    required property bool isArabic
    property var categories: null
    property string selected
    // The lock's row among the categories and whether the lock is open.
    property string lockedRowName
    property bool unlocked

    signal chosen(string name)

    objectName: "categorySheet"
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: Math.min(400, parent ? parent.height : 400)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnPressOutside
    Overlay.modal: DimLayer {}

    // The chosen name holds the focus when the sheet opens.
    onOpened: Qt.callLater(() => {
        const at = sheet.categories ? Math.max(0, list.indexOfName(sheet.selected)) : 0
        list.positionViewAtIndex(at, ListView.Contain)
        const row = list.itemAtIndex(at)
        if (row)
            row.forceActiveFocus()
        else
            closeButton.forceActiveFocus()
    })

    background: Rectangle {
        color: AppTheme.darkTheme.dialogBackground
        radius: 16

        // Square lower corners: the sheet sits on the bottom edge.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: parent.color
        }
    }

    contentItem: FocusScope {
        LayoutMirroring.enabled: sheet.isArabic
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key)) {
                event.accepted = true
                sheet.close()
            }
        }

        Item {
            id: head

            width: parent.width
            height: 52

            Text {
                objectName: "sheetTitle"
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.isArabic ? "التصنيفات" : "Categories"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
            FocusBtn {
                id: closeButton

                objectName: "sheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                onTap: sheet.close()

                Text {
                    anchors.centerIn: parent
                    text: "\u2715"
                    color: "white"
                    font.pixelSize: 18
                }
            }
        }

        ListView {
            id: list

            function indexOfName(name: string): int {
                for (let i = 0; i < count; ++i) {
                    if (sheet.categories.get(i).id === name)
                        return i
                }
                return -1
            }

            objectName: "sheetList"
            anchors.top: head.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: sheet.categories
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false

            delegate: FocusBtn {
                id: row

                required property var record
                required property int index
                readonly property bool isSelected: record.id === sheet.selected

                objectName: "sheetRow_" + index
                width: ListView.view.width
                height: 48
                onTap: {
                    sheet.close()
                    sheet.chosen(record.id)
                }

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.right: check.left
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: row.record.id !== sheet.lockedRowName ? row.record.id
                          : !sheet.unlocked ? "🔒 " + (sheet.isArabic ? "محتوى مقفل" : "Locked content")
                          : "🔓 " + (sheet.isArabic ? "إعادة القفل" : "Lock again")
                    elide: Text.ElideRight
                    color: row.isSelected ? AppTheme.darkTheme.accentGreen : "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    font.bold: row.isSelected
                }
                Text {
                    id: check

                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isSelected
                    text: "\u2713"
                    color: AppTheme.darkTheme.accentGreen
                    font.pixelSize: 16
                }
            }
        }
    }
}
