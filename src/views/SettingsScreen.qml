import QtQuick
import Zavora

PlaceholderScreen {
    objectName: "settingsScreen"
    title: "Settings"
}
