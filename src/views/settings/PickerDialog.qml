import QtQuick
import QtQuick.Controls
import Zavora

// A single choice among a few values: Up and Down move the cursor (starting on the value in
// force), OK chooses, Back cancels. The dialog keeps the remote's focus itself.
Popup {
    id: dialog

    property string title
    property var values: []
    property var labels: []
    property string current
    property int sel: 0

    signal chosen(string value)

    objectName: "pickerDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 340
    modal: true
    Overlay.modal: DimLayer {}
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18

    onOpened: {
        sel = Math.max(0, values.indexOf(current))
        keys.forceActiveFocus()
    }

    background: Rectangle {
        radius: 14
        color: AppTheme.darkTheme.dialogBackground
        border.width: 1
        border.color: Qt.rgba(0.18, 0.8, 0.443, 0.4)
    }

    contentItem: FocusScope {
        id: keys

        readonly property bool ownsFocus: true

        implicitHeight: content.implicitHeight
        focus: true

        Keys.onPressed: event => {
            const key = event.key
            if (RemoteKeys.isBack(key)) {
                dialog.close()
            } else if (key === Qt.Key_Down) {
                dialog.sel = Math.min(dialog.values.length - 1, dialog.sel + 1)
            } else if (key === Qt.Key_Up) {
                dialog.sel = Math.max(0, dialog.sel - 1)
            } else if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select) {
                const value = dialog.values[dialog.sel]
                dialog.close()
                dialog.chosen(value)
            } else {
                return
            }
            event.accepted = true
        }

        Column {
            id: content

            width: parent.width
            spacing: 8

            Text {
                objectName: "pickerTitle"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: dialog.title
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                bottomPadding: 6
            }

            Repeater {
                model: dialog.labels

                Rectangle {
                    id: option

                    required property string modelData
                    required property int index
                    readonly property bool showsFocus: dialog.sel === index
                    readonly property bool isCurrent: dialog.values[index] === dialog.current

                    objectName: "option_" + index
                    width: parent.width
                    height: 44
                    radius: 10
                    color: showsFocus ? "#332ECC71" : "#0DFFFFFF"
                    border.width: showsFocus ? 2 : 0
                    border.color: AppTheme.darkTheme.focusBlue

                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: option.modelData
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        visible: option.isCurrent
                        text: "\u2714"
                        color: AppTheme.darkTheme.accentGreen
                        font.pixelSize: 15
                    }
                    TapHandler {
                        onTapped: {
                            dialog.sel = option.index
                            dialog.close()
                            dialog.chosen(dialog.values[option.index])
                        }
                    }
                }
            }
        }
    }
}
