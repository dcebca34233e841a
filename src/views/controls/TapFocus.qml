import QtQuick
import Zavora

// A focusable, OK-activated area whose look the caller draws from `isFocused`.
OkButton {
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        anchors.fill: parent
    }
}
