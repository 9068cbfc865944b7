// Renderer, camera and camera-control set-up, ground plane and grid.
var Util = {
    createRenderer: function (container, config) {
        var renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
        renderer.setPixelRatio(window.devicePixelRatio || 1);
        renderer.setSize(window.innerWidth, window.innerHeight);
        renderer.setClearColor(new THREE.Color("#" + config.BACKGROUND_COLOR), config.BACKGROUND_COLOR_ALPHA);
        container.appendChild(renderer.domElement);
        return renderer;
    },
    createCamera: function (far) {
        var camera = new THREE.PerspectiveCamera(45, window.innerWidth / Math.max(1, window.innerHeight), 0.1, far);
        camera.position.set(0, 150, 150);
        camera.lookAt(0, 0, 0);
        return camera;
    },
    createControls: function (camera, element) {
        var controls = new THREE.OrbitControls(camera, element);
        controls.enableZoom = false;  // the wheel moves the far plane instead
        return controls;
    },
    createGround: function (config, size) {
        var group = new THREE.Group();
        var plane = new THREE.Mesh(new THREE.PlaneGeometry(size, size),
            new THREE.MeshBasicMaterial({ color: new THREE.Color("#" + config.AREA_BACKPLAN_COLOR),
                transparent: true, opacity: config.AREA_BACKPLAN_COLOR_ALPHA, depthWrite: false }));
        plane.rotation.x = -Math.PI / 2;
        plane.position.y = -0.05;
        group.add(plane);
        var grid = new THREE.GridHelper(size, size / 10, new THREE.Color("#" + config.LINE_BACKPLAN_COLOR),
            new THREE.Color("#" + config.LINE_BACKPLAN_COLOR));
        grid.material.transparent = true;
        grid.material.opacity = config.LINE_BACKPLAN_COLOR_ALPHA;
        group.add(grid);
        group.name = "ground";
        return group;
    }
};
