import QtQuick
import Zavora

// The portal address as an underlined green link; a click opens it in the browser.
Text {
    id: link

    property string address: Platform.portalUrl

    color: AppTheme.darkTheme.accentGreen
    font.family: AppTheme.fontFamily
    font.pixelSize: 13
    font.underline: true
    elide: Text.ElideMiddle

    TapHandler {
        // `_launchUrl`: failures (no handler, bad address) are ignored.
        onTapped: Platform.openUrl(link.address)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
