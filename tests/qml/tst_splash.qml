import QtQuick
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "Splash"
    when: windowShown
    // TestCase hides itself by default; the items under test must be shown.
    visible: true
    width: 1280
    height: 720

    Component {
        id: splashComponent

        Splash {
            width: testCase.width
            height: testCase.height
        }
    }

    function test_progress_data() {
        return [
            { tag: "none yet", progress: 0, percent: "", indeterminate: true },
            { tag: "first stage", progress: 0.05, percent: "5%", indeterminate: false },
            { tag: "decimal fraction", progress: 0.29, percent: "29%", indeterminate: false },
            { tag: "series sample", progress: 0.65, percent: "65%", indeterminate: false },
            { tag: "truncated not rounded", progress: 0.999, percent: "99%", indeterminate: false },
            { tag: "done", progress: 1, percent: "100%", indeterminate: false },
        ]
    }

    function test_progress(data) {
        const splash = createTemporaryObject(splashComponent, testCase, { progress: data.progress })
        const percent = findChild(splash, "percentText")
        const bar = findChild(splash, "progressBar")
        const fill = findChild(splash, "progressFill")

        compare(splash.percentText(data.progress), data.percent)
        compare(percent.visible, data.percent !== "")
        compare(percent.text, data.percent)
        compare(bar.indeterminate, data.indeterminate)
        compare(fill.visible, !data.indeterminate)
        if (!data.indeterminate)
            fuzzyCompare(fill.width, bar.width * data.progress, 0.01)
    }

    function test_indeterminateBarMoves() {
        const splash = createTemporaryObject(splashComponent, testCase, { progress: 0 })
        const sweep = findChild(splash, "progressSweep")
        const bar = findChild(splash, "progressBar")
        const seen = {}
        // The segment sweeps the whole track and never leaves it.
        tryVerify(() => {
            verify(sweep.x >= 0 && sweep.x + sweep.width <= bar.width + 0.01)
            if (sweep.visible && sweep.x < 1)
                seen.start = true
            if (sweep.visible && sweep.x + sweep.width > bar.width - 1)
                seen.end = true
            return seen.start && seen.end
        }, Limits.timeout(5000))
    }

    function test_status_data() {
        return [
            { tag: "empty", status: "", shown: "جاري التهيئة..." },
            { tag: "stage text", status: "جاري تحميل القنوات...", shown: "جاري تحميل القنوات..." },
        ]
    }

    function test_status(data) {
        const splash = createTemporaryObject(splashComponent, testCase, { status: data.status })
        compare(findChild(splash, "statusText").text, data.shown)
    }

    function test_layout() {
        const splash = createTemporaryObject(splashComponent, testCase)
        waitForRendering(splash, Limits.timeout())
        const column = findChild(splash, "splashColumn")
        const version = findChild(splash, "versionText")
        const box = findChild(splash, "progressBox")
        const columnCentre = column.mapToItem(splash, column.width / 2, column.height / 2)
        fuzzyCompare(columnCentre.x, splash.width / 2, 1)
        fuzzyCompare(columnCentre.y, splash.height / 2, 1)
        compare(box.width, 250)
        compare(findChild(splash, "progressBar").height, 8)
        const versionPos = version.mapToItem(splash, 0, 0)
        fuzzyCompare(versionPos.x + version.width / 2, splash.width / 2, 1)
        fuzzyCompare(splash.height - (versionPos.y + version.height), 20, 0.5)
        // The badge text fits its box.
        const badgeText = findChild(splash, "badgeText")
        const badgeBox = findChild(splash, "badgeBox")
        verify(badgeText.contentWidth < badgeBox.width)
    }
}
