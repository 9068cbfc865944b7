// 3D navigation page: the scene page in a web view, fed by Map3DProvider.
// The provider's signals are taken here; the documents they announce are
// read from its properties (a read hands them over) and passed through the
// web channel's "bridge" object to the scene script. Until the scene script
// says it is ready, announced documents stay with the provider.
import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import QtQuick.Layouts 1.2
import QtWebEngine 1.10
import QtWebChannel 1.0

Item {
    id: root
    width: 800
    height: 600

    property bool sceneReady: false
    property bool sectionPending: false

    QtObject {
        id: bridge
        WebChannel.id: "bridge"

        signal refreshMap()
        signal centerData(real x, real y, real z)
        signal carData(real x, real y, real z, real a)
        signal positionData(string position)
        signal sectionData(var lane, var lanemark, var stopline, var pole)
        signal deleteTile(string tileid)
        signal simulationStatus(bool status)
        signal guideResult(string result)
        signal removeGuideResult()

        function sceneLoaded() {
            root.sceneReady = true
            if (root.sectionPending)
                root.sendSections()
        }
        function setLabel(index, text) {
            labels.itemAt(index).text = text
        }
    }

    function sendSections() {
        sectionPending = false
        bridge.sectionData(Map3DProvider.lane, Map3DProvider.lanemark, Map3DProvider.stopline, Map3DProvider.pole)
    }

    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Vertical

        WebEngineView {
            id: view
            objectName: "sceneView"
            Layout.fillHeight: true
            webChannel: channel
            url: "qrc:/web/scene.html#navi3d"
            onJavaScriptConsoleMessage: console.log("navi3d scene:", message)

            Column {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 6
                Repeater {
                    id: labels
                    model: 4
                    Text { color: "#ffffff"; text: "" }
                }
            }
        }
    }

    Connections {
        target: Map3DProvider
        function onRefreshMap() { if (root.sceneReady) bridge.refreshMap() }
        function onSendCenterData(x, y, z) { bridge.centerData(x, y, z) }
        function onSendCarData(x, y, z, a) { bridge.carData(x, y, z, a) }
        function onPositionChanged(position) { bridge.positionData(position) }
        function onSectionDataChanged() {
            if (root.sceneReady)
                root.sendSections()
            else
                root.sectionPending = true
        }
        function onPostDeleteTile() { bridge.deleteTile(Map3DProvider.tileiddeleted) }
        function onSimulationStatus(status) { bridge.simulationStatus(status) }
        function onGuideResultChanged(result) { bridge.guideResult(result) }
        function onRemoveGuideResult() { bridge.removeGuideResult() }
        // Sign, light, location-object and speed-limit data are not drawn.
        function onTrafficsignChanged() {}
        function onTrafficlightChanged() {}
        function onLocationObjectChanged() {}
        function onSpeedLimitChanged() {}
    }
}
