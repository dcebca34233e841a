import QtQuick
import Zavora

PlaceholderScreen {
    objectName: "playerScreen"
    title: "Player"
}
