import QtQuick
import Zavora

// Sets a four-digit PIN (entered twice) or, with one in force, removes it after the PIN is
// given. A wrong entry keeps the dialog open with what was typed.
SettingsDialogFrame {
    id: dialog

    property bool isArabic: rtl
    property string pinInForce
    readonly property bool pinSet: pinInForce !== ""
    readonly property var texts: SettingsRules.parentalTexts(pinSet, isArabic)

    // The outcome of OK, for the screen: stores the PIN and shows the message, or only shows it.
    signal confirmed(var outcome)

    function openWith(pin: string): void {
        pinInForce = pin
        first.clear()
        second.clear()
        open()
    }

    function confirm(): void {
        const outcome = SettingsRules.confirmPin(pinInForce, first.text, pinSet ? "" : second.text, isArabic)
        if (outcome.done)
            close()
        confirmed(outcome)
    }

    objectName: "parentalDialog"
    width: 360

    onOpened: first.take()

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
                objectName: "parentalTitle"
                anchors.left: parent.left
                text: dialog.texts.title
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
            PinField {
                id: first

                objectName: "pinFirst"
                width: parent.width
                hint: dialog.texts.hints[0]
            }
            PinField {
                id: second

                objectName: "pinSecond"
                width: parent.width
                visible: !dialog.pinSet
                hint: dialog.texts.hints.length > 1 ? dialog.texts.hints[1] : ""
            }
            Row {
                anchors.right: parent.right
                spacing: 10

                SettingsDialogBtn {
                    objectName: "parentalCancel"
                    label: dialog.isArabic ? "إلغاء" : "Cancel"
                    onTap: dialog.close()
                }
                SettingsDialogBtn {
                    objectName: "parentalOk"
                    label: dialog.isArabic ? "تأكيد" : "OK"
                    isPrimary: true
                    onTap: dialog.confirm()
                }
            }
        }
    }
}
