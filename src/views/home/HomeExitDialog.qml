import QtQuick
import QtQuick.Controls
import Zavora

// Asks before leaving the application; "yes" is the primary button and has the focus.
Popup {
    id: dialog

    signal accepted()

    objectName: "exitDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    Overlay.modal: DimLayer {}
    focus: true
    // Back keys answer "no" like the button; Escape is handled with them below.
    closePolicy: Popup.NoAutoClose
    padding: 20

    onOpened: yesButton.forceActiveFocus()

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
                if (!event.isAutoRepeat)
                    dialog.close()
            }
        }

        Column {
            id: content

            width: parent.width
            spacing: 16

            Row {
                width: parent.width
                spacing: 8

                Text {
                    text: "\u2B8C"
                    color: "#E74C3C"
                    font.pixelSize: 20
                }
                Text {
                    objectName: "dialogTitle"
                    text: "الخروج"
                    color: AppTheme.darkTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }

            Text {
                width: parent.width
                text: "هل تريد الخروج من Kelvo Player؟"
                wrapMode: Text.WordWrap
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }

            Row {
                anchors.right: parent.right
                spacing: 10

                DialogBtn {
                    objectName: "exitNo"
                    label: "لا"
                    onTap: dialog.close()
                }
                DialogBtn {
                    id: yesButton

                    objectName: "exitYes"
                    label: "نعم، خروج"
                    isPrimary: true
                    autofocus: true
                    onTap: {
                        dialog.close()
                        dialog.accepted()
                    }
                }
            }
        }
    }
}
