// ADASIS page: the scene page in a web view, fed by AdasisDataProvider. The
// provider's signals are taken here and its texts passed through the web
// channel's "bridge" object to the scene script; the lane text stays with
// the provider, so the scene asks for it again once it is ready.
import QtQuick 2.4
import QtQuick.Window 2.2
import QtWebEngine 1.10
import QtWebChannel 1.0

Item {
    id: root
    width: 800
    height: 600

    property bool sceneReady: false

    QtObject {
        id: bridge
        WebChannel.id: "bridge"

        signal positionData(string position)
        signal laneData(string lane)
        signal deleteData()

        function sceneLoaded() {
            root.sceneReady = true
            var lane = AdasisDataProvider.lane
            if (lane.length > 0)
                bridge.laneData(lane)
        }
    }

    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }

    WebEngineView {
        id: view
        objectName: "sceneView"
        anchors.fill: parent
        webChannel: channel
        url: "qrc:/web/scene.html#adasis"
        onJavaScriptConsoleMessage: console.log("adasis scene:", message)
    }

    Connections {
        target: AdasisDataProvider
        function onPositionChanged() { bridge.positionData(AdasisDataProvider.position) }
        function onLaneinfoChanged() { if (root.sceneReady) bridge.laneData(AdasisDataProvider.lane) }
        function onTrafficsignChanged() { console.log("trafficsign changed") }
        function onTrafficlightChanged() { console.log("trafficlight changed") }
        function onSigDeleteData() { bridge.deleteData() }
    }
}
