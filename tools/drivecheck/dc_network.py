"""The drive check's own picture of the demo network: geometry on the WGS84
ellipsoid (GeographicLib), the road links and the directions they are open
in, the lane graph (lanes joined at their lane connectors and by the lane
changes the lanes allow), an independent lane-path search over it (networkx),
and the deterministic list of routes the check drives."""
import math
import random

import networkx as nx
from geographiclib.geodesic import Geodesic

GEOD = Geodesic.WGS84

# Travel directions of a road link (the map's Direction values).
ALONG, AGAINST, BOTH, UNSET = 1, 2, 3, 4

# Metres from a lane's centre line within which a landmark that neither the
# map's lanes nor its road link place stands beside that lane.
LANDMARK_REACH = 15.0


def dist(a, b):
    """Metres between two [lon, lat] points."""
    return GEOD.Inverse(a[1], a[0], b[1], b[0])["s12"]


def azimuth(a, b):
    """Heading from a to b, degrees clockwise from north, 0 .. 360."""
    return GEOD.Inverse(a[1], a[0], b[1], b[0])["azi1"] % 360.0


def wrap180(angle):
    return (angle + 180.0) % 360.0 - 180.0


def circle_curvature(a, b, c):
    """Curvature in 1/m of the circle through three [lon, lat] points, worked
    out in the plane tangent at b (east/north metres from geodesic distances
    and azimuths); positive when the line a, b, c turns left, 0 when the
    points lie on one line or two of them coincide."""
    def local(p):
        inv = GEOD.Inverse(b[1], b[0], p[1], p[0])
        azi = math.radians(inv["azi1"])
        return inv["s12"] * math.sin(azi), inv["s12"] * math.cos(azi)

    ax, ay = local(a)
    cx, cy = local(c)
    ab, bc, ca = math.hypot(ax, ay), math.hypot(cx, cy), math.hypot(cx - ax, cy - ay)
    if ab * bc * ca == 0:
        return 0.0
    return 2.0 * (ay * cx - ax * cy) / (ab * bc * ca)


# How far off its place a map's shape point may lie, metres: curvatures
# that a line of shape points this precise cannot show are not held.
SHAPE_SAG = 0.5
# Share of the line's curvature that a lane's own curvature may differ by
# (its centre line runs beside the road's line, a tighter or wider circle).
CURVATURE_SHARE = 0.15


class Line:
    """A polyline of [lon, lat] points with the distance of each vertex."""

    def __init__(self, points):
        self.points = [list(p) for p in points]
        self.at = [0.0]
        for a, b in zip(self.points, self.points[1:]):
            self.at.append(self.at[-1] + dist(a, b))

    @property
    def length(self):
        return self.at[-1]

    def point_at(self, d):
        """The point d metres along and the heading of its segment."""
        d = max(0.0, min(d, self.length))
        for i in range(len(self.points) - 1):
            if d <= self.at[i + 1] or i == len(self.points) - 2:
                seg = self.at[i + 1] - self.at[i]
                k = (d - self.at[i]) / seg if seg > 0 else 0.0
                a, b = self.points[i], self.points[i + 1]
                line = GEOD.InverseLine(a[1], a[0], b[1], b[0])
                p = line.Position(k * line.s13)
                return [p["lon2"], p["lat2"]], azimuth(a, b)
        return self.points[0], 0.0

    def curvature_near(self, u):
        """(least, greatest |curvature|, tolerance), 1/m, of the line about u
        metres along: the circles through each vertex that bounds the segment
        there and its two neighbours (at the line's ends its first or last
        three points; a line of two points is straight). The tolerance is the
        curvature a shape digitised to within SHAPE_SAG hides over the
        shortest chord c involved (a circle leaves its chord by c² κ / 8),
        plus CURVATURE_SHARE of the greatest curvature."""
        n = len(self.points)
        if n < 3:
            chord = max(self.length, 1.0)
            return 0.0, 0.0, 8.0 * SHAPE_SAG / chord ** 2
        u = max(0.0, min(u, self.length))
        i = 0
        while i < n - 2 and self.at[i + 1] < u:
            i += 1
        vertices = {i, i + 1}
        # At a vertex, both segments that meet there.
        for j in (i, i + 1):
            if abs(self.at[j] - u) < 0.5:
                vertices |= {j - 1, j + 1}
        values, chords = [], []
        for j in sorted(v for v in vertices if 0 <= v < n):
            m = min(max(j, 1), n - 2)
            values.append(abs(circle_curvature(self.points[m - 1], self.points[m], self.points[m + 1])))
            chords.append(min(self.at[m] - self.at[m - 1], self.at[m + 1] - self.at[m]))
        chord = max(min(chords), 1.0)
        return min(values), max(values), 8.0 * SHAPE_SAG / chord ** 2 + CURVATURE_SHARE * max(values)

    def project(self, p):
        """(distance along the line to the foot of p, metres from p to it,
        the headings of the segments the foot lies on: one, or two at a
        vertex)."""
        best = None
        for i in range(len(self.points) - 1):
            a, b = self.points[i], self.points[i + 1]
            # The foot in a local east/north frame at a, refined on the geodesic.
            inv_ab = GEOD.Inverse(a[1], a[0], b[1], b[0])
            inv_ap = GEOD.Inverse(a[1], a[0], p[1], p[0])
            seg = inv_ab["s12"]
            if seg <= 0:
                continue
            rel = math.radians(inv_ap["azi1"] - inv_ab["azi1"])
            t = max(0.0, min(seg, inv_ap["s12"] * math.cos(rel)))
            gap = abs(inv_ap["s12"] * math.sin(rel)) if 0 < t < seg else (
                inv_ap["s12"] if t == 0 else dist(b, p))
            if best is None or gap < best[1] - 1e-9:
                heads = [inv_ab["azi1"] % 360.0]
                if t >= seg - 0.01 and i + 2 < len(self.points):
                    heads.append(azimuth(b, self.points[i + 2]))
                if t <= 0.01 and i > 0:
                    heads.append(azimuth(self.points[i - 1], a))
                best = (self.at[i] + t, gap, heads)
        return best if best is not None else (0.0, float("inf"), [0.0])


class Network:
    """Road links and lanes of the network file the runner writes."""

    def __init__(self, data):
        self.links = {}
        for link in data["links"]:
            if not link["name"]:
                continue
            link["geom"] = Line(link["line"])
            self.links[link["name"]] = link
        self.by_key = {(link["key"][0], link["key"][1]): link for link in self.links.values()}
        self.landmarks = data.get("landmarks", [])
        self._build_lanes()
        self._build_roads()

    # -- links and directions ------------------------------------------------
    def link_dirs(self):
        """Every (link name, True along / False against) the map opens."""
        out = []
        for name in sorted(self.links):
            travel = self.links[name]["travel"]
            if travel in (ALONG, BOTH, UNSET):
                out.append((name, True))
            if travel in (AGAINST, BOTH, UNSET):
                out.append((name, False))
        return out

    def oriented(self, link_dir):
        name, along = link_dir
        geom = self.links[name]["geom"]
        return geom if along else Line(list(reversed(geom.points)))

    def place(self, link_dir, fraction):
        """[lon, lat] and heading of the point at the fraction of the link,
        in the direction of travel."""
        line = self.oriented(link_dir)
        return line.point_at(fraction * line.length)

    def _build_roads(self):
        """Link directions joined where one ends at the start of the next,
        without turning round onto the same street."""
        self.roads = nx.DiGraph()
        ends = {ld: (self.oriented(ld).points[0], self.oriented(ld).points[-1]) for ld in self.link_dirs()}
        for ld in ends:
            self.roads.add_node(ld, length=self.oriented(ld).length)
        for a, (a0, a1) in ends.items():
            for b, (b0, b1) in ends.items():
                if a[0] == b[0] or dist(a1, b0) > 2.0:
                    continue
                if dist(b1, a0) < 2.0:
                    continue  # back the way it came
                self.roads.add_edge(a, b, weight=self.oriented(b).length)

    def road_distance(self, a, fa, b, fb):
        """Metres from fraction fa of link direction a to fb of b along the
        road graph, None when unreachable."""
        if not hasattr(self, "_between"):
            # Metres from the start of one link direction to the start of
            # another (the lengths of the links entered, less the last).
            self._between = {}
            for src, lengths in nx.all_pairs_dijkstra_path_length(self.roads):
                for dst, d in lengths.items():
                    self._between[(src, dst)] = d - self.oriented(dst).length + self.oriented(src).length
        la, lb = self.oriented(a).length, self.oriented(b).length
        if a == b and fb > fa:
            return (fb - fa) * la
        best = None
        for n in self.roads.successors(a):
            d = self._between.get((n, b))
            if d is None:
                continue
            # From fa to the end of a, then from the start of n to fb on b.
            total = (1 - fa) * la + d + fb * lb
            best = total if best is None else min(best, total)
        return best

    # -- lanes ---------------------------------------------------------------
    def _build_lanes(self):
        self.lanes = nx.DiGraph()
        starts = {}
        for link in self.links.values():
            for section in link["sections"]:
                row = sorted(section["lanes"], key=lambda la: la["key"][4])
                for lane in row:
                    key = tuple(lane["key"])
                    self.lanes.add_node(key, geom=Line(lane["centre"]), dummy=section["dummy"],
                                        link=link["name"], lane=lane)
                    starts.setdefault(lane["start"]["id"], []).append(key)
                by_index = {la["key"][4]: tuple(la["key"]) for la in row}
                for lane in row:
                    i = lane["key"][4]
                    if lane["left"] and i + 1 in by_index:
                        self.lanes.add_edge(tuple(lane["key"]), by_index[i + 1], change=True)
                    if lane["right"] and i - 1 in by_index:
                        self.lanes.add_edge(tuple(lane["key"]), by_index[i - 1], change=True)
        for key, data in list(self.lanes.nodes(data=True)):
            for nxt in starts.get(data["lane"]["end"]["id"], []):
                if nxt != key:
                    self.lanes.add_edge(key, nxt, change=False)

    def lanes_of(self, link, along):
        """Keys of the lanes of a link (a link record) that run the way it is
        travelled: along its digitisation or against it."""
        return {tuple(lane["key"]) for section in link["sections"] if section["along"] == along
                for lane in section["lanes"]}

    def landmark_lanes(self, mark):
        """Keys of the lanes a landmark of the network file stands beside:
        those the map hangs it on; where it hangs on none, the lanes of the
        road link it refers to; where that link has none (or is not in the
        file), the lanes whose centre line passes within LANDMARK_REACH."""
        named = {tuple(key) for key in mark.get("lanes", [])}
        if named:
            return named
        ref = mark.get("link")
        link = self.by_key.get((ref[0], ref[1])) if ref and len(ref) >= 2 else None
        if link is not None:
            own = self.lanes_of(link, True) | self.lanes_of(link, False)
            if own:
                return own
        return {key for key, data in self.lanes.nodes(data=True)
                if data["geom"].project(mark["at"])[1] <= LANDMARK_REACH}

    def lanes_at(self, point, heading=None, reach=8.0):
        """(lane key, metres along it) of the lanes whose centre line passes
        within reach metres of the point, heading within 45 degrees of the
        given one when one is given."""
        out = []
        for key, data in self.lanes.nodes(data=True):
            along, gap, heads = data["geom"].project(point)
            if gap > reach:
                continue
            if heading is not None and heading <= 360 and min(abs(wrap180(h - heading)) for h in heads) > 45:
                continue
            out.append((key, along))
        return out

    def _onward(self, key, cache):
        """Lanes reachable from the lane over one edge or more."""
        if key not in cache:
            seen = set()
            for n in self.lanes.successors(key):
                if n not in seen:
                    seen.add(n)
                    seen |= nx.descendants(self.lanes, n)
            cache[key] = seen
        return cache[key]

    def lane_path_exists(self, places):
        """places: [(point, heading or None)]. True when a lane path leads
        from a lane at the first place through a lane at each via place to a
        lane at the last, each lane entered where the route comes (a place
        further along the same lane is reached directly)."""
        cache = {}
        current = self.lanes_at(places[0][0], places[0][1])
        for point, heading in places[1:]:
            targets = self.lanes_at(point, heading)
            reached = []
            for key, along in targets:
                for src, src_along in current:
                    if (src == key and along >= src_along) or key in self._onward(src, cache):
                        reached.append((key, along))
                        break
            if not reached:
                return False
            current = reached
        return True


def fmt_place(link_dir, fraction):
    return "%s%s@%d%%" % (link_dir[0], "" if link_dir[1] else "(rev)", round(fraction * 100))


class Route:
    """One request of the drive check."""

    def __init__(self, name, net, stops, speed, plan):
        self.name = name
        self.stops = stops  # [(link_dir, fraction)]
        self.speed = speed
        self.plan = plan
        self.places = []
        for i, (ld, f) in enumerate(stops):
            point, heading = net.place(ld, f)
            self.places.append((point, heading if i == 0 else 361.0))
        self.label = " > ".join(fmt_place(ld, f) for ld, f in stops)

    def estimate(self, net):
        """Metres along the road graph through the places (10 km when a leg
        has no road)."""
        total = 0.0
        for (a, fa), (b, fb) in zip(self.stops, self.stops[1:]):
            d = net.road_distance(a, fa, b, fb)
            total += d if d is not None else 10000.0
        return total

    def too_close(self, net):
        """Two places on one link less than 50 m apart."""
        if len(self.stops) != 2 or self.stops[0][0][0] != self.stops[1][0][0]:
            return False
        return dist(self.places[0][0], self.places[1][0]) < 50.0

    def arg(self):
        return ";".join("%.9f,%.9f,%.3f" % (p[0], p[1], h) for p, h in self.places)


SPEEDS = [10, 15, 20, 25, 30, 35, 40, 45, 50]
FRACTIONS = [0.15, 0.25, 0.35, 0.5, 0.65, 0.75, 0.85]


def all_routes(net, seed=59, most_seconds=180.0):
    """Routes in which every open link direction appears as a start, a via
    place and a destination, at speeds from 10 to 50 m/s; deterministic for
    the seed. A route whose drive would take longer than most_seconds at its
    speed is driven faster (50 m/s at most)."""
    rng = random.Random(seed)
    lds = net.link_dirs()
    starts, vias, dests = list(lds), list(lds), list(lds)
    rng.shuffle(starts)
    rng.shuffle(vias)
    rng.shuffle(dests)
    need_via, need_dest = set(lds), set(lds)

    def leg(a, fa, b, least=300.0):
        """A fraction on b reachable from fa on a, at least `least` metres on
        (300 m: most legs turn at a junction), or None."""
        # Along one link the nearest fraction, so that a third place fits.
        for fb in FRACTIONS if a == b else rng.sample(FRACTIONS, len(FRACTIONS)):
            d = net.road_distance(a, fa, b, fb)
            if d is not None and d >= least:
                return fb, d
        return None

    def ranked(a, fa, pool, need, least):
        """(needed first, metres, link direction, fraction) of every link
        direction of the pool reachable from fa on a, nearest first."""
        out = []
        for b in pool:
            got = leg(a, fa, b, least)
            if got is not None:
                out.append((b not in need, got[1], b, got[0]))
        out.sort(key=lambda x: (x[0], x[1]))
        return out

    def route_from(s, fs, via_pool, dest_pool):
        """The nearest via place and destination still needed (any, when
        none is) that follow the start; legs of 60 m where none of 300 m
        exists (short links ending in a dead end)."""
        for least in (300.0, 60.0):
            for _, d1, v, fv in ranked(s, fs, via_pool, need_via, least):
                options = ranked(v, fv, dest_pool, need_dest, least)
                if options:
                    _, d2, d, fd = options[0]
                    return v, fv, d, fd, d1 + d2
        return None

    routes = []

    def make(s, fs, v, fv, d, fd, length):
        speed = rng.choice(SPEEDS)
        if length / speed > most_seconds:
            speed = min(50, int(math.ceil(length / most_seconds / 5.0)) * 5)
        plan = "before" if len(routes) % 2 == 0 else "after"
        routes.append(Route("r%03d" % (len(routes) + 1), net, [(s, fs), (v, fv), (d, fd)], speed, plan))
        need_via.discard(v)
        need_dest.discard(d)

    need_start = set(lds)
    for s in starts:
        fs = rng.choice(FRACTIONS[:4])
        got = route_from(s, fs, vias, dests)
        if got is not None:
            make(s, fs, *got)
            need_start.discard(s)
    # Starts, via places and destinations not used yet.
    for s in [x for x in starts if x in need_start]:
        got = route_from(s, FRACTIONS[0], vias, dests)
        if got is not None:
            make(s, FRACTIONS[0], *got)
    for role in ("via", "dest"):
        for x in list(lds):
            if x not in (need_via if role == "via" else need_dest):
                continue
            # The link itself first: a link that only a dead end leads into.
            for s in [x] + [y for y in starts if y != x]:
                fs = FRACTIONS[0]
                got = route_from(s, fs, [x] if role == "via" else vias, dests if role == "via" else [x])
                if got is not None and (got[0] == x if role == "via" else got[2] == x):
                    make(s, fs, *got)
                    break
    # Two places on one link close together: too close to plan.
    first = lds[0]
    routes.append(Route("r%03d" % (len(routes) + 1), net, [(first, 0.4), (first, 0.42)], 20, "before"))
    return routes


def ci_routes(net):
    """The routes of the CI subset: one of each kind the drive check must
    hold, each showing one or more of the faults the check was built to find
    on the demo town (numbered as in the comments below):
    1 lane-level planning that fails on ordinary town routes,
    2 matching that loses the main street westwards through its long
      tile-crossing link,
    3 v3 offsets of the first lane group when planned before the first
      matched position,
    4 v3 offsets of the last lane group when the route ends inside a link,
    5 the v2 speed after the stop at the destination,
    6 the v3 relative heading on the diagonal ramp,
    7 the map data: curvature of straight lanes, light poles and traffic
      lights beside the lanes."""
    a = (lambda n: (n, True))
    specs = [
        # 1: a town route without a via place, planned before the drive.
        ("ci-town", [(a("T00T10"), 0.1), (a("T21T31"), 0.9)], 50, "before"),
        # 3, 4 (town), 5: the main street eastwards through the long link
        # T11T21, planned before the first position, ending inside T21T31
        # and standing there.
        ("ci-main-street", [(a("T00T10"), 0.1), (a("T11T21"), 0.5), (a("T21T31"), 0.9)], 40, "before"),
        # 2: the main street westwards through T21T11, which starts at a
        # tile border beside its twin T11T21.
        ("ci-main-west", [(a("T31T21"), 0.1), (a("T21T11"), 0.5), (a("T11T01"), 0.9)], 40, "before"),
        # 4 (motorway), 6, 7 (curvature): up the diagonal ramp onto the
        # straight motorway, ending inside a motorway link; planned once the
        # vehicle is matched.
        ("ci-ramp-motorway", [(a("T00T01"), 0.3), (a("T01E1"), 0.5), (a("E2E3"), 0.5)], 50, "after"),
        # 7 (landmarks): along the lit street past its light poles to the
        # traffic light and stop line at junction T11.
        ("ci-lights", [(a("T01T11"), 0.1), (a("T11T21"), 0.4)], 30, "after"),
    ]
    return [Route(name, net, stops, speed, plan) for name, stops, speed, plan in specs]
