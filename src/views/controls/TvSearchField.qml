import QtQuick
import Zavora

// A search box a remote can pass over: arrows land on the box and leave it without typing.
// OK or a click starts typing; Back ends it, and so do Up/Down (the screen moves the focus
// out of the editor and the box takes it back), leaving the user on the box.
Item {
    id: field

    // Shown while the box is empty.
    property string hint: ""
    // Set while the box takes typing.
    property bool editing: false
    readonly property alias text: editor.text
    readonly property bool highlighted: activeFocus || editor.activeFocus
    readonly property bool showsFocus: highlighted
    readonly property alias editor: editor

    // Every change of the typed text, with the whole text.
    signal changed(string text)

    function startEditing(): void {
        editing = true
        editor.forceActiveFocus()
    }

    // Replaces the text (the change is reported like typing).
    function setText(value: string): void {
        editor.text = value
    }

    implicitWidth: 240
    implicitHeight: 32
    activeFocusOnTab: true

    Keys.onPressed: event => {
        if (!field.editing && RemoteKeys.isOk(event.key) && !event.isAutoRepeat) {
            field.startEditing()
            event.accepted = true
        }
    }

    Rectangle {
        id: frame

        anchors.fill: parent
        radius: 8
        color: Qt.rgba(1, 1, 1, field.highlighted ? 0.10 : 0.06)
        border.width: editor.activeFocus ? 1.5 : (field.activeFocus ? 1 : 0)
        border.color: editor.activeFocus ? AppTheme.darkTheme.accentGreen
                                         : AppTheme.darkTheme.focusBlue
    }

    SearchGlyph {
        id: icon

        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        size: 14
        color: field.highlighted ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.38)
    }

    TextInput {
        id: editor

        objectName: "searchEditor"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        readOnly: !field.editing
        cursorVisible: field.editing && activeFocus
        // Only OK or a click makes the editor take the focus.
        activeFocusOnTab: false
        activeFocusOnPress: false
        color: AppTheme.darkTheme.text
        selectionColor: AppTheme.darkTheme.accentGreen
        font.family: AppTheme.fontFamily
        font.pixelSize: 13
        horizontalAlignment: field.LayoutMirroring.enabled ? TextInput.AlignRight
                                                           : TextInput.AlignLeft

        onTextChanged: field.changed(text)

        onActiveFocusChanged: {
            if (activeFocus || !field.editing)
                return
            field.editing = false
            // After the next frame the box takes the focus back, wherever it went.
            reclaim.start()
        }

        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key)) {
                field.forceActiveFocus()
                event.accepted = true
            }
        }

        Text {
            anchors.fill: parent
            text: field.hint
            visible: editor.text.length === 0
            color: Qt.rgba(1, 1, 1, 0.38)
            font: editor.font
            elide: Text.ElideRight
            horizontalAlignment: editor.horizontalAlignment
            verticalAlignment: Text.AlignVCenter
        }
    }

    // Pointer events do not reach the editor until typing has started.
    MouseArea {
        anchors.fill: parent
        enabled: !field.editing
        cursorShape: Qt.IBeamCursor
        onClicked: field.startEditing()
    }

    // Roughly one frame: long enough for the move that took the focus to finish.
    Timer {
        id: reclaim

        interval: 16
        onTriggered: {
            // Typing may have started again meanwhile: then the editor keeps the focus.
            if (!field.editing && !field.activeFocus)
                field.forceActiveFocus()
        }
    }
}
