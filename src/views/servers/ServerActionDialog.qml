import QtQuick
import QtQuick.Controls
import Zavora

// The menu of one playlist: connect, and edit and delete unless the playlist is protected.
// The buttons are chosen by Up and Down (no wrap) and run by OK; they take no focus themselves.
DialogFrame {
    id: dialog

    property var profile
    property bool locked: false
    property bool isConnected: false
    property int selectedIndex: 0
    readonly property int lastIndex: locked ? 0 : 2

    signal connectChosen()
    signal editChosen()
    signal deleteChosen()

    objectName: "serverActionDialog"
    width: 320

    function run(index: int): void {
        if (index === 0)
            connectChosen()
        else if (index === 1 && !locked)
            editChosen()
        else if (index === 2 && !locked)
            deleteChosen()
    }

    onOpened: {
        keys.forceActiveFocus()
        Qt.callLater(() => { if (dialog.opened) keys.forceActiveFocus() })
    }

    contentItem: FocusScope {
        id: keys

        objectName: "actionKeys"
        // Holds the item focus while Up and Down move the choice among the buttons.
        readonly property bool ownsFocus: true
        focus: true
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_Down:
                dialog.selectedIndex = Math.min(dialog.selectedIndex + 1, dialog.lastIndex)
                break
            case Qt.Key_Up:
                dialog.selectedIndex = Math.max(dialog.selectedIndex - 1, 0)
                break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Select:
                dialog.run(dialog.selectedIndex)
                break
            case Qt.Key_Escape:
            case Qt.Key_Back:
                dialog.close()
                break
            default:
                return
            }
            event.accepted = true
        }

        Column {
            id: column

            width: parent.width
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 28
                color: Qt.rgba(0.18, 0.8, 0.443, 0.15)

                Icon {
                    anchors.centerIn: parent
                    name: dialog.profile && dialog.profile.type === "xtream" ? "server" : "playlist"
                    size: 26
                    color: AppTheme.darkTheme.accentGreen
                }
            }

            Text {
                objectName: "dialogName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.profile ? dialog.profile.name : ""
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.profile ? PlaylistForms.addressOf(dialog.profile) : ""
                color: Qt.rgba(1, 1, 1, 0.5)
                font.family: "monospace"
                font.pixelSize: 11
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.profile ? String(dialog.profile.type).toUpperCase() : ""
                color: AppTheme.darkTheme.accentGreen
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
                font.bold: true
            }

            Item { width: 1; height: 4 }

            ActionButton {
                objectName: "connectButton"
                index: 0
                tint: AppTheme.darkTheme.accentGreen
                label: dialog.isConnected ? "متصل ✓" : "الاتصال"
                icon: dialog.isConnected ? "check" : "play"
            }

            ActionButton {
                objectName: "editButton"
                visible: !dialog.locked
                index: 1
                tint: "#9B59B6"
                label: "تحرير"
                icon: "edit"
            }

            ActionButton {
                objectName: "deleteButton"
                visible: !dialog.locked
                index: 2
                tint: AppTheme.darkTheme.error
                label: "حذف"
                icon: "delete"
            }

            Row {
                objectName: "lockedNote"
                visible: dialog.locked
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6

                Icon {
                    name: "lock"
                    size: 14
                    color: "#FF9800"
                }

                Text {
                    text: "محمية — التحرير من الموقع فقط"
                    color: "#FF9800"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
            }

            Text {
                objectName: "cancelText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "إلغاء"
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                topPadding: 4

                TapHandler {
                    onTapped: dialog.close()
                }
            }
        }
    }

    component ActionButton: Rectangle {
        id: button

        property int index
        property color tint
        property string label
        property string icon
        readonly property bool selected: dialog.selectedIndex === index
        readonly property bool showsFocus: selected

        width: parent ? parent.width : 0
        height: 46
        radius: 12
        color: selected ? Qt.rgba(tint.r, tint.g, tint.b, 0.16) : Qt.rgba(1, 1, 1, 0.04)
        border.width: selected ? 2 : 1
        border.color: selected ? tint : Qt.rgba(1, 1, 1, 0.15)
        Behavior on color { ColorAnimation { duration: 150 } }
        Behavior on border.color { ColorAnimation { duration: 150 } }

        Row {
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.icon
                size: 16
                color: button.selected ? button.tint : Qt.rgba(1, 1, 1, 0.7)
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.selected ? button.tint : Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                font.bold: button.selected
            }
        }

        TapHandler {
            // A click runs the button's own action, whatever is selected.
            onTapped: dialog.run(button.index)
        }
    }
}
