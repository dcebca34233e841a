import QtQuick
import QtQuick.Controls
import Zavora

// Adds a playlist from one link (detected as an Xtream account or an M3U list) or from the
// three Xtream values. Incomplete input does nothing; a complete one closes the dialog and
// hands the new profile to `added`.
DialogFrame {
    id: dialog

    property AppProvider provider
    // 0: the link tab, 1: the Xtream tab.
    property int currentTab: 0

    signal added(var profile)

    objectName: "addPlaylistDialog"
    width: 500

    function _addApiPlaylist(): void {
        const profile = PlaylistForms.withChoices(PlaylistForms.apiProfile(apiLink.text, apiName.text),
                                                  apiAgent.text, apiEncoding.encoding)
        if (profile === undefined)
            return
        close()
        added(profile)
    }

    function _addXtreamPlaylist(): void {
        const profile = PlaylistForms.xtreamProfile(xtreamHost.text, xtreamUser.text,
                                                    xtreamPassword.text, xtreamName.text)
        if (profile === undefined)
            return
        close()
        added(profile)
    }

    onAboutToShow: {
        currentTab = 0
        apiName.text = "My Server"
        apiLink.text = ""
        apiAgent.text = ""
        apiEncoding.encoding = ""
        xtreamName.text = "My Server"
        xtreamHost.text = ""
        xtreamUser.text = ""
        xtreamPassword.text = ""
    }
    onOpened: apiName.forceActiveFocus()

    contentItem: FocusScope {
        focus: true
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: dialog.rtl
        LayoutMirroring.childrenInherit: true

        Column {
            id: column

            width: parent.width
            spacing: 14

            Item {
                width: parent.width
                height: 32

                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Icon {
                        name: "add-circle"
                        size: 22
                        color: AppTheme.darkTheme.accentGreen
                    }

                    Text {
                        objectName: "dialogTitle"
                        text: "إضافة قائمة تشغيل"
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 17
                        font.bold: true
                    }
                }

                Icon {
                    objectName: "closeIcon"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"
                    size: 18
                    color: Qt.rgba(1, 1, 1, 0.6)

                    TapHandler {
                        onTapped: dialog.close()
                    }
                }
            }

            Rectangle {
                objectName: "tabBar"
                width: parent.width
                height: 40
                radius: 20
                color: Qt.rgba(1, 1, 1, 0.06)

                Row {
                    anchors.fill: parent
                    anchors.margins: 4

                    Repeater {
                        model: ["رابط M3U / API", "Xtream Codes"]

                        TapFocus {
                            id: tab

                            required property string modelData
                            required property int index
                            readonly property bool selected: dialog.currentTab === index

                            objectName: "tab" + index
                            width: parent.width / 2
                            height: parent.height
                            onTap: dialog.currentTab = index

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: tab.selected ? AppTheme.darkTheme.accentGreen : "transparent"
                                border.width: tab.isFocused ? 2 : 0
                                border.color: "white"

                                Text {
                                    anchors.centerIn: parent
                                    text: tab.modelData
                                    color: tab.selected ? "black" : Qt.rgba(1, 1, 1, 0.7)
                                    font.family: AppTheme.fontFamily
                                    font.pixelSize: 13
                                    font.bold: tab.selected
                                }
                            }
                        }
                    }
                }
            }

            Item {
                objectName: "tabContent"
                width: parent.width
                height: 340

                // `_buildApiTab`
                Column {
                    objectName: "apiTab"
                    anchors.fill: parent
                    visible: dialog.currentTab === 0
                    spacing: 10

                    MacLine {}

                    TvTextField {
                        id: apiName

                        objectName: "apiName"
                        width: parent.width
                        height: 56
                        label: "اسم القائمة"
                        hint: "My Server"
                        icon: "title"
                    }

                    TvTextField {
                        id: apiLink

                        objectName: "apiLink"
                        width: parent.width
                        height: 56
                        label: "رابط M3U أو API"
                        hint: "http://example.com:8080/get.php?username=..."
                        icon: "link"
                    }

                    // What some providers need: their lists and channels answer only a known
                    // player's user agent, and older Arabic lists come in windows-1256.
                    TvTextField {
                        id: apiAgent

                        objectName: "apiUserAgent"
                        width: parent.width
                        height: 56
                        label: dialog.rtl ? "وكيل المستخدم (اختياري)" : "User agent (optional)"
                        hint: "Mozilla/5.0 ..."
                        icon: "devices"
                    }

                    EncodingChoice {
                        id: apiEncoding

                        objectName: "apiEncoding"
                        width: parent.width
                        rtl: dialog.rtl
                    }

                    Item { width: 1; height: 6 }

                    PrimaryActionBtn {
                        objectName: "apiAdd"
                        width: parent.width
                        icon: "add"
                        label: "إضافة"
                        onTap: dialog._addApiPlaylist()
                    }
                }

                // `_buildXtreamTab`
                Column {
                    objectName: "xtreamTab"
                    anchors.fill: parent
                    visible: dialog.currentTab === 1
                    spacing: 6

                    MacLine {}

                    TvTextField {
                        id: xtreamName

                        objectName: "xtreamName"
                        width: parent.width
                        height: 50
                        label: "اسم القائمة"
                        hint: "My Server"
                        icon: "title"
                    }

                    TvTextField {
                        id: xtreamHost

                        objectName: "xtreamHost"
                        width: parent.width
                        height: 50
                        label: "رابط السيرفر"
                        hint: "http://host:port"
                        icon: "link"
                    }

                    Row {
                        width: parent.width
                        spacing: 10

                        TvTextField {
                            id: xtreamUser

                            objectName: "xtreamUser"
                            width: (parent.width - 10) / 2
                            height: 50
                            label: "Username"
                            icon: "person"
                        }

                        TvTextField {
                            id: xtreamPassword

                            objectName: "xtreamPassword"
                            width: (parent.width - 10) / 2
                            height: 50
                            label: "Password"
                            icon: "key"
                            obscure: true
                        }
                    }

                    PrimaryActionBtn {
                        objectName: "xtreamAdd"
                        width: parent.width
                        height: 44
                        icon: "add"
                        label: "إضافة"
                        onTap: dialog._addXtreamPlaylist()
                    }
                }
            }
        }
    }

    component MacLine: Row {
        width: parent.width
        spacing: 6
        height: 18

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "devices"
            size: 12
            color: Qt.rgba(1, 1, 1, 0.5)
        }

        Text {
            objectName: "macLine"
            anchors.verticalCenter: parent.verticalCenter
            text: "MAC: " + (dialog.provider ? dialog.provider.macAddress : "")
            color: Qt.rgba(1, 1, 1, 0.5)
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }
}
