import QtQuick
import Zavora

// The text encoding forced on a playlist: OK steps through Auto, UTF-8, Arabic (windows-1256)
// and Latin-1. Auto lets the list's bytes decide.
LabelButtonBase {
    id: choice

    property string encoding: ""
    property bool rtl: true

    function nameOf(value: string): string {
        switch (value) {
        case "utf-8": return "UTF-8"
        case "windows-1256": return rtl ? "عربي (Windows-1256)" : "Arabic (Windows-1256)"
        case "iso-8859-1": return rtl ? "لاتيني (ISO-8859-1)" : "Latin (ISO-8859-1)"
        default: return rtl ? "تلقائي" : "Auto"
        }
    }

    height: 40
    icon: "playlist"
    fontSize: 13
    label: (rtl ? "ترميز القائمة: " : "Encoding: ") + nameOf(encoding)
    onTap: encoding = PlaylistForms.nextEncoding(encoding)
}
