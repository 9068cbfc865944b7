// Line, dashed-line, mesh-line and shape drawing. Points are THREE.Vector3
// in scene metres; widths are screen pixels (mesh lines without size
// attenuation).
var Draw = (function () {
    function lengthOf(points) {
        var len = 0;
        for (var i = 1; i < points.length; ++i)
            len += points[i].distanceTo(points[i - 1]);
        return len;
    }
    // The line moved sideways by offset metres (positive: to the right of
    // the direction of travel).
    function offsetLine(points, offset) {
        var out = [];
        for (var i = 0; i < points.length; ++i) {
            var a = points[Math.max(0, i - 1)], b = points[Math.min(points.length - 1, i + 1)];
            var dx = b.x - a.x, dz = b.z - a.z, n = Math.hypot(dx, dz) || 1;
            // Right of (dx, dz) in x-east, z-south axes is (-dz, dx).
            out.push(new THREE.Vector3(points[i].x - dz / n * offset, points[i].y, points[i].z + dx / n * offset));
        }
        return out;
    }
    // dash, gap in metres; 0 dash: solid.
    function meshLine(points, color, width, resolution, dash, gap) {
        var geometry = new window.MeshLine.MeshLineGeometry();
        geometry.setPoints(points);
        var material = new window.MeshLine.MeshLineMaterial({
            color: new THREE.Color(color), lineWidth: width, resolution: resolution, sizeAttenuation: 0,
            transparent: !!dash, depthWrite: !dash
        });
        var len = lengthOf(points);
        if (dash && len > 0) {
            material.dashArray = (dash + gap) / len;
            material.dashRatio = gap / (dash + gap);
        }
        var mesh = new THREE.Mesh(geometry, material);
        mesh.userData.baseWidth = width;
        return mesh;
    }
    function plainLine(points, color) {
        return new THREE.Line(new THREE.BufferGeometry().setFromPoints(points),
            new THREE.LineBasicMaterial({ color: new THREE.Color(color) }));
    }
    function dashedLine(points, color, dash, gap) {
        var line = new THREE.Line(new THREE.BufferGeometry().setFromPoints(points),
            new THREE.LineDashedMaterial({ color: new THREE.Color(color), dashSize: dash, gapSize: gap }));
        line.computeLineDistances();
        return line;
    }
    // A flat filled polygon from its outline.
    function shape(points, color, opacity) {
        var vertices = [];
        for (var i = 1; i + 1 < points.length; ++i)
            vertices.push(points[0].x, points[0].y, points[0].z, points[i].x, points[i].y, points[i].z,
                points[i + 1].x, points[i + 1].y, points[i + 1].z);
        var geometry = new THREE.BufferGeometry();
        geometry.setAttribute("position", new THREE.Float32BufferAttribute(vertices, 3));
        return new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ color: new THREE.Color(color),
            side: THREE.DoubleSide, transparent: opacity < 1, opacity: opacity }));
    }
    return { lengthOf: lengthOf, offsetLine: offsetLine, meshLine: meshLine, plainLine: plainLine,
             dashedLine: dashedLine, shape: shape };
})();
