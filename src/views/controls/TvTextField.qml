import QtQuick
import Zavora

// Text entry for the remote. Focus mode: a plain focusable tile that Up/Down pass over, with no
// cursor and no on-screen keyboard. OK or a click starts editing; Back, the submit key or the
// closing of the on-screen keyboard end it with the focus kept on the field.
Item {
    id: field

    // The caller's text (the controller): read when the dialog is confirmed.
    property alias text: input.text
    property string label
    property string hint
    property string icon
    property bool obscure: false

    property bool isEditing: false
    // Height of the on-screen keyboard at the last change (the window's bottom inset).
    property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property real lastKeyboardInset: 0

    readonly property Item wrapperNode: field
    readonly property Item fieldNode: input
    readonly property bool highlighted: activeFocus || input.activeFocus
    readonly property bool showsFocus: highlighted

    signal submitted()

    objectName: "tv_wrapper"
    activeFocusOnTab: true
    implicitWidth: 280
    implicitHeight: 56

    function _startEditing(): void {
        isEditing = true
        Qt.callLater(() => {
            if (field.isEditing)
                input.forceActiveFocus(Qt.MouseFocusReason)
        })
    }

    function _stopEditing(): void {
        // Leaving the inner input ends editing through its focus listener.
        if (input.activeFocus)
            field.forceActiveFocus(Qt.OtherFocusReason)
        else
            _exitEditing()
    }

    function _exitEditing(): void {
        if (!isEditing)
            return
        isEditing = false
        input.deselect()
        // Focus comes back to the field, unless the user already put it somewhere else.
        const win = field.Window.window
        const elsewhere = win && win.activeFocusItem && win.activeFocusItem !== input
                          && win.activeFocusItem !== field && win.activeFocusItem.activeFocusOnTab
        if (!elsewhere)
            field.forceActiveFocus(Qt.OtherFocusReason)
    }

    function _onFieldFocusChange(): void {
        if (!input.activeFocus && isEditing)
            _exitEditing()
    }

    onKeyboardInsetChanged: {
        const before = lastKeyboardInset
        lastKeyboardInset = keyboardInset
        if (before > 0 && keyboardInset === 0 && isEditing)
            Qt.callLater(() => field._exitEditing())
    }

    Keys.onPressed: event => {
        if (isEditing) {
            if (RemoteKeys.isBack(event.key)) {
                event.accepted = true
                _stopEditing()
            }
            return
        }
        if (event.key === Qt.Key_Down) {
            event.accepted = true
            FocusNavigator.focusNext(field)
        } else if (event.key === Qt.Key_Up) {
            event.accepted = true
            FocusNavigator.focusPrevious(field)
        } else if (RemoteKeys.isOk(event.key) && !event.isAutoRepeat) {
            event.accepted = true
            _startEditing()
        }
    }

    // The caption sits in the field, above the text.
    Rectangle {
        id: box

        objectName: "fieldBox"
        anchors.fill: parent
        radius: 10
        color: field.highlighted ? Qt.rgba(1, 1, 1, 15 / 255) : Qt.rgba(1, 1, 1, 8 / 255)
        border.width: field.highlighted ? 2 : 1
        border.color: field.highlighted ? AppTheme.darkTheme.accentGreen
                                        : Qt.rgba(1, 1, 1, 20 / 255)

        Icon {
            id: leading

            objectName: "leadingIcon"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: field.icon !== ""
            name: field.icon
            size: 16
            color: field.highlighted ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.24)
        }

        Text {
            objectName: "caption"
            anchors.left: input.left
            anchors.right: input.right
            anchors.bottom: input.top
            anchors.bottomMargin: 1
            text: field.label
            color: field.highlighted ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.38)
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }

        TextInput {
            id: input

            objectName: "tv_field"
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Math.max(4, (parent.height - 40) / 2)
            height: 22
            clip: true
            // Skipped by the traversal; only editing gives it the focus.
            activeFocusOnTab: false
            readOnly: !field.isEditing
            cursorVisible: field.isEditing && activeFocus
            color: "white"
            selectionColor: AppTheme.darkTheme.accentGreen
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            verticalAlignment: TextInput.AlignVCenter
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            passwordMaskDelay: 0
            horizontalAlignment: TextInput.AlignLeft
            onActiveFocusChanged: field._onFieldFocusChange()
            onAccepted: field._stopEditing()

            // Arrows the input does not use stay with it while typing: the traversal must
            // not carry the focus off a field that is being edited. The input lets the
            // submit key go on after ending the edit; it must not start a new one.
            Keys.priority: Keys.AfterItem
            Keys.onPressed: event => {
                if (RemoteKeys.isArrow(event.key) || RemoteKeys.isOk(event.key))
                    event.accepted = true
            }

            Text {
                objectName: "hintText"
                anchors.fill: parent
                visible: input.text === "" && field.hint !== ""
                text: field.hint
                color: Qt.rgba(1, 1, 1, 0.24)
                font: input.font
                elide: Text.ElideRight
                horizontalAlignment: input.horizontalAlignment
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    // In focus mode the inner input gets no pointer events: a click anywhere starts editing.
    MouseArea {
        anchors.fill: parent
        enabled: !field.isEditing
        cursorShape: Qt.IBeamCursor
        onClicked: field._startEditing()
    }
}
