import QtQuick
import QtQuick.Controls
import Zavora

// A screen that only shows its title on the shared backdrop.
Page {
    id: screen

    // The state holder, as every screen takes it.
    property AppProvider provider: AppProvider

    focus: true
    background: ScreenBackground {}

    Label {
        anchors.centerIn: parent
        text: screen.title
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 28
        font.weight: Font.Bold
    }
}
