// The scene: objects filed by tile and id, lane lines drawn by their marking
// type and colour code, marks, stop lines and poles, the car and the camera
// that follows it, the guide route, and the wheel that moves the far plane.
var zevraMapConfig = {
    MODEL_PREFIX: "./obj/",
    BACKGROUND_COLOR: "000000", BACKGROUND_COLOR_ALPHA: 1.0,
    SELECTED_COLOR: "FF0000",
    LINE_LANE_COLOR: "299405", LINE_LANE_COLOR_ALPHA: 0.8,
    LINE_PARKING_COLOR: "FFFFFF", LINE_PARKING_COLOR_ALPHA: 0.6,
    AREA_PARKING_COLOR: "808080", AREA_PARKING_COLOR_ALPHA: 1.0,
    AREA_PEDESTRIAN_COLOR: "FFFFFF", AREA_PEDESTRIAN_COLOR_ALPHA: 1.0,
    AREA_GREENBELT_COLOR: "1ACC0D", AREA_GREENBELT_COLOR_ALPHA: 0.5,
    LINE_GREENBELT_COLOR: "808080", LINE_GREENBELT_COLOR_ALPHA: 1.0,
    LINE_GLOBALPLAN_COLOR: "00FF00", LINE_GLOBALPLAN_COLOR_ALPHA: 0.3,
    AREA_LOCALPLAN_COLOR: "02999D", AREA_LOCALPLAN_COLOR_ALPHA: 0.6,
    AREA_BACKPLAN_COLOR: "053159", AREA_BACKPLAN_COLOR_ALPHA: 0.6,
    LINE_BACKPLAN_COLOR: "444444", LINE_BACKPLAN_COLOR_ALPHA: 0.3,
    OBJECT_LANEMARK_COLOR: "FFFFFF", OBJECT_LANEMARK_COLOR_ALPHA: 1.0,
    OBJECT_LAMP_COLOR: "999999", OBJECT_LAMP_COLOR_ALPHA: 1.0
};

var HDMAP = (function () {
    var COLORS = ["#FFFFFF", "#C8C8C8", "#AAAAAA", "#828282", "#000000", "#FF0000", "#FFFF00", "#00FF00",
                  "#60D2D9", "#0000FF", "#FFA500"];
    var PHYSICAL_TYPES = [8, 30, 31];
    for (var t = 11; t <= 25; ++t) PHYSICAL_TYPES.push(t);
    var FAR_MIN = 350, FAR_MAX = 5000, FAR_STEP = 150;
    var BASE_WIDTH = { solid: 8, dashed: 4, center: 4, double: 5 };

    var scene = null, camera = null, renderer = null, controls = null;
    var tiles = {};          // tile id -> { object id -> THREE.Object3D }
    var extras = {};         // kind ("trafficsign", ...) -> [THREE.Object3D]
    var car = null, guide = null;
    var far = 2000, simulation = false;
    var resolution = new THREE.Vector2(800, 600);

    function colorOf(code) {
        return (code >= 0 && code < COLORS.length) ? COLORS[code] : "#FFFFFF";
    }
    function widthScale() {
        return 1 - (far - FAR_MIN) / 5000;
    }
    function scaledWidth(base) {
        return Math.max(2, base * widthScale());
    }
    function toPoints(coordinates) {
        var points = [];
        for (var i = 0; i < (coordinates || []).length; ++i) {
            var c = coordinates[i];
            points.push(Coordinates.toScene(c[0], c[1], c[2]));
        }
        return points;
    }
    function meshLine(points, color, base, dash, gap) {
        var mesh = Draw.meshLine(points, color, scaledWidth(base), resolution, dash, gap);
        mesh.userData.baseWidth = base;
        return mesh;
    }

    // One lane line of marking type t as a group of mesh lines; null for a
    // type that is not drawn.
    function laneLine(points, type, colorCode, name) {
        var color = colorOf(colorCode);
        var group = new THREE.Group();
        var half = 0.15;
        switch (type) {
        case 0: group.add(meshLine(points, color, BASE_WIDTH.solid)); break;
        case 1: group.add(meshLine(points, color, BASE_WIDTH.dashed, 6, 6)); break;
        case 2:
            group.add(meshLine(Draw.offsetLine(points, -half), color, BASE_WIDTH.double));
            group.add(meshLine(Draw.offsetLine(points, half), color, BASE_WIDTH.double));
            break;
        case 3: group.add(meshLine(points, color, name === "HLane" ? BASE_WIDTH.center : BASE_WIDTH.solid)); break;
        case 4:
            group.add(meshLine(Draw.offsetLine(points, -half), color, BASE_WIDTH.double));
            group.add(meshLine(Draw.offsetLine(points, half), color, BASE_WIDTH.double, 3, 3));
            break;
        case 5:
            group.add(meshLine(Draw.offsetLine(points, -half), color, BASE_WIDTH.double, 3, 3));
            group.add(meshLine(Draw.offsetLine(points, half), color, BASE_WIDTH.double));
            break;
        case 6: group.add(meshLine(points, color, BASE_WIDTH.dashed, 3, 3)); break;
        case 9:
            group.add(meshLine(Draw.offsetLine(points, -half), color, BASE_WIDTH.double, 3, 3));
            group.add(meshLine(Draw.offsetLine(points, half), color, BASE_WIDTH.double, 3, 3));
            break;
        default:
            if (PHYSICAL_TYPES.indexOf(type) < 0)
                return null;
            group.add(meshLine(points, color, BASE_WIDTH.solid));
        }
        return group;
    }

    // Files an object under tile and id; false (nothing added) when that
    // tile and id exist already.
    function file(tile, id, object) {
        tile = String(tile);
        id = String(id);
        if (!tiles[tile]) tiles[tile] = {};
        if (tiles[tile][id]) return false;
        tiles[tile][id] = object;
        object.name = tile + ":" + id;
        scene.add(object);
        return true;
    }
    function disposeObject(object) {
        object.traverse(function (o) {
            if (o.geometry) o.geometry.dispose();
            if (o.material) o.material.dispose();
        });
        if (object.parent) object.parent.remove(object);
    }
    function parse(text) {
        if (typeof text !== "string" || text.length === 0) return null;
        try {
            return JSON.parse(text);
        } catch (e) {
            console.log("scene: a document is not JSON: " + e.message);
            return null;
        }
    }
    function features(doc) {
        if (!doc) return [];
        if (doc.type === "FeatureCollection") return doc.features || [];
        if (doc.type === "Feature") return [doc];
        return [];
    }

    // Lane documents: the 3D map provider's features carry "lines" (one
    // entry per lane boundary, with "lineid", "color", "type" lists and the
    // "tile"), the ADASIS provider's a plain LineString with "LineID".
    function addLaneDocument(text) {
        var added = 0;
        features(parse(text)).forEach(function (f) {
            var p = f.properties || {}, g = f.geometry || {};
            var entries = [];
            if (Array.isArray(g.lines)) {
                g.lines.forEach(function (line, i) {
                    entries.push({ id: (p.lineid || [])[i], type: (p.type || [])[i], color: (p.color || [])[i],
                                   coordinates: line.coordinates });
                });
            } else if (g.type === "LineString") {
                entries.push({ id: p.LineID !== undefined ? p.LineID : p.lineid, type: (p.type || [0])[0],
                               color: (p.color || [0])[0], coordinates: g.coordinates });
            }
            var tile = p.tile !== undefined ? p.tile : "adasis";
            entries.forEach(function (e, i) {
                var points = toPoints(e.coordinates);
                if (points.length < 2) return;
                var id = e.id !== undefined ? e.id : (p.name || "line") + "-" + i;
                if (tiles[String(tile)] && tiles[String(tile)][String(id)]) return;
                var object = laneLine(points, e.type, e.color, p.name);
                if (object && file(tile, id, object)) ++added;
            });
        });
        return added;
    }
    // Marks and stop lines: polygons ("polygons" list of outlines, or a
    // Polygon geometry), filed by "tile" and "id".
    function addPolygonDocument(text, kind) {
        features(parse(text)).forEach(function (f) {
            var p = f.properties || {}, g = f.geometry || {};
            var outlines = [];
            if (Array.isArray(g.polygons)) g.polygons.forEach(function (o) { outlines.push(o.coordinates); });
            else if (Array.isArray(g.coordinates)) outlines.push(g.type === "Polygon" ? g.coordinates[0] : g.coordinates);
            var group = new THREE.Group();
            var color = kind === "stopline" ? "#FFFFFF" : colorOf((p.color || [0])[0]);
            outlines.forEach(function (o) {
                var points = toPoints(o);
                if (points.length >= 3) group.add(Draw.shape(points, color, 1.0));
                else if (points.length === 2) group.add(meshLine(points, color, BASE_WIDTH.solid));
            });
            if (group.children.length > 0) file(p.tile !== undefined ? p.tile : kind, kind + "-" + p.id, group);
        });
    }
    function addPoleDocument(text) {
        features(parse(text)).forEach(function (f) {
            var p = f.properties || {}, g = f.geometry || {};
            var c = g.coordinates;
            if (!Array.isArray(c) || c.length < 2) return;
            var base = Coordinates.toScene(c[0], c[1], c[2]);
            var pole = new THREE.Mesh(new THREE.CylinderGeometry(0.1, 0.1, 6, 8),
                new THREE.MeshBasicMaterial({ color: new THREE.Color("#" + zevraMapConfig.OBJECT_LAMP_COLOR) }));
            pole.position.set(base.x, base.y + 3, base.z);
            file(p.tile !== undefined ? p.tile : "pole", "pole-" + p.id, pole);
        });
    }

    function placeCar(lon, lat, h, heading) {
        var p = Coordinates.toScene(lon, lat, h);
        car.position.set(p.x, p.y + 0.5, p.z);
        // Heading clockwise from north; the model faces scene -z (north).
        car.rotation.set(0, -heading * Math.PI / 180, 0);
        var a = heading * Math.PI / 180;
        var dir = new THREE.Vector3(Math.sin(a), 0, -Math.cos(a));
        camera.position.set(p.x - dir.x * 6, p.y + 0.5 + 3.2, p.z - dir.z * 6);
        var target = new THREE.Vector3(p.x + dir.x * 30, p.y, p.z + dir.z * 30);
        camera.lookAt(target);
        if (controls) controls.target.copy(target);
        return { position: car.position.clone(), camera: camera.position.clone(), target: target };
    }

    function applyWidths() {
        scene.traverse(function (o) {
            if (o.material && o.userData.baseWidth !== undefined && o.material.lineWidth !== undefined)
                o.material.lineWidth = scaledWidth(o.userData.baseWidth);
        });
    }

    return {
        config: zevraMapConfig,
        init: function (container) {
            scene = new THREE.Scene();
            renderer = Util.createRenderer(container, zevraMapConfig);
            camera = Util.createCamera(far);
            controls = Util.createControls(camera, renderer.domElement);
            scene.add(Util.createGround(zevraMapConfig, 2000));
            scene.add(new THREE.AmbientLight(0xffffff, 1.0));
            car = new THREE.Group();
            car.name = "car";
            var body = new THREE.Mesh(new THREE.BoxGeometry(1.8, 1.2, 4.5),
                new THREE.MeshBasicMaterial({ color: 0x3070c0 }));
            body.position.y = 0.6;
            car.add(body);
            scene.add(car);
            this.resize(window.innerWidth, window.innerHeight);
        },
        // The car model from the resources (read with XMLHttpRequest: the
        // fetch API does not take the "qrc" scheme); the box stays when the
        // model cannot be read.
        loadCarModel: function () {
            if (!THREE.OBJLoader || !THREE.MTLLoader) return;
            function read(url, done) {
                var request = new XMLHttpRequest();
                request.open("GET", url);
                request.onload = function () { if (request.responseText) done(request.responseText); };
                request.onerror = function () { console.log("scene: cannot read " + url); };
                request.send();
            }
            read("qrc:/obj/car.mtl", function (mtl) {
                read("qrc:/obj/car.obj", function (obj) {
                    var materials = new THREE.MTLLoader().parse(mtl, "");
                    materials.preload();
                    var model = new THREE.OBJLoader().setMaterials(materials).parse(obj);
                    car.clear();
                    car.add(model);
                    HDMAP.render();
                });
            });
        },
        resize: function (w, h) {
            if (!renderer) return;
            resolution.set(Math.max(1, w), Math.max(1, h));
            renderer.setSize(w, h);
            camera.aspect = w / Math.max(1, h);
            camera.updateProjectionMatrix();
            scene.traverse(function (o) {
                if (o.material && o.material.resolution) o.material.resolution.copy(resolution);
            });
        },
        render: function () {
            if (renderer) renderer.render(scene, camera);
        },
        setOrigin: function (lon, lat) { Coordinates.setOrigin(lon, lat); },
        placeCar: placeCar,
        colorOf: colorOf,
        laneLine: laneLine,
        addLaneDocument: addLaneDocument,
        addMarkDocument: function (text) { addPolygonDocument(text, "lanemark"); },
        addStoplineDocument: function (text) { addPolygonDocument(text, "stopline"); },
        addPoleDocument: addPoleDocument,
        hasObject: function (tile, id) { return !!(tiles[String(tile)] && tiles[String(tile)][String(id)]); },
        objectCount: function () {
            var n = 0;
            for (var t in tiles) n += Object.keys(tiles[t]).length;
            return n;
        },
        removeTile: function (tile) {
            var objects = tiles[String(tile)];
            if (!objects) return;
            for (var id in objects) disposeObject(objects[id]);
            delete tiles[String(tile)];
        },
        addExtra: function (kind, object) {
            (extras[kind] = extras[kind] || []).push(object);
            scene.add(object);
        },
        // Traffic-sign, traffic-light and location-object objects; lane
        // lines stay.
        removeExtras: function () {
            ["trafficsign", "trafficlight", "locationobject"].forEach(function (kind) {
                (extras[kind] || []).forEach(disposeObject);
                delete extras[kind];
            });
        },
        setSimulation: function (status) {
            simulation = !!status;
            if (!controls) return;
            if (simulation) controls.reset();
            controls.enabled = !simulation;
        },
        // deltaY > 0: wheel down (farther); < 0: wheel up (nearer).
        wheel: function (deltaY) {
            if (simulation || deltaY === 0) return far;
            far = Math.min(FAR_MAX, Math.max(FAR_MIN, far + (deltaY > 0 ? FAR_STEP : -FAR_STEP)));
            camera.far = far;
            camera.updateProjectionMatrix();
            applyWidths();
            return far;
        },
        far: function () { return far; },
        showGuide: function (text) {
            this.removeGuide();
            features(parse(text)).forEach(function (f) {
                var g = f.geometry || {};
                var points = toPoints(g.coordinates);
                if (points.length < 2) return;
                guide = Draw.meshLine(points, "#08CFDE", 2, resolution, 0, 0);
                guide.material.sizeAttenuation = 1;
                guide.name = String((f.properties || {}).id);
                scene.add(guide);
            });
        },
        removeGuide: function () {
            if (guide) disposeObject(guide);
            guide = null;
        }
    };
})();
