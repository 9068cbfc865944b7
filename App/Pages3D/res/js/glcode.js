// Page script: starts the scene, connects the web channel's "bridge" object
// of the QML page and turns its signals into scene calls. Every script error
// is written to the console as "scene error: ...", which the page logs.
var GLCode = (function () {
    var page = "";

    window.addEventListener("error", function (e) {
        console.log("scene error: " + e.message + " at " + (e.filename || "") + ":" + (e.lineno || 0));
    });

    function render() {
        HDMAP.render();
    }

    function connectNavi(bridge) {
        bridge.refreshMap.connect(render);
        bridge.centerData.connect(function (x, y, z) {
            HDMAP.setOrigin(x, y);
            render();
        });
        bridge.carData.connect(function (x, y, z, a) {
            HDMAP.placeCar(x, y, z, a);
            render();
        });
        bridge.positionData.connect(function (text) {
            try { JSON.parse(text); } catch (e) { console.log("scene: car position is not JSON"); }
        });
        bridge.sectionData.connect(function (lane, lanemark, stopline, pole) {
            var lines = 0;
            (lane || []).forEach(function (t) { lines += HDMAP.addLaneDocument(t); });
            (lanemark || []).forEach(HDMAP.addMarkDocument);
            (stopline || []).forEach(HDMAP.addStoplineDocument);
            (pole || []).forEach(HDMAP.addPoleDocument);
            PubSub.publish("scene.section", lines);
            console.log("scene: section documents " + (lane || []).length + " lines " + lines);
            render();
        });
        bridge.deleteTile.connect(function (tile) {
            HDMAP.removeTile(tile);
            render();
        });
        bridge.simulationStatus.connect(function (status) { HDMAP.setSimulation(status); });
        bridge.guideResult.connect(function (text) {
            HDMAP.showGuide(text);
            render();
        });
        bridge.removeGuideResult.connect(function () {
            HDMAP.removeGuide();
            render();
        });
    }

    // The first [lon, lat] of a lane document's first line; null when it has none.
    function firstCoordinate(text) {
        try {
            var features = JSON.parse(text).features || [];
            for (var i = 0; i < features.length; ++i) {
                var c = ((features[i].geometry || {}).coordinates || [])[0];
                if (Array.isArray(c) && c.length >= 2) return c;
            }
        } catch (e) {}
        return null;
    }

    function connectAdasis(bridge) {
        // No centre reaches this page: the first lane document that has a
        // point places the scene's origin there, so that the path is in view.
        var originPlaced = false;
        bridge.positionData.connect(function (text) {
            try { if (text) JSON.parse(text); } catch (e) { console.log("scene: car position is not JSON"); }
        });
        bridge.laneData.connect(function (text) {
            if (!originPlaced) {
                var first = firstCoordinate(text);
                if (first) {
                    HDMAP.setOrigin(first[0], first[1]);
                    originPlaced = true;
                }
            }
            var lines = HDMAP.addLaneDocument(text);
            console.log("scene: lane document lines " + lines);
            render();
        });
        bridge.deleteData.connect(function () {
            HDMAP.removeExtras();
            render();
        });
    }

    return {
        start: function (name) {
            page = name;
            HDMAP.init(document.body);
            HDMAP.loadCarModel();
            window.addEventListener("resize", function () {
                HDMAP.resize(window.innerWidth, window.innerHeight);
                render();
            });
            document.addEventListener("wheel", function (e) {
                HDMAP.wheel(e.deltaY);
                render();
            });
            render();
            new QWebChannel(qt.webChannelTransport, function (channel) {
                var bridge = channel.objects.bridge;
                if (page === "navi3d") connectNavi(bridge);
                else connectAdasis(bridge);
                console.log("scene: ready " + page);
                bridge.sceneLoaded();
            });
        },
        page: function () { return page; }
    };
})();
