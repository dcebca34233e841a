import QtQuick
import ZavoraTest

// The stand-in state holder with the playlist operations of the servers screen. Operations
// finish at once and record their calls.
FakeProvider {
    id: fake

    property var servers: TestModels.serverList()
    property bool isLoading: false
    property string macAddress: "00:1A:79:4C:22:9B"
    property string deviceKey: "482913"
    // Set to make the next activations fail with this message.
    property string activationError: ""
    property var calls: []

    function _record(name, value) {
        calls.push({ name: name, value: value })
        callsChanged()
    }

    function _done(value) {
        return { then: callback => callback(value) }
    }

    function setServers(maps) {
        TestModels.setServers(servers, maps)
    }

    function addServerQml(profile) {
        _record("addServer", profile)
        TestModels.putServer(servers, profile)
        return _done()
    }

    function activateServerQml(profile) {
        _record("activateServer", profile)
        errorMessage = activationError
        if (activationError === "")
            activeServer = profile
        return _done(activationError === "")
    }

    function addAndActivateServerQml(profile) {
        addServerQml(profile)
        return activateServerQml(profile)
    }

    function deleteServerQml(id) {
        _record("deleteServer", id)
        TestModels.removeServer(servers, id)
        return _done()
    }

    function callsNamed(name) {
        return calls.filter(c => c.name === name)
    }
}
