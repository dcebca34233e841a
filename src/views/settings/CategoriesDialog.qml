import QtQuick
import Zavora

// Ticks the categories to hide: Up and Down move the cursor (clamped), OK toggles, Right saves
// in both reading directions (the hint's arrow), Back discards the toggles.
SettingsDialogFrame {
    id: dialog

    property var categories: []
    // name -> number of entries
    property var counts: ({})
    property var initialHidden: []
    property bool isArabic: rtl
    // The hide dialog's texts unless a caller names its own (the blocked categories).
    property string title: isArabic ? "إخفاء الفئات" : "Hide Categories"
    property string countWord: isArabic ? "مخفية" : "hidden"

    property var hidden: []
    property int cursor: 0

    // The list when saved; not sent when the dialog was cancelled.
    signal saved(var hidden)

    function openWith(names: var, countsByName: var, hiddenNow: var): void {
        categories = names
        counts = countsByName
        initialHidden = hiddenNow
        hidden = hiddenNow.slice()
        cursor = 0
        list.contentY = 0
        open()
    }

    function toggle(index: int): void {
        if (index < 0 || index >= categories.length)
            return
        hidden = SettingsRules.toggled(hidden, categories[index])
    }

    function moveCursor(step: int): void {
        if (categories.length === 0)
            return
        cursor = Math.max(0, Math.min(categories.length - 1, cursor + step))
        scroll.to = SettingsRules.categoryScroll(cursor, Math.max(0, list.contentHeight - list.height))
        scroll.restart()
    }

    function save(): void {
        const result = hidden.slice()
        close()
        saved(result)
    }

    objectName: "categoriesDialog"
    width: 450
    height: 400

    onOpened: keys.forceActiveFocus()

    contentItem: FocusScope {
        id: keys

        readonly property bool ownsFocus: true

        focus: true
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Keys.onPressed: event => {
            const key = event.key
            if (RemoteKeys.isBack(key))
                dialog.close()
            else if (key === Qt.Key_Down)
                dialog.moveCursor(1)
            else if (key === Qt.Key_Up)
                dialog.moveCursor(-1)
            else if (RemoteKeys.isOk(key))
                dialog.toggle(dialog.cursor)
            else if (key === Qt.Key_Right)
                dialog.save()
            else
                return
            event.accepted = true
        }

        Item {
            id: titleRow

            width: parent.width
            height: 28

            Text {
                objectName: "categoriesTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                objectName: "hiddenCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.hidden.length + " " + dialog.countWord
                color: AppTheme.darkTheme.focusBlue
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                font.bold: true
            }
        }

        Text {
            id: hint

            objectName: "categoriesHint"
            anchors.top: titleRow.bottom
            anchors.topMargin: 4
            anchors.left: parent.left
            text: dialog.isArabic ? "▲▼ تنقل | OK تحديد | ► حفظ" : "▲▼ Nav | OK Toggle | ► Save"
            color: Qt.rgba(1, 1, 1, 0.5)
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }

        ListView {
            id: list

            objectName: "categoriesList"
            anchors.top: hint.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: saveControl.left
            anchors.rightMargin: 10
            clip: true
            model: dialog.categories
            boundsBehavior: Flickable.StopAtBounds

            NumberAnimation {
                id: scroll

                target: list
                property: "contentY"
                duration: 100
                easing.type: Easing.OutCubic
            }

            delegate: Item {
                id: row

                required property string modelData
                required property int index
                readonly property bool showsFocus: dialog.cursor === index
                readonly property bool ticked: dialog.hidden.indexOf(modelData) >= 0

                objectName: "category_" + index
                width: ListView.view.width
                height: 42

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    radius: 8
                    color: row.showsFocus ? Qt.rgba(0.259, 0.647, 0.961, 0.12) : "transparent"
                    border.width: row.showsFocus ? 2 : 0
                    border.color: AppTheme.darkTheme.focusBlue
                }
                Rectangle {
                    id: box

                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 4
                    color: row.ticked ? AppTheme.darkTheme.focusBlue : "transparent"
                    border.width: 2
                    border.color: row.ticked ? AppTheme.darkTheme.focusBlue : Qt.rgba(1, 1, 1, 0.35)

                    Text {
                        anchors.centerIn: parent
                        visible: row.ticked
                        text: "\u2713"
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text {
                    anchors.left: box.right
                    anchors.leftMargin: 10
                    anchors.right: count.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: row.modelData
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.showsFocus ? "white" : Qt.rgba(1, 1, 1, 0.8)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                }
                Text {
                    id: count

                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.counts[row.modelData] || 0
                    color: Qt.rgba(1, 1, 1, 0.45)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                }
                TapHandler {
                    onTapped: {
                        dialog.cursor = row.index
                        dialog.toggle(row.index)
                    }
                }
            }
        }

        Rectangle {
            id: saveControl

            objectName: "categoriesSave"
            anchors.top: list.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: 70
            radius: 10
            color: "#1E8449"
            border.width: 2
            border.color: AppTheme.darkTheme.focusBlue

            Column {
                anchors.centerIn: parent
                spacing: 6

                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "save"
                    size: 22
                    color: "white"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.isArabic ? "حفظ" : "Save"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "►"
                    color: "white"
                    font.pixelSize: 14
                }
            }
            TapHandler {
                onTapped: dialog.save()
            }
        }
    }
}
