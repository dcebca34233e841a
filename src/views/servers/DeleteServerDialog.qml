import QtQuick
import QtQuick.Controls
import Zavora

// Asks before deleting a playlist; the delete button holds the initial focus.
DialogFrame {
    id: dialog

    property var profile

    signal confirmed()

    objectName: "deleteServerDialog"
    width: 360

    onOpened: deleteButton.forceActiveFocus()

    contentItem: FocusScope {
        focus: true
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Column {
            id: column

            width: parent.width
            spacing: 16

            Row {
                width: parent.width
                spacing: 8

                Icon {
                    name: "delete"
                    size: 20
                    color: AppTheme.darkTheme.error
                }

                Text {
                    objectName: "dialogTitle"
                    text: "حذف القائمة"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 17
                    font.bold: true
                }
            }

            Text {
                objectName: "deleteQuestion"
                width: parent.width
                text: "هل تريد حذف \"" + (dialog.profile ? dialog.profile.name : "") + "\"؟"
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }

            Row {
                anchors.right: parent.right
                spacing: 10

                ServerDialogBtn {
                    objectName: "deleteCancel"
                    label: "إلغاء"
                    onTap: dialog.close()
                }

                ServerDialogBtn {
                    id: deleteButton

                    objectName: "deleteConfirm"
                    label: "حذف"
                    isPrimary: true
                    isDanger: true
                    onTap: {
                        dialog.close()
                        dialog.confirmed()
                    }
                }
            }
        }
    }
}
