import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavora

// Root view: window, theme, language and direction, and the named routes.
ApplicationWindow {
    id: app

    objectName: "zavoraApp"

    // The state holder; tests hand in their own.
    property AppProvider provider: AppProvider

    readonly property bool isArabic: !provider || !provider.settings
                                     || provider.settings.language === "ar"

    // Each screen is made from its file when it is first shown: starting the app loads the
    // start screen's files only, not those of every screen it may lead to.
    readonly property var routes: ({
        "/home": "HomeScreen.qml",
        "/servers": "ServersScreen.qml",
        "/settings": "SettingsScreen.qml",
        "/favorites": "FavoritesScreen.qml"
    })

    // Pushes a fresh screen of the named route; false for an unknown route.
    function navigate(route: string): bool {
        const file = routes[route]
        if (!file)
            return false
        stack.push(Qt.resolvedUrl(file), { provider: app.provider })
        return true
    }

    // Replaces the current screen with a fresh screen of the named route.
    function replaceWith(route: string): bool {
        const file = routes[route]
        if (!file)
            return false
        if (stack.depth <= 1)
            stack.push(Qt.resolvedUrl(file), { provider: app.provider })
        else
            stack.replace(Qt.resolvedUrl(file), { provider: app.provider })
        return true
    }

    // The player is pushed after the caller started playback; it has no route name.
    function openPlayer(): var {
        return stack.push(Qt.resolvedUrl("PlayerScreen.qml"), { provider: app.provider })
    }

    // Pushes a page that has no route name, made from `page` (a component or a file's URL)
    // with `properties`.
    function push(page: var, properties: var): var {
        return stack.push(page, properties)
    }

    // Leaves the current pushed route; the start screen itself is never popped.
    function back(): bool {
        if (stack.depth <= 1)
            return false
        stack.pop()
        return true
    }

    title: "Zavora IPTV PRO"
    width: 1280
    height: 720
    visible: true

    // The toolkit's own texts stay English; the screens choose theirs from the language.
    locale: Qt.locale(isArabic ? "ar" : "en")

    // The whole tree (and the controls' direction) follows the language at once.
    LayoutMirroring.enabled: isArabic
    LayoutMirroring.childrenInherit: true

    font.family: AppTheme.fontFamily

    color: AppTheme.darkTheme.screenBackground
    Behavior on color {
        ColorAnimation { duration: AppTheme.darkTheme.changeDuration }
    }

    Material.theme: Material.Dark
    Material.primary: AppTheme.darkTheme.primary
    Material.accent: AppTheme.darkTheme.primary
    Material.background: AppTheme.darkTheme.background
    Material.foreground: AppTheme.darkTheme.text

    // For the styles that read the palette instead.
    palette.window: AppTheme.darkTheme.background
    palette.windowText: AppTheme.darkTheme.text
    palette.base: AppTheme.darkTheme.surface
    palette.text: AppTheme.darkTheme.textOnSurface
    palette.button: AppTheme.darkTheme.raisedButton.background
    palette.buttonText: AppTheme.darkTheme.raisedButton.foreground
    palette.highlight: AppTheme.darkTheme.primary
    palette.highlightedText: AppTheme.darkTheme.textOnPrimary
    palette.brightText: AppTheme.darkTheme.text
    palette.toolTipBase: AppTheme.darkTheme.dialogBackground
    palette.toolTipText: AppTheme.darkTheme.text

    StackView {
        id: stack

        objectName: "stack"
        anchors.fill: parent
        focus: true

        initialItem: InitialCheck {
            provider: app.provider
        }

        onCurrentItemChanged: {
            if (currentItem)
                currentItem.forceActiveFocus()
        }

        // The outgoing screen may take the focus back on its way out (a dialog of it closing
        // returns the focus there) and leave it on the view once it is gone: when the change
        // is over, the screen shown takes it again.
        onBusyChanged: {
            if (busy)
                return
            Qt.callLater(() => {
                const focus = app.activeFocusItem
                if (stack.currentItem && !stack.busy && (!focus || focus === stack || !focus.visible))
                    stack.currentItem.forceActiveFocus()
            })
        }

        // Back keys (Escape, the remote's and the browser's Back) that no screen consumed.
        Keys.onPressed: event => {
            if (RemoteKeys.isBack(event.key) && !event.isAutoRepeat
                    && app.back())
                event.accepted = true
        }
    }
}
