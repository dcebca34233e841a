import QtQuick
import Qt5Compat.GraphicalEffects
import Zavora

// The portal's QR code: from the configured QR service, or drawn here when none is configured.
// A service image that fails to load leaves a white square with a QR icon in its place.
Item {
    id: qr

    property string portalUrl: Platform.portalUrl
    property string serviceBase: Platform.qrServiceBase

    readonly property bool fromService: serviceBase !== ""
    readonly property bool failed: fromService && image.status === Image.Error

    implicitWidth: failed ? 80 : 150
    implicitHeight: implicitWidth

    // Rounded corners.
    layer.enabled: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: qr.width
            height: qr.height
            radius: 10
        }
    }

    Image {
        id: image

        objectName: "qrServiceImage"
        anchors.fill: parent
        visible: qr.fromService && status === Image.Ready
        source: qr.fromService ? Platform.qrImageUrl(qr.serviceBase, qr.portalUrl) : ""
        sourceSize.width: 150
        sourceSize.height: 150
        fillMode: Image.PreserveAspectFit
    }

    QrCodeItem {
        objectName: "qrLocal"
        anchors.fill: parent
        visible: !qr.fromService
        text: qr.fromService ? "" : qr.portalUrl
    }

    Rectangle {
        objectName: "qrPlaceholder"
        anchors.fill: parent
        visible: qr.failed
        radius: 8
        color: "white"

        Icon {
            anchors.centerIn: parent
            name: "qr"
            size: 40
            color: "black"
        }
    }
}
