// Gauss-Krueger projection (WGS84) of a point on its 3-degree zone: metres
// east (with the 500 km false easting) and north.
var Gauss = (function () {
    var a = 6378137.0, f = 1 / 298.257223563;
    var e2 = 2 * f - f * f, ep2 = e2 / (1 - e2);
    function meridian(phi) {
        var e4 = e2 * e2, e6 = e4 * e2;
        return a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi
            - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * Math.sin(2 * phi)
            + (15 * e4 / 256 + 45 * e6 / 1024) * Math.sin(4 * phi)
            - (35 * e6 / 3072) * Math.sin(6 * phi));
    }
    function project(lon, lat, centralMeridian) {
        var l0 = centralMeridian === undefined ? Math.round(lon / 3) * 3 : centralMeridian;
        var phi = lat * Math.PI / 180, l = (lon - l0) * Math.PI / 180;
        var N = a / Math.sqrt(1 - e2 * Math.sin(phi) * Math.sin(phi));
        var t = Math.tan(phi), c = ep2 * Math.cos(phi) * Math.cos(phi), A = l * Math.cos(phi);
        var x = N * (A + (1 - t * t + c) * Math.pow(A, 3) / 6);
        var y = meridian(phi) + N * t * (A * A / 2 + (5 - t * t + 9 * c) * Math.pow(A, 4) / 24);
        return { x: x + 500000, y: y };
    }
    return { project: project };
})();
