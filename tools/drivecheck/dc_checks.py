"""The drive check's judgement of one capture: the runner's record of a
route request, its planning rounds, the drive and everything the engine put
out. ADASIS v2 frames are decoded through the DBC file with canmatrix, ADASIS
v3 envelopes through the schema with Python protobuf; every figure is held
against the route's own geometry and the positions fed."""
import json
import logging

# canmatrix names every file format it cannot read when it is imported.
logging.getLogger("canmatrix").setLevel(logging.ERROR)
import canmatrix  # noqa: E402
import canmatrix.formats  # noqa: E402

from dc_network import Line, dist, wrap180

GAP_MAX = 0.25          # s between v2 POSITION frames and between v3 Positions
OFFSET_MAX = 2.0        # m between an offset and the path distance of a fed position
OFFSET_WINDOW = 0.3     # s before the frame in which that position was fed
V2_OFFSET_MOD = 8190
SPEED_MAX = 1.0         # m/s from the fed speed averaged over SPEED_WINDOW
SPEED_WINDOW = 1.0      # s
STOP_AFTER = 1.0        # s after the stop ...
STOP_SPEED = 0.2        # ... a POSITION may carry at most this, m/s
HEADING_MAX = 1.0       # degrees
POINT_MAX = 2.0         # m from the route of a PROFILE LONG point; slack of v3 offsets on the route
LANDMARK_MAX = 2.0      # m between a landmark's offset and its place projected onto the route
LANDMARK_PLACE = 1.0    # m between an announced landmark's absolute position and the map's
ARRIVAL_NEAR = 20.0     # m before the destination within which the route's deletion is the arrival

CHECKS = ["status", "rounds", "v2-gap", "v3-gap", "v2-offset", "v3-offset", "v2-speed", "v2-stop",
          "v3-heading", "v3-groups", "v3-points", "v3-curvature", "v3-landmarks", "v2-points", "runner"]

# ADASIS v3 envelope types and profile types used here.
V3_POSITION, V3_PROFILE, V3_GLOBAL, V3_PATH_CONTROL = 0, 1, 2, 4
PT_LANE_MODEL, PT_CURVATURE, PT_SLOPE, PT_LOCATION = 3, 21, 22, 35
# Location-object types: a pole's is its pole type (1 a light pole).
LOT_LIGHT_POLE, LOT_TRAFFIC_LIGHT = 1, 10
V3_DEGREES = 360.0 / 2 ** 32  # degrees per unit of a v3 WGS84 point


class Dbc:
    """The DBC file's frames by name, decoding with canmatrix."""

    def __init__(self, path):
        self.db = canmatrix.formats.loadp_flat(path)
        self.ids = {f.name: f.arbitration_id.id for f in self.db.frames}

    def decode(self, ident, data):
        frame = self.db.frame_by_id(canmatrix.ArbitrationId(ident))
        if frame is None:
            return None, {}
        return frame.name, {k: v.phys_value for k, v in frame.decode(bytearray(data)).items()}


class Verdict:
    """What the check found on one route: failures per check (the first
    named with its time and place) and the worst figure of each check."""

    def __init__(self, route):
        self.route = route
        self.failures = {}
        self.figures = {}
        self.status = []
        self.length = None
        self.driven = False
        self.notes = []

    def fail(self, check, text, first=False):
        """Notes a failure of the check; `first` puts it before those noted."""
        found = self.failures.setdefault(check, [])
        found.insert(0 if first else len(found), text)

    def figure(self, check, value):
        if value is None:
            return
        old = self.figures.get(check)
        self.figures[check] = value if old is None else max(old, value)

    @property
    def ok(self):
        return not self.failures


def read_capture(path):
    """The capture's records by kind; "unreadable" counts the lines that are
    no JSON object with a kind and, where the kind is timed, a time (a
    capture cut off mid-line)."""
    rec = {"fed": [], "match": [], "v2": [], "v3": [], "rounds": [], "published": [], "unreadable": 0}
    with open(path, errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            try:
                item = json.loads(line)
            except ValueError:
                item = None
            kind = item.get("kind") if isinstance(item, dict) else None
            timed = kind in ("fed", "match", "v2", "v3", "round", "published")
            if not isinstance(kind, str) or (timed and not isinstance(item.get("t"), (int, float))):
                rec["unreadable"] += 1
            elif kind in ("fed", "match", "v2", "v3"):
                rec[kind].append(item)
            elif kind in ("round", "published"):
                rec[kind + ("s" if kind == "round" else "")].append(item)
            else:
                rec[kind] = item
    for kind in ("fed", "match", "v2", "v3"):
        rec[kind].sort(key=lambda x: x["t"])
    return rec


def route_signature(result):
    if result is None:
        return None
    links = tuple((tuple(l["key"]), l["dir"]) for leg in result["legs"] for l in leg["links"])
    return links, round(result["length"], 1)


def decode_v3(v3, item):
    env = v3.v3_MessageOnBus.FromString(bytes.fromhex(item["data"]))
    kinds = {V3_POSITION: v3.v3_PositionMessage, V3_PROFILE: v3.v3_ProfileMessage,
             V3_GLOBAL: v3.v3_GlobalDataMessage, V3_PATH_CONTROL: v3.v3_PathControlMessage}
    cls = kinds.get(env.m_eMessageType)
    return env.m_eMessageType, (cls.FromString(env.m_MessageBuffer) if cls else None)


class PathIndex:
    """Path distances of points fed along the drive's line, found on the
    ellipsoid near the distance the runner meant."""

    def __init__(self, line):
        self.line = line

    def locate(self, point, hint=None):
        """(distance along, headings of the segment(s) there, metres off).
        Where the line runs back over itself (a turn onto the other
        carriageway of one street) the foot nearest the hint counts."""
        pts, at = self.line.points, self.line.at
        lo, hi = 0, len(pts) - 1
        if hint is not None:
            while lo + 1 < len(pts) - 1 and at[lo + 1] < hint - 50:
                lo += 1
            hi = lo + 1
            while hi < len(pts) - 1 and at[hi] < hint + 50:
                hi += 1
        feet = []
        for i in range(lo, hi):
            along, gap, heads = Line(pts[i:i + 2]).project(point)
            feet.append((gap, at[i] + along, heads))
        best_gap = min(f[0] for f in feet)
        near = [f for f in feet if f[0] <= best_gap + 0.5]
        if hint is not None:
            near.sort(key=lambda f: abs(f[1] - hint))
        gap, along, heads = near[0]
        # At a vertex both segments' headings count.
        for g, a, h in near[1:]:
            if abs(a - along) < 0.05:
                heads = heads + h
        return along, heads, gap


def fmt_t(t, t0):
    return "t%+.2f s" % (t - t0)


def v2_offset_error(offset, dref):
    """Metres between a v2 offset (whole metres, counted modulo 8190) and a
    path distance truncated to whole metres, the shorter way round."""
    half = V2_OFFSET_MOD // 2
    return abs((offset - int(dref) % V2_OFFSET_MOD + half) % V2_OFFSET_MOD - half)


def gaps(times, start, end, counts=None):
    """[(seconds, time it began)] of the stretches without a message from
    start (the first matched cycle) through the message times to end
    (arrival), in time order; counts(a, b), when given, says whether the
    stretch from a to b counts."""
    marks = [start] + sorted(t for t in times if start <= t <= end) + [end]
    return [(b - a, a) for a, b in zip(marks, marks[1:]) if counts is None or counts(a, b)]


def arrival(fed, published, length):
    """The time the drive arrives: when the route service deletes the route
    (publishes a result without legs) with the vehicle fed within
    ARRIVAL_NEAR of the destination, it says the vehicle has arrived, or when
    the position fed reaches the destination, whichever comes first (the
    last position fed when neither happens). fed: the positions fed in time
    order, with their path distance "dref"; published: what the route
    service published while driving. A deletion elsewhere is no arrival."""
    reached = next((f["t"] for f in fed if f["d"] >= length - 1e-6), fed[-1]["t"])
    for p in sorted(published, key=lambda x: x["t"]):
        if p.get("legs") != 0 or not fed[0]["t"] <= p["t"] < reached:
            continue
        prev = [f for f in fed if f["t"] <= p["t"]]
        if prev and prev[-1]["dref"] >= length - ARRIVAL_NEAR:
            return p["t"]
    return reached


def stretches_at(stretches, d, slack=0.5):
    """The route links' stretches of the drive's line that hold the path
    distance d (two where d lies where one link meets the next)."""
    return [s for s in stretches if s["to"] > s["from"] and s["from"] - slack <= d <= s["to"] + slack]


def expected_landmarks(net, stretches, line):
    """[(landmark, path distance, "light pole" / "traffic light")] of the
    light poles and traffic lights the route passes: standing beside a lane
    of a link it drives, in the way it drives it (Network.landmark_lanes),
    with their foot on that link's line between the drive's start and its
    end (more than LANDMARK_MAX from either)."""
    out = []
    lines = {}
    for mark in net.landmarks:
        if mark.get("kind") == "light":
            what = "traffic light"
        elif mark.get("kind") == "pole" and mark.get("type", LOT_LIGHT_POLE) == LOT_LIGHT_POLE:
            what = "light pole"
        else:
            continue
        beside = net.landmark_lanes(mark)
        for s in stretches:
            link = net.by_key.get((s["key"][0], s["key"][1]))
            if s["to"] <= s["from"] or link is None or not beside & net.lanes_of(link, s["dir"]):
                continue
            ld = (link["name"], s["dir"])
            if ld not in lines:
                lines[ld] = net.oriented(ld)
            own = lines[ld]
            u, _, _ = own.project(mark["at"])
            if u <= 0.0 or u >= own.length:
                continue
            u0, _, _ = own.project(line.point_at(s["from"])[0])
            d = s["from"] + u - u0
            if s["from"] <= d <= s["to"] and LANDMARK_MAX < d < line.length - LANDMARK_MAX:
                out.append((mark, d, what))
    return out


def check_landmarks(verdict, expected, announced, groups, t_drive):
    """Each expected landmark is announced as a location object of its type
    at its place (absolute position within LANDMARK_PLACE) at an offset
    within LANDMARK_MAX of each path distance where the route passes it, and
    every announcement of it lies that near one of them, in a lane group that
    holds it. expected: [(landmark, path distance, what)] as
    expected_landmarks gives them; announced: [(type, offset m, group, time,
    [lon, lat] or None)]."""
    passes = {}
    for mark, d, what in expected:
        passes.setdefault(id(mark), (mark, what, []))[2].append(d)
    for mark, what, ds in passes.values():
        kind = LOT_TRAFFIC_LIGHT if what == "traffic light" else LOT_LIGHT_POLE
        name = "%s at %.6f %.6f" % (what, mark["at"][0], mark["at"][1])
        mine = [a for a in announced if a[0] == kind and a[4] is not None and dist(a[4], mark["at"]) <= LANDMARK_PLACE]
        for d in ds:
            if not any(abs(a[1] - d) <= LANDMARK_MAX for a in mine):
                verdict.fail("v3-landmarks", "%s (%.1f m along) is not announced%s" % (
                    name, d, "" if not mine else " there (at %s m)" % ", ".join("%.2f" % a[1] for a in mine)))
        for _, off, n, t, _ in mine:
            err, d = min((abs(off - d), d) for d in ds)
            verdict.figure("v3-landmarks", err)
            lo, hi = groups.get(n, (None, None))
            if err > LANDMARK_MAX:
                verdict.fail("v3-landmarks", "%s (%.1f m along) announced at %.2f m in lane group %d, sent %s" %
                             (name, d, off, n, fmt_t(t, t_drive)))
            elif lo is None or not lo - LANDMARK_MAX <= d <= hi + LANDMARK_MAX:
                verdict.fail("v3-landmarks", "%s (%.1f m along) announced in lane group %d (%s), sent %s" % (
                    name, d, n, "not announced" if lo is None else "%.1f .. %.1f m" % (lo, hi), fmt_t(t, t_drive)))


def check_curvature(verdict, points, net, stretches, line, t_drive):
    """Each curvature point's value against the curvature of the route's
    own line there: the line of the route link that holds its offset
    (Line.curvature_near); the sign is not held. points: [(offset m,
    1/m, group, lane number, time)]."""
    lines = {}
    for off, value, n, lane, t in points:
        d = max(0.0, min(off, line.length))
        best = None
        for s in stretches_at(stretches, d):
            link = net.by_key.get((s["key"][0], s["key"][1]))
            if link is None:
                continue
            ld = (link["name"], s["dir"])
            if ld not in lines:
                lines[ld] = net.oriented(ld)
            own = lines[ld]
            lo, hi, tol = own.curvature_near(own.project(line.point_at(d)[0])[0])
            err = max(0.0, lo - abs(value), abs(value) - hi)
            if best is None or err - tol < best[0] - best[3]:
                best = (err, lo, hi, tol)
        if best is None:
            continue
        err, lo, hi, tol = best
        verdict.figure("v3-curvature", err)
        if err > tol:
            verdict.fail("v3-curvature", "curvature %.5f 1/m of lane %d in lane group %d at %.1f m, the route's "
                         "line %.5f .. %.5f 1/m there (tolerance %.5f), sent %s" % (
                             value, lane, n, off, lo, hi, tol, fmt_t(t, t_drive)))


def check_capture(path, route, net, dbc, v3, expect_lanes):
    """Judges the capture of one route. expect_lanes: whether the reference
    search found a lane path for the request. A capture with parts missing
    or broken gives failure lines, never an exception."""
    verdict = Verdict(route)
    try:
        rec = read_capture(path)
    except OSError as error:
        verdict.fail("runner", "no capture: %s" % error)
        return verdict
    if rec["unreadable"]:
        verdict.fail("runner", "%d line(s) of the capture unreadable" % rec["unreadable"])
    try:
        judge(verdict, rec, route, net, dbc, v3, expect_lanes)
    except Exception as error:  # noqa: BLE001 - a capture the checks cannot follow is a finding
        verdict.fail("runner", "the capture could not be judged: %s: %s" % (type(error).__name__, error))
    return verdict


def judge(verdict, rec, route, net, dbc, v3, expect_lanes):
    # -- status and rounds --------------------------------------------------
    rounds = [r for r in rec["rounds"] if isinstance(r.get("status"), int)]
    verdict.status = [r["status"] for r in rounds]
    if not rounds:
        verdict.fail("runner", "no planning round recorded")
        return
    too_close = route.too_close(net)
    for r in rounds:
        s = r["status"]
        allowed = set()
        if expect_lanes:
            allowed.add(1)
        else:
            allowed |= {1, 9}
        if too_close:
            allowed.add(8)
        if s not in allowed:
            why = ("a lane path exists" if expect_lanes else "no lane path") + (", too close" if too_close else "")
            verdict.fail("status", "round %s: status %d (%s: %s expected)" %
                         (r.get("round", "?"), s, why, "/".join(str(x) for x in sorted(allowed))))
    sigs = [(r["status"], route_signature(r.get("result") if r.get("published") else None)) for r in rounds]
    if any(s != sigs[0] for s in sigs[1:]):
        diff = next(i for i, s in enumerate(sigs) if s != sigs[0])

        def text(sig):
            if sig[1] is None:
                return "status %d, nothing published" % sig[0]
            return "status %d, %.1f m over links %s" % (sig[0], sig[1][1], " ".join(
                "%d/%d%s" % (k[0] % 1000, k[1], "" if d else "-") for k, d in sig[1][0]))

        verdict.fail("rounds", "round %d: %s; round 1: %s" % (diff + 1, text(sigs[diff]), text(sigs[0])))
    last = rounds[-1]
    if last.get("published") and last.get("result"):
        verdict.length = last["result"]["length"]

    if rec.get("end") is None:
        verdict.fail("runner", "the capture ends before the engine stopped")
    pathrec = rec.get("path")
    if not pathrec or len(pathrec.get("line", [])) < 2 or not rec["fed"]:
        if last["status"] == 1 and pathrec is None:
            verdict.fail("runner", "the capture holds no drive of the route")
        return
    verdict.driven = True

    line = Line(pathrec["line"])
    L = line.length
    verdict.length = L
    index = PathIndex(line)
    stretches = pathrec.get("links", [])

    def laned(d):
        for s in stretches:
            if s["from"] - 1e-6 <= d <= s["to"] + 1e-6 and s["to"] > s["from"]:
                return s["lanes"]
        return False

    t_plan = last["t"]
    fed = [f for f in rec["fed"] if f["t"] >= t_plan]
    for f in fed:
        d, heads, gap = index.locate(f["at"], f["d"])
        f["dref"], f["heads"], f["off"] = d, heads, gap
        f["laned"] = laned(d)
    if not fed:
        verdict.fail("runner", "no position fed after planning")
        return
    t_drive = fed[0]["t"]
    # After arrival the route service may delete the route, and the horizon
    # of another path (the most probable one, from offset 0) is no longer
    # the route's.
    t_arrive = arrival(fed, rec["published"], L)
    t_stop = next((f["t"] for f in fed if f["speed"] == 0), None)
    matched = [m["t"] for m in rec["match"] if m.get("valid") and m["t"] >= t_plan]
    if not matched:
        verdict.fail("v2-gap", "no position was matched while driving")
        return
    t0 = matched[0]

    def where(t):
        """The path distance of the position fed last at time t."""
        prev = [f for f in fed if f["t"] <= t]
        return prev[-1]["dref"] if prev else 0.0

    def fed_window(t, width):
        return [f for f in fed if t - width <= f["t"] <= t]

    for p in rec["published"]:
        if p["t"] < t_arrive:
            verdict.notes.append("the route service published a route of status %s, %s legs, %.1f m at %s "
                                 "(%.1f m along), while the vehicle kept to the route" % (
                                     p.get("status"), p.get("legs"), p.get("length", 0.0), fmt_t(p["t"], t_drive),
                                     where(p["t"])))

    # -- ADASIS v2 -----------------------------------------------------------
    pos_id = dbc.ids.get("ADAS_Position")
    long_id = dbc.ids.get("ADAS_Profile_Long")
    positions, longs = [], []
    for item in rec["v2"]:
        if item["t"] < t_plan or item.get("id") not in (pos_id, long_id):
            continue
        try:
            name, sig = dbc.decode(item["id"], bytes.fromhex(item["data"]))
        except Exception as error:  # noqa: BLE001 - an undecodable frame is a finding
            verdict.fail("v2-points", "frame at %s does not decode: %s" % (fmt_t(item["t"], t_drive), error))
            continue
        if name == "ADAS_Position":
            positions.append((item["t"], sig))
        elif name == "ADAS_Profile_Long":
            longs.append((item["t"], sig))

    # Gaps between POSITION frames from the first matched cycle to arrival.
    for gap, start in gaps([t for t, _ in positions], t0, t_arrive):
        verdict.figure("v2-gap", gap)
        if gap > GAP_MAX:
            verdict.fail("v2-gap", "%.3f s without a POSITION frame from %s (%.1f m along)" %
                         (gap, fmt_t(start, t_drive), where(start)))

    for t, sig in positions:
        if not (t0 <= t <= t_arrive):
            continue
        cands = fed_window(t, OFFSET_WINDOW)
        off = int(sig["Offset"])
        if cands:
            err = min(v2_offset_error(off, f["dref"]) for f in cands)
            verdict.figure("v2-offset", err)
            if err > OFFSET_MAX:
                verdict.fail("v2-offset", "POSITION at %s: offset %d m, fed %.1f .. %.1f m" %
                             (fmt_t(t, t_drive), off, cands[0]["dref"], cands[-1]["dref"]))
        # Speed while moving a whole second.
        second = fed_window(t, SPEED_WINDOW)
        if second and second[0]["t"] <= t - SPEED_WINDOW + 0.15 and t - SPEED_WINDOW >= t_drive and \
                all(f["speed"] > 0 for f in second):
            mean = sum(f["speed"] for f in second) / len(second)
            err = abs(float(sig["Speed"]) - mean)
            verdict.figure("v2-speed", err)
            if err > SPEED_MAX:
                verdict.fail("v2-speed", "POSITION at %s (%.1f m along): speed %.1f m/s, fed %.1f m/s" %
                             (fmt_t(t, t_drive), where(t), float(sig["Speed"]), mean))
    if t_stop is not None:
        for t, sig in positions:
            if t > t_stop + STOP_AFTER:
                speed = float(sig["Speed"])
                verdict.figure("v2-stop", abs(speed))
                if abs(speed) > STOP_SPEED:
                    verdict.fail("v2-stop", "POSITION at %s, %.1f s after the stop: speed %.1f m/s" %
                                 (fmt_t(t, t_drive), t - t_stop, speed))

    # PROFILE LONG points of the driven path: longitude then latitude.
    path_ids = [int(sig["PathIndex"]) for t, sig in positions if t0 <= t <= t_arrive]
    path_id = max(set(path_ids), key=path_ids.count) if path_ids else None
    pending = None
    for t, sig in longs:
        if path_id is None or int(sig["PathIndex"]) != path_id:
            continue
        kind = int(sig.get("ProfileType", -1))
        if kind == 1:
            pending = (int(sig["Offset"]), float(sig["Longitude"]), t)
        elif kind == 2 and pending is not None and pending[0] == int(sig["Offset"]):
            point = [pending[1], float(sig["Latitude"])]
            _, gap, _ = line.project(point)
            verdict.figure("v2-points", gap)
            if gap > POINT_MAX:
                verdict.fail("v2-points", "PROFILE LONG point at offset %d m (%s) lies %.1f m from the route" %
                             (pending[0], fmt_t(t, t_drive), gap))
            pending = None

    # -- ADASIS v3 -----------------------------------------------------------
    decoded = []
    for item in rec["v3"]:
        try:
            kind, msg = decode_v3(v3, item)
        except Exception as error:  # noqa: BLE001 - an undecodable envelope is a finding
            verdict.fail("v3-points", "envelope at %s does not decode: %s" % (fmt_t(item["t"], t_drive), error))
            continue
        decoded.append((item["t"], kind, msg))
    controls = [(t, msg.m_iIdFirst) for t, kind, msg in decoded if kind == V3_PATH_CONTROL and msg is not None]
    v3_pos = [(t, msg.m_vPositions[0]) for t, kind, msg in decoded
              if kind == V3_POSITION and msg is not None and msg.m_vPositions]
    # The driven path: that of the Positions while driving, else the last
    # one announced before arrival.
    ids = [p.m_iPathId for t, p in v3_pos if t0 <= t <= t_arrive]
    before = [i for t, i in controls if t <= t_arrive]
    v3_path = max(set(ids), key=ids.count) if ids else (before[-1] if before else None)
    v3_pos = [(t, p) for t, p in v3_pos if p.m_iPathId == v3_path]

    # Gaps between Positions while the vehicle is on links with lane groups.
    def on_lanes(a, b):
        between = [f for f in fed if a <= f["t"] <= b]
        return bool(between) and all(f["laned"] for f in between)

    for gap, start in gaps([t for t, _ in v3_pos], t0, t_arrive, on_lanes):
        verdict.figure("v3-gap", gap)
        if gap > GAP_MAX:
            verdict.fail("v3-gap", "%.3f s without a Position from %s (%.1f m along, on lane groups)" %
                         (gap, fmt_t(start, t_drive), where(start)))

    for t, pos in v3_pos:
        if not (t0 <= t <= t_arrive):
            continue
        cands = fed_window(t, OFFSET_WINDOW)
        if not cands:
            continue
        off = pos.m_iOffset / 100.0
        err = min(abs(off - f["dref"]) for f in cands)
        verdict.figure("v3-offset", err)
        if err > OFFSET_MAX:
            verdict.fail("v3-offset", "Position at %s: offset %.2f m, fed %.1f .. %.1f m" %
                         (fmt_t(t, t_drive), off, cands[0]["dref"], cands[-1]["dref"]))
        herr = min(abs(wrap180(pos.m_fRelativeHeading - wrap180(f["heading"] - h)))
                   for f in cands for h in f["heads"])
        verdict.figure("v3-heading", herr)
        if herr > HEADING_MAX:
            verdict.fail("v3-heading", "Position at %s (%.1f m along): relative heading %.2f deg, fed %.2f deg "
                         "against the link" % (fmt_t(t, t_drive), cands[-1]["dref"], pos.m_fRelativeHeading,
                                                wrap180(cands[-1]["heading"] - cands[-1]["heads"][0])))

    # Lane groups of the driven path and their profile points.
    groups = {}
    points = []  # (kind, offset m, instance, time)
    curvature = {}  # (offset m, 1/m, instance, lane number) -> first time sent
    locations = {}  # (type, offset m, instance, place) -> first time sent
    for t, kind, msg in decoded:
        if kind != V3_PROFILE or msg is None:
            continue
        for entry in msg.m_vProfiles:
            if v3_path is not None and entry.m_iPathId != v3_path:
                continue
            n = entry.m_iInstanceId
            if entry.m_eType == PT_LANE_MODEL:
                groups[n] = (entry.m_iOffset / 100.0, entry.m_iEndOffset / 100.0)
            elif entry.m_eType in (PT_CURVATURE, PT_SLOPE):
                value = v3.v3_OffsetFloatProfileValue.FromString(entry.m_stProfileValueBuffer)
                name = "curvature" if entry.m_eType == PT_CURVATURE else "slope"
                lane = entry.m_vLaneNumbers[0] if entry.m_vLaneNumbers else 0
                for e in value.m_vEntries:
                    points.append((name, e.m_iOffset / 100.0, n, t))
                    if entry.m_eType == PT_CURVATURE:
                        curvature.setdefault((e.m_iOffset / 100.0, e.m_fValue, n, lane), t)
            elif entry.m_eType == PT_LOCATION:
                value = v3.v3_LocationObject.FromString(entry.m_stProfileValueBuffer)
                points.append(("location object %d" % value.m_eType, entry.m_iOffset / 100.0, n, t))
                place = None
                if value.HasField("m_AbsolutePosition"):
                    place = (value.m_AbsolutePosition.m_iLongitude * V3_DEGREES,
                             value.m_AbsolutePosition.m_iLatitude * V3_DEGREES)
                locations.setdefault((value.m_eType, entry.m_iOffset / 100.0, n, place), t)
    if any(s["lanes"] for s in stretches):
        check_groups(verdict, groups, stretches, L)
    for name, off, n, t in points:
        lo, hi = groups.get(n, (0.0, L))
        out = max(0.0, -off, off - L, lo - off, off - hi)
        verdict.figure("v3-points", out)
        if out > POINT_MAX:
            verdict.fail("v3-points", "%s of lane group %d at %.1f m (group %.1f .. %.1f m, route %.1f m), sent %s" %
                         (name, n, off, lo, hi, L, fmt_t(t, t_drive)))
    check_curvature(verdict, sorted((off, v, n, lane, t) for (off, v, n, lane), t in curvature.items()),
                    net, stretches, line, t_drive)
    check_landmarks(verdict, expected_landmarks(net, stretches, line),
                    sorted(((k, off, n, t, list(p) if p else None) for (k, off, n, p), t in locations.items()),
                           key=lambda a: a[:4]),
                    groups, t_drive)


def check_groups(verdict, groups, stretches, L):
    """Lane groups follow each other without gap or overlap and cover the
    route, but across links without lanes, where the gap is the link's
    driven length."""
    def bare(a, b):
        """Driven metres of links without lanes between a and b."""
        total = 0.0
        for s in stretches:
            if not s["lanes"]:
                total += max(0.0, min(b, s["to"]) - max(a, s["from"]))
        return total

    if not groups:
        verdict.fail("v3-groups", "no lane group of the route was announced")
        verdict.figure("v3-groups", L)
        return
    order = sorted(groups)
    worst = 0.0
    if order != list(range(order[0], order[0] + len(order))) or order[0] != 0:
        verdict.fail("v3-groups", "lane groups %s announced, not 0 .. %d" % (order, len(order) - 1))
    first_start = groups[order[0]][0]
    lead = bare(0.0, first_start + POINT_MAX)
    err = abs(first_start - lead)
    worst = max(worst, err)
    if err > POINT_MAX:
        verdict.fail("v3-groups", "the first lane group starts at %.2f m, the route's lanes at %.2f m" %
                     (first_start, lead))
    for a, b in zip(order, order[1:]):
        gap = groups[b][0] - groups[a][1]
        want = bare(groups[a][1] - POINT_MAX, groups[b][0] + POINT_MAX)
        err = abs(gap - want)
        worst = max(worst, err)
        if err > POINT_MAX:
            verdict.fail("v3-groups", "lane group %d ends at %.2f m, group %d starts at %.2f m (%.2f m of links "
                         "without lanes between)" % (a, groups[a][1], b, groups[b][0], want))
    last_end = groups[order[-1]][1]
    tail = bare(last_end - POINT_MAX, L)
    err = abs(L - tail - last_end)
    worst = max(worst, err)
    if err > POINT_MAX:
        verdict.fail("v3-groups", "the last lane group ends at %.2f m, the route's lanes at %.2f m" %
                     (last_end, L - tail))
    verdict.figure("v3-groups", worst)
