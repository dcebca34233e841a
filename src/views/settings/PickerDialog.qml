import QtQuick
import QtQuick.Controls
import Zavora

// A single choice among a few values: Up and Down move the cursor (starting on the value in
// force, around at both ends), OK chooses, Back cancels. The dialog keeps the remote's focus itself.
Popup {
    id: dialog

    property string title
    property var values: []
    property var labels: []
    property string current
    property int sel: 0
    property bool rtl: false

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
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            const key = event.key
            if (RemoteKeys.isBack(key)) {
                dialog.close()
            } else if (key === Qt.Key_Down) {
                // Both ends wrap around: a short list is quicker that way.
                dialog.sel = (dialog.sel + 1) % Math.max(1, dialog.values.length)
            } else if (key === Qt.Key_Up) {
                const n = Math.max(1, dialog.values.length)
                dialog.sel = (dialog.sel + n - 1) % n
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
                    readonly property bool marked: showsFocus || isCurrent

                    objectName: "option_" + index
                    width: parent.width
                    height: 44
                    radius: 10
                    color: showsFocus ? Qt.rgba(0.259, 0.647, 0.961, 0.2) : "transparent"
                    border.width: showsFocus ? 2 : 1
                    border.color: showsFocus ? AppTheme.darkTheme.focusBlue
                                             : isCurrent ? Qt.rgba(0.259, 0.647, 0.961, 0.31)
                                                         : Qt.rgba(1, 1, 1, 0.08)

                    // The radio mark: filled for the value in force.
                    Rectangle {
                        id: mark

                        objectName: "radioMark"
                        readonly property bool filled: option.isCurrent

                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 9
                        color: "transparent"
                        border.width: 2
                        border.color: option.marked ? AppTheme.darkTheme.focusBlue : Qt.rgba(1, 1, 1, 0.4)

                        Rectangle {
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 4
                            visible: mark.filled
                            color: option.marked ? AppTheme.darkTheme.focusBlue : "white"
                        }
                    }
                    Text {
                        anchors.left: mark.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: option.modelData
                        color: option.showsFocus ? "white" : Qt.rgba(1, 1, 1, 0.8)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                        font.weight: option.showsFocus ? Font.DemiBold : Font.Normal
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
