import QtQuick
import Zavora

// Button of the home screen's exit dialog.
LabelButtonBase {
    property bool isPrimary: false

    fill: isPrimary ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.12)
    textColor: isPrimary ? "black" : Qt.rgba(1, 1, 1, 0.7)
    boldLabel: isPrimary
    glowColor: AppTheme.darkTheme.accentGreen
    glowOpacity: 0.5
}
