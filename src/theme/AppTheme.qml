pragma Singleton
import QtQuick
import Zavora

// The one theme of the application. Screens read colours, fonts and sizes from here rather
// than writing the brand values again.
QtObject {
    id: theme

    // Family actually loaded at start: Cairo, or the named Arabic fallback.
    readonly property string fontFamily: AppFonts.family

    readonly property QtObject darkTheme: QtObject {
        readonly property bool dark: true

        readonly property color primary: "#2ECC71"
        readonly property color textOnPrimary: "#000000"
        readonly property color secondary: "#FFD700"
        readonly property color textOnSecondary: "#000000"
        readonly property color error: "#E74C3C"
        readonly property color surface: "#0D1F0D"
        readonly property color textOnSurface: "#FFFFFF"
        readonly property color background: "#121212"
        readonly property color screenBackground: "#0A1A0A"
        readonly property color dialogBackground: "#0D1F0D"
        readonly property color text: "#FFFFFF"

        // Remote-control focus highlight.
        readonly property color focusBlue: "#42A5F5"
        readonly property color accentGreen: "#2ECC71"

        readonly property string fontFamily: theme.fontFamily

        readonly property QtObject raisedButton: QtObject {
            readonly property color background: "#2ECC71"
            readonly property color foreground: "#000000"
            readonly property real radius: 8
            readonly property real elevation: 0
        }

        readonly property QtObject topBar: QtObject {
            readonly property color background: "transparent"
            readonly property real elevation: 0
        }

        // Duration of an animated theme change, in milliseconds.
        readonly property int changeDuration: 200
    }

    readonly property string backgroundImage: "qrc:/Zavora/assets/images/main_bg.png"
}
