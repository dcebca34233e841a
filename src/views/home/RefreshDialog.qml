import QtQuick
import QtQuick.Controls
import Zavora

// Confirms a forced reload of the current view's data.
Popup {
    id: dialog

    required property bool isArabic

    // The user asked for the refresh.
    signal confirmed()

    objectName: "refreshDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    Overlay.modal: DimLayer {}
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 20

    onOpened: refreshButton.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: AppTheme.darkTheme.dialogBackground
        border.width: 1
        border.color: Qt.rgba(0.18, 0.8, 0.443, 0.4)
    }

    contentItem: FocusScope {
        implicitHeight: content.implicitHeight
        FocusNavigation.group: true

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
                objectName: "dialogTitle"
                width: parent.width
                text: (dialog.isArabic ? "تحديث البيانات" : "Refresh Data")
                color: AppTheme.darkTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }

            Text {
                width: parent.width
                text: (dialog.isArabic ? "هل تريد تحديث جميع البيانات؟ قد يستغرق هذا بعض الوقت." : "Refresh all data? This may take some time.")
                wrapMode: Text.WordWrap
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }

            Row {
                anchors.right: parent.right
                spacing: 10

                DialogBtn {
                    objectName: "refreshCancel"
                    label: (dialog.isArabic ? "إلغاء" : "Cancel")
                    onTap: dialog.close()
                }
                DialogBtn {
                    id: refreshButton

                    objectName: "refreshConfirm"
                    label: (dialog.isArabic ? "تحديث" : "Refresh")
                    isPrimary: true
                    onTap: {
                        dialog.close()
                        dialog.confirmed()
                    }
                }
            }
        }
    }
}
