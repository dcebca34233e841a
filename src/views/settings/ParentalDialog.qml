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

    // Wrong PINs count against it and it opens on the right one; absent, the PIN is only compared.
    property ParentalLock lock: null

    // The outcome of OK, for the screen: stores the PIN and shows the message, or only shows it.
    signal confirmed(var outcome)
    // The PIN was given (now or earlier in this run): the blocked categories may be chosen.
    signal categoriesRequested()

    // A refusal of the lock while it makes tries wait; null when the PIN may be checked.
    function throttled(): var {
        if (!lock)
            return null
        const attempt = lock.tryPin(first.text)
        if (attempt.wait > 0)
            return { done: false, message: lock.refusal(attempt.wait, isArabic) }
        return attempt.ok ? null : { done: false, message: lock.refusal(0, isArabic) }
    }

    function chooseCategories(): void {
        if (!lock || !lock.unlocked) {
            const refusal = throttled()
            if (refusal) {
                confirmed(refusal)
                return
            }
        }
        close()
        categoriesRequested()
    }

    function openWith(pin: string): void {
        pinInForce = pin
        first.clear()
        second.clear()
        open()
    }

    function confirm(): void {
        if (pinSet) {
            const refusal = throttled()
            if (refusal) {
                confirmed(refusal)
                return
            }
        }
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
            // With a PIN set: the categories it locks, once the PIN is given.
            SettingsDialogBtn {
                objectName: "parentalCategories"
                anchors.right: parent.right
                visible: dialog.pinSet && !!dialog.lock
                label: dialog.isArabic ? "الفئات المحظورة" : "Blocked categories"
                onTap: dialog.chooseCategories()
            }
        }
    }
}
