import QtQuick
import Zavora

// The device values of the narrow layout, above the playlist grid.
Rectangle {
    id: card

    property AppProvider provider

    signal copied()

    objectName: "deviceCard"
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.45)
    border.width: 1
    border.color: Qt.rgba(0.18, 0.8, 0.443, 0.4)
    implicitHeight: column.height + 28

    Column {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8

        Item {
            width: parent.width
            height: 24

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Icon {
                    name: "devices"
                    size: 16
                    color: AppTheme.darkTheme.accentGreen
                }

                Text {
                    text: "معلومات الجهاز"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }
            }

            PortalLink {
                objectName: "portalLink"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width / 2)
                text: Platform.withoutScheme(Platform.portalUrl)
            }
        }

        Row {
            spacing: 8

            Label { text: "MAC:" }

            CopyValue {
                objectName: "macValue"
                value: (card.provider && card.provider.macAddress) || ""
                monospace: true
                onCopied: card.copied()
            }
        }

        Row {
            spacing: 8

            Label { text: "المفتاح:" }

            CopyValue {
                objectName: "keyValue"
                value: (card.provider && card.provider.deviceKey) || ""
                bold: true
                fontSize: 16
                onCopied: card.copied()
            }
        }
    }

    component Label: Text {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: Qt.rgba(1, 1, 1, 0.6)
        font.family: AppTheme.fontFamily
        font.pixelSize: 13
    }
}
