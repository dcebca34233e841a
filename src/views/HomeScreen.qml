import QtQuick
import Zavora

PlaceholderScreen {
    objectName: "homeScreen"
    title: "Home"
}
