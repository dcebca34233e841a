import QtQuick

// A magnifier drawn from two shapes, so it takes any colour and needs no icon font.
Item {
    id: glyph

    property real size: 16
    property color color: "white"

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        x: 0
        y: 0
        width: glyph.size * 0.7
        height: width
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1.5, glyph.size / 9)
        border.color: glyph.color
    }

    Rectangle {
        width: glyph.size * 0.4
        height: Math.max(1.5, glyph.size / 8)
        radius: height / 2
        color: glyph.color
        x: glyph.size * 0.55
        y: glyph.size * 0.75
        rotation: 45
        transformOrigin: Item.Left
    }
}
