import QtQuick
import Zavora

// A four-character PIN entry: digits keyboard, each character shown as a dot. Down and Up leave
// it for the next and previous control (the only keys it does not take); OK goes to the next.
FocusScope {
    id: field

    property alias text: input.text
    property string hint

    readonly property bool showsFocus: activeFocus

    function clear(): void {
        input.text = ""
    }

    function take(): void {
        field.forceActiveFocus()
    }

    activeFocusOnTab: true
    implicitWidth: 220
    implicitHeight: 56

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(1, 1, 1, field.showsFocus ? 0.08 : 0.04)
        border.width: field.showsFocus ? 2 : 1
        border.color: field.showsFocus ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.12)
    }

    TextInput {
        id: input

        objectName: "pinInput"
        anchors.fill: parent
        anchors.margins: 8
        focus: true
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        maximumLength: 4
        echoMode: TextInput.Password
        passwordCharacter: "•"
        passwordMaskDelay: 0
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 26
        font.letterSpacing: 12
        clip: true

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Down) {
                event.accepted = true
                FocusNavigator.focusNext(field)
            } else if (event.key === Qt.Key_Up) {
                event.accepted = true
                FocusNavigator.focusPrevious(field)
            }
        }
        onAccepted: FocusNavigator.focusNext(field)
    }

    Text {
        anchors.centerIn: parent
        visible: input.text.length === 0
        text: field.hint
        color: Qt.rgba(1, 1, 1, 0.35)
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
    }
}
