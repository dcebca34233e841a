import QtQuick

// Stands in for the state holder on the player screen: the members the screen reads and calls,
// with every call recorded.
QtObject {
    id: fake

    property var currentStream: null
    property int resumePosition: 0
    property var episodeList: []
    property int episodeIndex: -1
    property var settings: ({ language: "ar", autoPlay: true, subtitleSize: 32,
                              subtitleColor: "white", subtitleBackground: "semi" })
    property var calls: []

    property QtObject player: QtObject {
        property real position: 0
        property real duration: 0
        property bool playing: true
        property var tracks: []
        property var trackCalls: []

        function setTrack(type, id) {
            trackCalls = trackCalls.concat([type + ":" + id])
        }
    }

    property QtObject filteredStreams: QtObject {
        property var rows: []
        readonly property int count: rows.length

        function get(i) {
            return rows[i]
        }
    }

    function record(call) {
        calls = calls.concat([call])
    }

    // A completed task, as QML sees the holder's waiting operations.
    function done() {
        return { then: function (ok) { Qt.callLater(ok) } }
    }

    function seekRelative(seconds) { record("seekRelative:" + seconds) }
    function seekTo(seconds) { record("seekTo:" + seconds) }
    function togglePlayPause() { record("togglePlayPause") }

    function playStreamQml(entry) {
        record("playStream:" + entry.id)
        currentStream = entry
        return done()
    }

    function stopPlaybackQml() {
        record("stopPlayback")
        currentStream = null
        return done()
    }

    function playNextEpisodeQml() {
        record("playNextEpisode")
        episodeIndex += 1
        return done()
    }

    function updateSubtitleStyleQml(size, color, background) {
        record("subtitleStyle:" + size + "," + color + "," + background)
        settings = Object.assign({}, settings, { subtitleSize: size, subtitleColor: color,
                                                 subtitleBackground: background })
        return done()
    }
}
