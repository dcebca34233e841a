import QtQuick
import Zavora

PlaceholderScreen {
    objectName: "serversScreen"
    title: "Servers"
}
