import QtQuick
import Zavora

// The shared full-screen backdrop: the screen colour under the background picture, with an
// optional black layer to keep text readable over it.
Rectangle {
    id: backdrop

    // Opacity of the black layer over the picture, 0..1.
    property real dim: 0

    color: AppTheme.darkTheme.screenBackground

    Image {
        objectName: "backgroundImage"
        anchors.fill: parent
        source: AppTheme.backgroundImage
        fillMode: Image.Stretch
        // Decoded at screen size, not at the picture's full resolution.
        sourceSize.width: Math.max(1, Math.min(1920, backdrop.width))
        sourceSize.height: Math.max(1, Math.min(1080, backdrop.height))
        smooth: true
        // Decoded off the UI thread: the first frame shows the screen colour at once and the
        // picture a moment later, instead of waiting for it.
        asynchronous: true
    }

    Rectangle {
        objectName: "dimLayer"
        anchors.fill: parent
        color: "#000000"
        opacity: backdrop.dim
        visible: backdrop.dim > 0
    }
}
