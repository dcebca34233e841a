import QtQuick

// Taps, double taps and horizontal swipes over the whole player. A single tap waits for the
// double-tap interval so that a double tap is not also taken as two single taps; a double tap
// is judged at its second press.
MouseArea {
    id: area

    signal tapped()
    signal doubleTapped(real x)
    // Horizontal speed at the end of a swipe, in pixels per second (positive: to the right).
    signal swiped(real velocity)

    property real _pressX: 0
    property real _pressY: 0
    property bool _moved: false
    property bool _secondPress: false
    property var _samples: []

    onPressed: mouse => {
        _pressX = mouse.x
        _pressY = mouse.y
        _moved = false
        _samples = [{ x: mouse.x, t: Date.now() }]
        _secondPress = tapWait.running
        if (_secondPress) {
            tapWait.stop()
            area.doubleTapped(mouse.x)
        }
    }

    onPositionChanged: mouse => {
        if (Math.abs(mouse.x - _pressX) > Qt.styleHints.startDragDistance
                || Math.abs(mouse.y - _pressY) > Qt.styleHints.startDragDistance)
            _moved = true
        const samples = _samples.concat([{ x: mouse.x, t: Date.now() }])
        _samples = samples.slice(-6)
    }

    onReleased: mouse => {
        if (_moved) {
            const first = _samples[0]
            const dt = (Date.now() - first.t) / 1000
            const dx = mouse.x - first.x
            const dy = mouse.y - _pressY
            if (dt > 0 && Math.abs(dx) > Math.abs(dy))
                area.swiped(dx / dt)
            return
        }
        if (!_secondPress)
            tapWait.start()
    }

    Timer {
        id: tapWait
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: area.tapped()
    }
}
