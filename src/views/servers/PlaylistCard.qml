import QtQuick
import Qt5Compat.GraphicalEffects
import Zavora

// One playlist of the grid. OK, Space, a click or a tap opens its menu.
OkButton {
    id: card

    // The ServerProfile shown.
    property var profile
    property bool active: false

    readonly property bool locked: !!profile && profile.isLocked

    objectName: "playlistCard"

    Keys.onSpacePressed: event => {
        event.accepted = true
        tap()
    }
    onActiveFocusChanged: {
        if (activeFocus)
            Qt.callLater(() => { if (card.activeFocus) FocusNavigator.bringIntoView(card) })
    }

    RectangularGlow {
        anchors.fill: body
        glowRadius: 10
        spread: 0.1
        cornerRadius: body.radius + glowRadius
        visible: card.isFocused || card.active
        color: card.isFocused ? Qt.rgba(0.18, 0.8, 0.443, 0.4) : Qt.rgba(1, 0.843, 0, 0.3)
    }

    Rectangle {
        id: body

        objectName: "cardBody"
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.38)
        border.width: card.isFocused ? 3 : card.active ? 2 : 1
        border.color: card.isFocused ? AppTheme.darkTheme.accentGreen
                                     : card.active ? "#FFD700" : Qt.rgba(1, 1, 1, 0.12)

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 14
            spacing: 6

            Row {
                width: parent.width
                spacing: 6

                Text {
                    objectName: "cardName"
                    width: Math.min(implicitWidth, parent.width - (check.visible ? check.width + 6 : 0))
                    text: card.profile ? card.profile.name : ""
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Icon {
                    id: check

                    objectName: "activeMark"
                    visible: card.active
                    name: "check"
                    color: "#FFD700"
                    size: 16
                }
            }

            Row {
                width: parent.width
                spacing: 6

                Icon {
                    visible: card.locked
                    name: "lock"
                    color: AppTheme.darkTheme.error
                    size: 13
                }

                Text {
                    objectName: "cardAddress"
                    width: parent.width - (card.locked ? 20 : 0)
                    text: !card.profile ? ""
                          : card.locked ? "محمية بكلمة سر"
                          : PlaylistForms.addressOf(card.profile)
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }
}
