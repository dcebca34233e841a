import QtQuick
import Zavora

// Button of the playlist delete dialog; the primary one takes the dialog's initial focus.
LabelButtonBase {
    property bool isPrimary: false
    property bool isDanger: false

    readonly property color roleColor: isDanger ? AppTheme.darkTheme.error
                                                : AppTheme.darkTheme.accentGreen

    autofocus: isPrimary
    fill: isPrimary || isDanger ? roleColor : Qt.rgba(1, 1, 1, 0.12)
    textColor: isPrimary || isDanger ? "white" : Qt.rgba(1, 1, 1, 0.7)
    boldLabel: isPrimary || isDanger
    glowColor: roleColor
    glowOpacity: 0.6
}
