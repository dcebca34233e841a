import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavora

// Edits a playlist's name and address (and an Xtream account's user name and password).
// Saving stores the profile under its id; it neither activates nor reloads it.
DialogFrame {
    id: dialog

    property var profile
    readonly property bool isXtream: !!profile && profile.type === "xtream"
    property bool saving: false

    // The edited profile, when the user saves.
    signal save(var edited)

    objectName: "editServerDialog"
    width: 420

    onAboutToShow: {
        nameField.text = profile ? profile.name : ""
        addressField.text = profile ? PlaylistForms.addressOf(profile) : ""
        userField.text = profile ? profile.username : ""
        passwordField.text = profile ? profile.password : ""
        agentField.text = profile ? profile.userAgent : ""
        encodingChoice.encoding = profile ? profile.encoding : ""
    }
    onOpened: nameField.forceActiveFocus()

    function submit(): void {
        if (saving)
            return
        saving = true
        save(PlaylistForms.withChoices(PlaylistForms.editedProfile(profile, nameField.text, addressField.text,
                                                                   userField.text, passwordField.text),
                                       agentField.text, encodingChoice.encoding))
    }

    onClosed: saving = false

    contentItem: FocusScope {
        focus: true
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Column {
            id: column

            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: 32

                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Icon {
                        name: "edit"
                        size: 20
                        color: "#9B59B6"
                    }

                    Text {
                        objectName: "dialogTitle"
                        text: "تحرير قائمة التشغيل"
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 17
                        font.bold: true
                    }
                }

                Icon {
                    objectName: "closeIcon"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"
                    size: 18
                    color: Qt.rgba(1, 1, 1, 0.6)

                    TapHandler {
                        onTapped: dialog.close()
                    }
                }
            }

            Rectangle {
                width: typeText.implicitWidth + 16
                height: 22
                radius: 11
                color: Qt.rgba(0.608, 0.349, 0.714, 0.2)

                Text {
                    id: typeText

                    anchors.centerIn: parent
                    text: dialog.profile ? String(dialog.profile.type).toUpperCase() : ""
                    color: "#C39BD3"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 11
                    font.bold: true
                }
            }

            TvTextField {
                id: nameField

                objectName: "editName"
                width: parent.width
                label: "اسم القائمة"
                icon: "title"
            }

            TvTextField {
                id: addressField

                objectName: "editAddress"
                width: parent.width
                label: dialog.isXtream ? "رابط السيرفر (Host)" : "رابط M3U"
                icon: "link"
            }

            TvTextField {
                id: userField

                objectName: "editUser"
                width: parent.width
                visible: dialog.isXtream
                label: "اسم المستخدم"
                icon: "person"
            }

            TvTextField {
                id: passwordField

                objectName: "editPassword"
                width: parent.width
                visible: dialog.isXtream
                label: "كلمة المرور"
                icon: "key"
                obscure: true
            }

            TvTextField {
                id: agentField

                objectName: "editUserAgent"
                width: parent.width
                visible: !dialog.isXtream
                label: dialog.rtl ? "وكيل المستخدم (اختياري)" : "User agent (optional)"
                icon: "devices"
            }

            EncodingChoice {
                id: encodingChoice

                objectName: "editEncoding"
                width: parent.width
                visible: !dialog.isXtream
                rtl: dialog.rtl
                // Down goes to Cancel, as from every field above it.
                Keys.onDownPressed: cancelButton.forceActiveFocus()
            }

            RowLayout {
                width: parent.width
                spacing: 10

                LabelButtonBase {
                    id: cancelButton

                    objectName: "editCancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "إلغاء"
                    fill: Qt.rgba(1, 1, 1, 0.08)
                    glowOpacity: 0
                    onTap: dialog.close()
                    Keys.onUpPressed: FocusNavigator.focusPrevious(cancelButton)
                    Keys.onDownPressed: FocusNavigator.focusNext(cancelButton)
                }

                LabelButtonBase {
                    id: saveButton

                    objectName: "editSave"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    label: "حفظ التغييرات"
                    fill: AppTheme.darkTheme.accentGreen
                    textColor: "black"
                    boldLabel: true
                    glowOpacity: 0.5
                    onTap: dialog.submit()
                    Keys.onUpPressed: FocusNavigator.focusPrevious(saveButton)
                }
            }
        }
    }
}
