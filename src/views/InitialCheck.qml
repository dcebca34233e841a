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
    // The home screen's files load off the UI thread while the splash shows; when start-up is
    // done, the loader finds them ready.
    property Component _homePreload: null

    // The screens are made from their files when first shown, so the splash does not wait for
    // the home and servers screens' files to load.
    Loader {
        id: loader

        objectName: "initialCheckContent"
        anchors.fill: parent
        focus: true
        onLoaded: {
            item.focus = true
            // The splash follows the start-up's progress.
            if (item.objectName === "splash") {
                item.progress = Qt.binding(() => initialCheck.provider ? initialCheck.provider.initProgress : 0)
                item.status = Qt.binding(() => initialCheck.provider ? initialCheck.provider.initStatus : "")
            }
        }
    }

    function _show(): void {
        const file = shownScreen === "home" ? "HomeScreen.qml"
                   : shownScreen === "servers" ? "ServersScreen.qml" : "Splash.qml"
        const properties = shownScreen === "splash" ? {} : { provider: initialCheck.provider }
        loader.setSource(Qt.resolvedUrl(file), properties)
    }

    onShownScreenChanged: _show()
    Component.onCompleted: {
        _show()
        if (shownScreen === "splash")
            _homePreload = Qt.createComponent(Qt.resolvedUrl("HomeScreen.qml"), Component.Asynchronous)
    }
}
