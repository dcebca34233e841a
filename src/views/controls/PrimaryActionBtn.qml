import QtQuick
import Zavora

// The full-width green action button of the add-playlist dialog.
LabelButtonBase {
    fill: AppTheme.darkTheme.accentGreen
    textColor: "black"
    boldLabel: true
    glowColor: AppTheme.darkTheme.accentGreen
    glowOpacity: 0.55
    implicitHeight: 48
    fontSize: 16
}
