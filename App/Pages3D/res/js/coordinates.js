// Scene coordinates: WGS84 degrees are projected to UTM in the zone of the
// point (northern hemisphere) and taken relative to the scene origin, in
// metres; scene x is east, y up, z south.
var Coordinates = (function () {
    var DEFAULT_ORIGIN = { lon: 121.6114308, lat: 31.2949782 };
    var origin = { lon: DEFAULT_ORIGIN.lon, lat: DEFAULT_ORIGIN.lat };

    function zoneOf(lon) {
        return Math.min(60, Math.floor((lon + 180) / 6) + 1);
    }
    function utmOf(lon, lat, zone) {
        return window.utm.fromLatLon(lat, lon, zone);
    }
    return {
        DEFAULT_ORIGIN: DEFAULT_ORIGIN,
        setOrigin: function (lon, lat) { origin.lon = lon; origin.lat = lat; },
        origin: function () { return { lon: origin.lon, lat: origin.lat }; },
        zoneOf: zoneOf,
        // [lon, lat, h] -> THREE.Vector3 in metres from the origin.
        toScene: function (lon, lat, h) {
            var zone = zoneOf(lon);
            var p = utmOf(lon, lat, zone);
            var o = utmOf(origin.lon, origin.lat, zone);
            return new THREE.Vector3(p.easting - o.easting, h || 0, -(p.northing - o.northing));
        }
    };
})();
