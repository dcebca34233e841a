import QtQuick
import Zavora

PlaceholderScreen {
    objectName: "favoritesScreen"
    title: "Favorites"
}
