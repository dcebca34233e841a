import QtQuick

// Stands in for the state holder: the same properties the shell reads, set by each test.
QtObject {
    property bool isInitialized: false
    property bool isReady: false
    property real initProgress: 0
    property string initStatus: ""
    property string errorMessage: ""
    property var activeServer: null
    readonly property bool hasActiveServer: activeServer !== null && activeServer !== undefined
    property var settings: ({ language: "ar" })
}
