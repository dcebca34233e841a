import QtQuick
import QtQuick.Controls
import Zavora

// The TMDB panel under a title's own information: year, runtime, genres and rating chips, the
// trailer button, the overview and the cast. Empty (no space taken) when nothing was found.
// The page that holds it moves the remote's focus: `focusIndex` counts the trailer (when there
// is one) and then the cast cards; -1 is none.
Column {
    id: panel

    property AppProvider provider: AppProvider
    property string title
    property string kind: "movie"
    property bool isArabic: true
    property int focusIndex: -1

    readonly property bool hasTrailer: meta.trailerKey !== ""
    readonly property int focusableCount: meta.hasDetails ? (hasTrailer ? 1 : 0) + meta.cast.length : 0
    readonly property int castFocus: focusIndex - (hasTrailer ? 1 : 0)
    readonly property alias isLoading: meta.isLoading
    readonly property alias hasDetails: meta.hasDetails

    // OK on a focused item: the trailer opens; a cast card only shows where it is.
    function activate(index: int): void {
        if (hasTrailer && index === 0)
            openTrailer()
    }

    signal trailerOpened(string url)

    function openTrailer(): void {
        const url = DetailRules.trailerUrl(meta.trailerKey)
        trailerOpened(url)
        Platform.openUrl(url)
    }

    objectName: "tmdbPanel"
    spacing: 12

    TmdbMetadata {
        id: meta

        provider: panel.provider
        title: panel.title
        kind: panel.kind
        arabic: panel.isArabic
    }

    Item {
        width: 22
        height: 54
        visible: meta.isLoading

        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            running: parent.visible
        }
    }

    Flow {
        objectName: "tmdbChips"
        width: parent.width
        spacing: 8
        visible: meta.hasDetails

        Repeater {
            model: meta.chips

            Rectangle {
                required property var modelData

                height: 28
                width: chipText.implicitWidth + 20
                radius: 14
                color: modelData.highlight ? "#1A2ECC71" : "#1FFFFFFF"
                border.width: 1
                border.color: modelData.highlight ? AppTheme.darkTheme.accentGreen : "#33FFFFFF"

                Text {
                    id: chipText

                    anchors.centerIn: parent
                    text: parent.modelData.text
                    color: parent.modelData.highlight ? AppTheme.darkTheme.accentGreen : "#DDFFFFFF"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                    font.weight: parent.modelData.highlight ? Font.Bold : Font.Normal
                }
            }
        }
    }

    Rectangle {
        id: trailer

        readonly property bool showsFocus: panel.focusIndex === 0 && panel.hasTrailer

        objectName: "trailerButton"
        // The reading side when mirrored.
        anchors.left: parent.left
        visible: meta.hasDetails && panel.hasTrailer
        width: trailerRow.implicitWidth + 32
        height: 42
        radius: 10
        color: showsFocus ? "#F44336" : "#C62828"
        border.width: showsFocus ? 2.5 : 0
        border.color: "white"

        Row {
            id: trailerRow

            anchors.centerIn: parent
            spacing: 8

            Icon {
                name: "play"
                size: 14
                color: "white"
            }
            Text {
                text: panel.isArabic ? "مشاهدة المقطع الدعائي" : "Watch Trailer"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }

        TapHandler {
            onTapped: panel.openTrailer()
        }
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        visible: meta.hasDetails && meta.overview !== ""
        text: panel.isArabic ? "نظرة عامة" : "Overview"
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    Text {
        objectName: "tmdbOverview"
        visible: meta.hasDetails && meta.overview !== ""
        width: parent.width
        // Explicit, so that mirroring puts it at the reading side whatever the text's script.
        horizontalAlignment: Text.AlignLeft
        text: meta.overview
        wrapMode: Text.Wrap
        color: "#CCFFFFFF"
        font.family: AppTheme.fontFamily
        font.pixelSize: 14
        lineHeight: 1.3
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        visible: meta.hasDetails && meta.cast.length > 0
        text: panel.isArabic ? "الممثلون" : "Cast"
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    ListView {
        id: castList

        objectName: "castList"
        visible: meta.hasDetails && meta.cast.length > 0
        width: parent.width
        height: 130
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        model: meta.cast
        currentIndex: Math.max(0, panel.castFocus)
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: if (panel.castFocus >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

        delegate: Item {
            id: card

            required property var modelData
            required property int index
            readonly property bool showsFocus: panel.castFocus === index

            objectName: "castCard_" + index
            width: 76
            height: 130

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: card.showsFocus ? "#1A2ECC71" : "transparent"
                border.width: card.showsFocus ? 2 : 0
                border.color: AppTheme.darkTheme.accentGreen
            }

            Rectangle {
                id: photo

                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 64
                height: 64
                radius: 32
                color: "#1FFFFFFF"
                clip: true

                Image {
                    id: face

                    anchors.fill: parent
                    source: card.modelData.profileUrl || ""
                    sourceSize.width: 128
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Icon {
                    anchors.centerIn: parent
                    name: "person"
                    size: 28
                    color: "#66FFFFFF"
                    visible: face.status !== Image.Ready
                }
            }

            Text {
                anchors.top: photo.bottom
                anchors.topMargin: 6
                width: parent.width
                text: card.modelData.name
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
            }
            Text {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                width: parent.width
                visible: card.modelData.character !== ""
                text: card.modelData.character
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: "#99FFFFFF"
                font.family: AppTheme.fontFamily
                font.pixelSize: 10
            }

            TapHandler {
                onTapped: panel.focusIndex = card.index + (panel.hasTrailer ? 1 : 0)
            }
        }
    }
}
