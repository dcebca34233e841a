import QtQuick
import Zavora

// Asks before clearing the history of one type; Delete holds the initial focus.
SettingsDialogFrame {
    id: dialog

    property bool isArabic: rtl
    property string type: "live"

    signal confirmed(string type)

    function openFor(historyType: string): void {
        type = historyType
        open()
    }

    objectName: "clearHistoryDialog"
    width: 340

    onOpened: deleteButton.forceActiveFocus()

    contentItem: FocusScope {
        implicitHeight: content.implicitHeight
        focus: true
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key)) {
                event.accepted = true
                dialog.close()
            }
        }

        Column {
            id: content

            width: parent.width
            spacing: 16

            Text {
                objectName: "clearTitle"
                anchors.left: parent.left
                text: SettingsRules.clearHistoryTitle(dialog.type, dialog.isArabic)
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                anchors.left: parent.left
                text: dialog.isArabic ? "هل أنت متأكد؟" : "Are you sure?"
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 10

                SettingsDialogBtn {
                    objectName: "clearNo"
                    label: dialog.isArabic ? "لا" : "No"
                    onTap: dialog.close()
                }
                SettingsDialogBtn {
                    id: deleteButton

                    objectName: "clearDelete"
                    label: dialog.isArabic ? "حذف" : "Delete"
                    isDestructive: true
                    onTap: {
                        const type = dialog.type
                        dialog.close()
                        dialog.confirmed(type)
                    }
                }
            }
        }
    }
}
