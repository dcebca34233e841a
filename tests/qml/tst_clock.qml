import QtQuick
import QtTest
import Zavora

TestCase {
    id: testCase

    name: "ClockWidget"

    ClockWidget {
        id: clock
    }

    function test_format_data() {
        return [
            { tag: "12h midnight", h: 0, m: 5, format: "12", text: "12:05 AM" },
            { tag: "12h morning", h: 9, m: 30, format: "12", text: "9:30 AM" },
            { tag: "12h noon", h: 12, m: 0, format: "12", text: "12:00 PM" },
            { tag: "12h afternoon", h: 13, m: 7, format: "12", text: "1:07 PM" },
            { tag: "12h last minute", h: 23, m: 59, format: "12", text: "11:59 PM" },
            { tag: "24h midnight", h: 0, m: 5, format: "24", text: "00:05" },
            { tag: "24h afternoon", h: 13, m: 7, format: "24", text: "13:07" },
            { tag: "other value is 24h", h: 7, m: 1, format: "", text: "07:01" },
        ]
    }

    function test_format(data) {
        clock.timeFormat = data.format
        clock.now = new Date(2024, 0, 1, data.h, data.m, 42)
        compare(findChild(clock, "clockText").text, data.text)
    }

    function test_startsAtCurrentTime() {
        const before = Date.now()
        const fresh = createTemporaryObject(Qt.createComponent("qrc:/Zavora/views/controls/ClockWidget.qml"), testCase)
        verify(fresh)
        verify(Math.abs(fresh.now.getTime() - before) < 60000)
    }
}
