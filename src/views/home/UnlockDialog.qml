import QtQuick
import Zavora

// Asks for the parental PIN to show what the lock hides. A wrong PIN keeps the dialog open with a
// message; after a few, the lock makes the next try wait and the dialog says how long.
SettingsDialogFrame {
    id: dialog

    property ParentalLock lock
    property bool isArabic: rtl
    property string message: ""

    signal unlocked()

    function ask(): void {
        pin.clear()
        message = ""
        open()
    }

    function confirm(): void {
        if (!lock)
            return
        const attempt = lock.tryPin(pin.text)
        if (attempt.ok) {
            close()
            unlocked()
            return
        }
        message = lock.refusal(attempt.wait, isArabic)
        pin.clear()
        pin.take()
    }

    objectName: "unlockDialog"
    width: 360

    onOpened: pin.take()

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
            spacing: 14

            Text {
                objectName: "unlockTitle"
                anchors.left: parent.left
                text: "🔒 " + (dialog.isArabic ? "محتوى مقفل" : "Locked content")
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
            PinField {
                id: pin

                objectName: "unlockPin"
                width: parent.width
                hint: dialog.isArabic ? "أدخل الرمز" : "Enter PIN"
                // The fourth digit is the whole PIN: OK is one key away.
                onTextChanged: if (text.length === 4) okButton.forceActiveFocus()
            }
            Text {
                objectName: "unlockMessage"
                width: parent.width
                visible: dialog.message !== ""
                text: dialog.message
                color: AppTheme.darkTheme.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 10

                SettingsDialogBtn {
                    objectName: "unlockCancel"
                    label: dialog.isArabic ? "إلغاء" : "Cancel"
                    onTap: dialog.close()
                }
                SettingsDialogBtn {
                    id: okButton

                    objectName: "unlockOk"
                    label: dialog.isArabic ? "فتح" : "Unlock"
                    isPrimary: true
                    onTap: dialog.confirm()
                }
            }
        }
    }
}
