import QtQuick
import Zavora

// Button of the settings dialogs; a destructive one is a darker red than the danger red.
LabelButtonBase {
    property bool isPrimary: false
    property bool isDestructive: false

    fill: isDestructive ? "#C0392B"
                        : isPrimary ? AppTheme.darkTheme.accentGreen : Qt.rgba(1, 1, 1, 0.12)
    textColor: isDestructive ? "white" : isPrimary ? "black" : Qt.rgba(1, 1, 1, 0.7)
    boldLabel: isPrimary || isDestructive
    glowColor: isDestructive ? "#C0392B" : isPrimary ? AppTheme.darkTheme.accentGreen : "white"
    glowOpacity: 0.55
}
