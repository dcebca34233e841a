import QtQuick
import Zavora

// The device panel of the wide layout (`_buildRightPanel`): what the portal needs to manage
// this device's playlists. It never takes the focus; its link and icons are for the pointer.
Rectangle {
    id: panel

    property AppProvider provider

    signal copied()

    objectName: "devicePanel"
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.45)
    border.width: 1
    border.color: Qt.rgba(0.18, 0.8, 0.443, 0.5)

    Flickable {
        anchors.fill: parent
        anchors.margins: 14
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            width: parent.width
            spacing: 10

            PortalQrCode {
                id: qr

                objectName: "portalQr"
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                height: implicitHeight
            }

            Caption {
                text: "مسح رمز الاستجابة السريعة لإضافة قائمة تشغيل"
                color: "white"
                font.pixelSize: 13
            }

            PortalLink {
                objectName: "portalLink"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                text: Platform.portalUrl
            }

            Caption {
                text: "لإضافة/إدارة قوائم التشغيل، استخدم القيم التالية على الموقع الإلكتروني."
            }

            Caption {
                text: "عنوان ماك"
            }

            CopyValue {
                objectName: "macValue"
                anchors.horizontalCenter: parent.horizontalCenter
                value: (panel.provider && panel.provider.macAddress) || ""
                monospace: true
                onCopied: panel.copied()
            }

            Caption {
                text: "مفتاح الجهاز"
            }

            CopyValue {
                objectName: "keyValue"
                anchors.horizontalCenter: parent.horizontalCenter
                value: (panel.provider && panel.provider.deviceKey) || ""
                fontSize: 24
                bold: true
                onCopied: panel.copied()
            }
        }
    }

    component Caption: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Qt.rgba(1, 1, 1, 0.6)
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
    }
}
