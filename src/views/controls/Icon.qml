import QtQuick

// Small symbol icons by name, drawn from the system's symbol fonts.
Text {
    property string name
    property real size: 18

    readonly property var glyphs: ({
        "add": "+",
        "add-circle": "\u2295",
        "check": "\u2714",
        "check-circle": "\u2714",
        "play": "\u25B6",
        "edit": "\u270E",
        "delete": "\uD83D\uDDD1",
        "lock": "\uD83D\uDD12",
        "close": "\u2715",
        "copy": "\u2398",
        "devices": "\uD83D\uDDA5",
        "server": "\u2630",
        "playlist": "\u2261",
        "qr": "\u25A6",
        "link": "\u2197",
        "person": "\u263A",
        "key": "\u26BF",
        "title": "\u270E",
        "save": "\uD83D\uDCBE",
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.pixelSize: size
    font.family: "Noto Sans Symbols2"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
