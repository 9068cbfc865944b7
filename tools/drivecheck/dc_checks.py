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

from dc_network import Line, wrap180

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

CHECKS = ["status", "rounds", "v2-gap", "v3-gap", "v2-offset", "v3-offset", "v2-speed", "v2-stop",
          "v3-heading", "v3-groups", "v3-points", "v2-points", "runner"]

# ADASIS v3 envelope types and profile types used here.
V3_POSITION, V3_PROFILE, V3_GLOBAL, V3_PATH_CONTROL = 0, 1, 2, 4
PT_LANE_MODEL, PT_CURVATURE, PT_SLOPE, PT_LOCATION = 3, 21, 22, 35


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

    def fail(self, check, text):
        self.failures.setdefault(check, []).append(text)

    def figure(self, check, value):
        if value is None:
            return
        old = self.figures.get(check)
        self.figures[check] = value if old is None else max(old, value)

    @property
    def ok(self):
        return not self.failures


def read_capture(path):
    rec = {"fed": [], "match": [], "v2": [], "v3": [], "rounds": [], "published": []}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            item = json.loads(line)
            kind = item["kind"]
            if kind in ("fed", "match", "v2", "v3"):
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


def check_capture(path, route, net, dbc, v3, expect_lanes):
    """Judges the capture of one route. expect_lanes: whether the reference
    search found a lane path for the request."""
    verdict = Verdict(route)
    try:
        rec = read_capture(path)
    except (OSError, ValueError) as error:
        verdict.fail("runner", "no capture: %s" % error)
        return verdict

    # -- status and rounds --------------------------------------------------
    rounds = rec["rounds"]
    verdict.status = [r["status"] for r in rounds]
    if not rounds:
        verdict.fail("runner", "no planning round recorded")
        return verdict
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
            verdict.fail("status", "round %d: status %d (%s: %s expected)" %
                         (r["round"], s, why, "/".join(str(x) for x in sorted(allowed))))
    sigs = [(r["status"], route_signature(r.get("result") if r["published"] else None)) for r in rounds]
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

    end = rec.get("end")
    if end is None:
        verdict.fail("runner", "the capture ends before the engine stopped")
    pathrec = rec.get("path")
    if not pathrec or len(pathrec["line"]) < 2 or not rec["fed"]:
        return verdict
    verdict.driven = True

    line = Line(pathrec["line"])
    L = line.length
    verdict.length = L
    index = PathIndex(line)
    stretches = pathrec["links"]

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
        return verdict
    t_drive = fed[0]["t"]
    t_arrive = next((f["t"] for f in fed if f["d"] >= L - 1e-6), fed[-1]["t"])
    t_stop = next((f["t"] for f in fed if f["speed"] == 0), None)
    matched = [m["t"] for m in rec["match"] if m["valid"] and m["t"] >= t_plan]
    if not matched:
        verdict.fail("v2-gap", "no position was matched while driving")
        return verdict
    t0 = matched[0]
    def where(t):
        """The path distance of the position fed last at time t."""
        prev = [f for f in fed if f["t"] <= t]
        return prev[-1]["dref"] if prev else 0.0

    def fed_window(t, width):
        return [f for f in fed if t - width <= f["t"] <= t]

    for p in rec["published"]:
        if p["t"] <= t_arrive:
            verdict.notes.append("the route service published a route of status %d, %d legs, %.1f m at %s "
                                 "(%.1f m along), while the vehicle kept to the route" % (
                                     p["status"], p["legs"], p["length"], fmt_t(p["t"], t_drive),
                                     where(p["t"])))


    # -- ADASIS v2 -----------------------------------------------------------
    pos_id = dbc.ids.get("ADAS_Position")
    long_id = dbc.ids.get("ADAS_Profile_Long")
    positions, longs = [], []
    for item in rec["v2"]:
        if item["t"] < t_plan or item["id"] not in (pos_id, long_id):
            continue
        name, sig = dbc.decode(item["id"], bytes.fromhex(item["data"]))
        if name == "ADAS_Position":
            positions.append((item["t"], sig))
        elif name == "ADAS_Profile_Long":
            longs.append((item["t"], sig))

    # Gaps between POSITION frames from the first matched cycle to arrival.
    times = [t0] + [t for t, _ in positions if t0 <= t <= t_arrive] + [t_arrive]
    worst = 0.0
    for a, b in zip(times, times[1:]):
        if b - a > worst:
            worst = b - a
            if b - a > GAP_MAX:
                verdict.fail("v2-gap", "%.3f s without a POSITION frame from %s (%.1f m along)" %
                             (b - a, fmt_t(a, t_drive), where(a)))
    verdict.figure("v2-gap", worst)

    for t, sig in positions:
        if not (t0 <= t <= t_arrive):
            continue
        cands = fed_window(t, OFFSET_WINDOW)
        off = int(sig["Offset"])
        if cands:
            err = min(abs(((off - (int(f["dref"]) % V2_OFFSET_MOD)) + V2_OFFSET_MOD // 2) % V2_OFFSET_MOD
                          - V2_OFFSET_MOD // 2) for f in cands)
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
    times = [t0] + [t for t, _ in v3_pos if t0 <= t <= t_arrive] + [t_arrive]
    worst = 0.0
    for a, b in zip(times, times[1:]):
        between = [f for f in fed if a <= f["t"] <= b]
        if not between or not all(f["laned"] for f in between):
            continue
        if b - a > worst:
            worst = b - a
            if b - a > GAP_MAX:
                verdict.fail("v3-gap", "%.3f s without a Position from %s (%.1f m along, on lane groups)" %
                             (b - a, fmt_t(a, t_drive), where(a)))
    verdict.figure("v3-gap", worst)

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
    points = []  # (kind, offset m, instance)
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
                for e in value.m_vEntries:
                    points.append((name, e.m_iOffset / 100.0, n, t))
            elif entry.m_eType == PT_LOCATION:
                value = v3.v3_LocationObject.FromString(entry.m_stProfileValueBuffer)
                points.append(("location object %d" % value.m_eType, entry.m_iOffset / 100.0, n, t))
    if any(s["lanes"] for s in stretches):
        check_groups(verdict, groups, stretches, L)
    for name, off, n, t in points:
        lo, hi = groups.get(n, (0.0, L))
        out = max(0.0, -off, off - L, lo - off, off - hi)
        verdict.figure("v3-points", out)
        if out > POINT_MAX:
            verdict.fail("v3-points", "%s of lane group %d at %.1f m (group %.1f .. %.1f m, route %.1f m), sent %s" %
                         (name, n, off, lo, hi, L, fmt_t(t, t_drive)))
    return verdict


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
