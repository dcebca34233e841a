import QtQuick
import Zavora

// The engine's video on black, scaled by the fit mode, with the user's subtitle style. While
// the video plays the display is kept awake.
Item {
    id: view

    property AppProvider provider: null
    // "contain": the whole picture visible; "cover": the window filled, edges cut.
    property string fitMode: "contain"

    readonly property var settings: provider ? provider.settings : null

    Loader {
        anchors.fill: parent
        // Without a video output (a holder built without one, in tests) the view stays black.
        active: !!view.provider && !!view.provider.controller
        sourceComponent: VideoOutput {
            objectName: "videoOutput"
            controller: view.provider.controller
            fillMode: view.fitMode === "cover" ? VideoOutput.PreserveAspectCrop : VideoOutput.PreserveAspectFit
            subtitleSize: view.settings ? view.settings.subtitleSize : 32
            subtitleColor: view.settings ? view.settings.subtitleColor : "white"
            subtitleBackground: view.settings ? view.settings.subtitleBackground : "semi"
        }
    }

    KeepAwake {
        active: view.visible && !!view.provider && !!view.provider.player && view.provider.player.playing
    }
}
