import QtQuick
import Zavora

// "Leave the player?" Left and Right move between the two buttons, OK runs the focused one,
// Back means "no". It holds the focus while open.
FocusScope {
    id: dialog

    property int focusedIndex: 0
    // Holds the item focus while it moves a focus of its own between its buttons.
    readonly property bool ownsFocus: true

    signal continueChosen()
    signal exitChosen()

    visible: false

    function open(): void {
        focusedIndex = 0
        visible = true
        forceActiveFocus()
    }

    function choose(index: int): void {
        visible = false
        if (index === 1)
            exitChosen()
        else
            continueChosen()
    }

    Keys.onPressed: event => {
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            focusedIndex = 1 - focusedIndex
            event.accepted = true
        } else if (RemoteKeys.isOk(event.key)) {
            event.accepted = true
            choose(focusedIndex)
        } else if (RemoteKeys.isBack(event.key)) {
            event.accepted = true
            choose(0)
        }
    }

    // The player beneath takes no taps while the question is open.
    DimLayer {
        anchors.fill: parent
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        objectName: "exitDialogBox"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 16
        color: AppTheme.darkTheme.dialogBackground
        border.color: Qt.rgba(1, 1, 1, 0.12)

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 16

            Row {
                width: parent.width
                spacing: 10
                PlayerIcon {
                    name: "exit"
                    color: AppTheme.darkTheme.accentGreen
                    width: 26
                    height: 26
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "dialogTitle"
                    text: "الخروج"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 20
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Text {
                width: parent.width
                text: "هل تريد الخروج من المشغل؟"
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }

            Row {
                spacing: 12
                anchors.horizontalCenter: parent.horizontalCenter

                Repeater {
                    model: [{ label: "لا، أكمل", accent: false }, { label: "نعم، خروج", accent: true }]

                    Rectangle {
                        required property var modelData
                        required property int index
                        readonly property bool focused: dialog.focusedIndex === index
                        readonly property bool showsFocus: focused
                        objectName: "exitButton_" + index
                        width: 160
                        height: 46
                        radius: 10
                        color: modelData.accent ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.1)
                        border.width: focused ? 2.5 : 0
                        border.color: AppTheme.darkTheme.focusBlue
                        scale: focused ? 1.05 : 1.0

                        Text {
                            anchors.centerIn: parent
                            text: modelData.label
                            color: modelData.accent ? "black" : "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 16
                            font.bold: true
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.choose(index)
                        }
                    }
                }
            }
        }
    }
}
