import QtQuick
import Zavora

// Start screen: the splash until start-up has finished, then the home screen (with an active
// playlist) or the servers screen (without one) in this same place. Not a navigation step: the
// choice follows the state holder, so losing the active playlist later brings the servers
// screen back.
FocusScope {
    id: initialCheck

    objectName: "initialCheck"

    // The state holder; tests hand in their own.
    property AppProvider provider: AppProvider

    readonly property bool started: !!provider && provider.isInitialized && provider.isReady
    // "splash", "servers" or "home".
    readonly property string shownScreen: !started ? "splash"
                                                   : (provider.hasActiveServer ? "home" : "servers")
    readonly property alias content: loader.item

    Loader {
        id: loader

        objectName: "initialCheckContent"
        anchors.fill: parent
        focus: true
        sourceComponent: initialCheck.shownScreen === "home" ? homeScreen
                       : initialCheck.shownScreen === "servers" ? serversScreen
                       : splash
        onLoaded: item.focus = true
    }

    Component {
        id: splash

        Splash {
            progress: initialCheck.provider ? initialCheck.provider.initProgress : 0
            status: initialCheck.provider ? initialCheck.provider.initStatus : ""
        }
    }

    Component {
        id: homeScreen

        HomeScreen {
            provider: initialCheck.provider
        }
    }

    Component {
        id: serversScreen

        ServersScreen {
            provider: initialCheck.provider
        }
    }
}
