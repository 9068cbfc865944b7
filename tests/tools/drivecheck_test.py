"""Unit tests of the drive check's own pieces (tools/drivecheck): the lane
search, the v2 offset comparison, the gap measurement, positions on a line
that doubles back, the curvature reference, landmark placement, the end of
the checks at arrival, captures with parts missing and a runner that hangs.

    /usr/bin/python3 drivecheck_test.py --pydir DIR --dbc FILE [unittest options]

--pydir  the directory of the generated ADASIS v3 Python module
--dbc    the ADASIS v2 DBC file"""
import argparse
import json
import math
import os
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "drivecheck"))

import dc_checks  # noqa: E402
import dc_network  # noqa: E402
import drivecheck  # noqa: E402
from geographiclib.geodesic import Geodesic  # noqa: E402

ARGS = None
ORIGIN = (116.30, 39.90)
TILE = 557467258


def at(x, y):
    """[lon, lat] of the point x metres east and y metres north of ORIGIN."""
    if x == 0 and y == 0:
        return list(ORIGIN)
    out = Geodesic.WGS84.Direct(ORIGIN[1], ORIGIN[0], math.degrees(math.atan2(x, y)), math.hypot(x, y))
    return [out["lon2"], out["lat2"]]


def line(*xy):
    return [at(x, y) for x, y in xy]


def lane(link_index, group, index, start, end, centre, left=False, right=False):
    return {"key": [TILE, link_index, 0, group, index], "length": dc_network.Line(centre).length, "left": left,
            "right": right, "start": {"id": start}, "end": {"id": end}, "centre": centre}


def link(name, index, points, lanes=(), along=True, travel=dc_network.ALONG, group=0):
    sections = [{"group": group, "along": along, "dummy": False, "lanes": list(lanes)}] if lanes else []
    return {"key": [TILE, index], "name": name, "travel": travel, "length": dc_network.Line(points).length,
            "motorway": False, "type": 0, "line": points, "sections": sections}


def lane_network(change):
    """AB (one lane) runs into BC (two lanes): its right lane goes on to BE,
    its left lane turns north into CD. `change`: whether BC's lanes may
    change into each other."""
    return dc_network.Network({"links": [
        link("AB", 0, line((0, 0), (200, 0)), [lane(0, 0, 0, 1, 2, line((0, -1.75), (200, -1.75)))]),
        link("BC", 1, line((200, 0), (400, 0)), [
            lane(1, 1, 0, 2, 3, line((200, -1.75), (400, -1.75)), left=change),
            lane(1, 1, 1, 4, 5, line((200, 1.75), (400, 1.75)), right=change)], group=1),
        link("CD", 2, line((400, 40), (400, 240)), [lane(2, 2, 0, 5, 6, line((401.75, 40), (401.75, 240)))],
             group=2),
        link("BE", 3, line((400, 0), (600, 0)), [lane(3, 3, 0, 3, 7, line((400, -1.75), (600, -1.75)))],
             group=3),
    ]})


class LaneSearchTest(unittest.TestCase):
    def test_paths_over_a_small_lane_graph(self):
        cases = [
            # (lanes of BC may change, start, destination, a lane path exists)
            (True, ("AB", 0.5), ("BE", 0.5), True),
            (False, ("AB", 0.5), ("BE", 0.5), True),
            (True, ("AB", 0.5), ("CD", 0.5), True),
            (False, ("AB", 0.5), ("CD", 0.5), False),  # only a lane change reaches CD
            (True, ("BE", 0.5), ("AB", 0.5), False),  # no lane leads back
            (True, ("AB", 0.7), ("AB", 0.3), False),  # behind the start on its own lane
            (True, ("AB", 0.3), ("AB", 0.7), True),
        ]
        for change, start, dest, want in cases:
            with self.subTest(change=change, start=start, dest=dest):
                net = lane_network(change)
                places = []
                for i, (name, fraction) in enumerate((start, dest)):
                    point, heading = net.place((name, True), fraction)
                    places.append((point, heading if i == 0 else 361.0))
                self.assertEqual(net.lane_path_exists(places), want)


class V2OffsetTest(unittest.TestCase):
    def test_offsets_truncated_and_modulo_8190(self):
        cases = [
            # (offset on the wire, path distance, metres apart)
            (10, 10.99, 0),  # truncated, not rounded
            (11, 10.99, 1),
            (5, 8195.9, 0),  # 8195 m is 5 modulo 8190
            (8189, 8190.2, 1),  # the short way round
            (0, 8189.5, 1),
            (4095, 0.0, 4095),
            (100, 16480.0, 0),
        ]
        for offset, dref, want in cases:
            with self.subTest(offset=offset, dref=dref):
                self.assertEqual(dc_checks.v2_offset_error(offset, dref), want)


class GapTest(unittest.TestCase):
    def test_gaps_from_the_first_matched_cycle_to_arrival(self):
        cases = [
            # (message times, first matched cycle, arrival, (largest gap, its start))
            ([0.3, 0.5, 0.6], 0.0, 0.6, (0.3, 0.0)),  # before the first message
            ([0.1, 0.2, 0.7, 0.8], 0.0, 0.9, (0.5, 0.2)),  # between messages
            ([0.1, 0.2], 0.0, 1.0, (0.8, 0.2)),  # until arrival
            ([-5.0, 0.1, 0.25, 9.0], 0.0, 0.3, (0.15, 0.1)),  # messages outside do not count
            ([], 2.0, 3.5, (1.5, 2.0)),
        ]
        for times, start, end, want in cases:
            with self.subTest(times=times):
                gap, begin = max(dc_checks.gaps(times, start, end))
                self.assertAlmostEqual(gap, want[0])
                self.assertAlmostEqual(begin, want[1])

    def test_stretches_that_do_not_count_are_left_out(self):
        found = dc_checks.gaps([1.0, 3.0], 0.0, 3.5, counts=lambda a, b: a != 1.0)
        self.assertEqual([round(g, 3) for g, _ in found], [1.0, 0.5])


class PathIndexTest(unittest.TestCase):
    def test_a_line_that_doubles_back_is_placed_by_the_distance_driven(self):
        # East 200 m, then back west half a metre to the north (a turn onto
        # the other carriageway of one street).
        index = dc_checks.PathIndex(dc_network.Line(line((0, 0), (200, 0), (200, 0.5), (0, 0.5))))
        point = at(50, 0.25)
        for hint, want in [(50.0, 50.0), (350.0, 350.5), (None, None)]:
            with self.subTest(hint=hint):
                along, heads, off = index.locate(point, hint)
                self.assertLess(off, 0.3)
                if want is None:
                    self.assertTrue(abs(along - 50.0) < 0.1 or abs(along - 350.5) < 0.1, along)
                else:
                    self.assertAlmostEqual(along, want, delta=0.1)
                    self.assertAlmostEqual(heads[0], 90.0 if want < 200 else 270.0, delta=0.1)


def arc(radius, step, count, x0=0.0):
    """Points of a circle of the radius through (x0, 0) that heads east
    there and bends north (anticlockwise), every `step` degrees."""
    out = []
    for k in range(count):
        a = math.radians(-90.0 + k * step)
        out.append(at(x0 + radius * math.cos(a), radius + radius * math.sin(a)))
    return out


class CurvatureTest(unittest.TestCase):
    def test_reference_of_a_straight_and_a_circular_line(self):
        straight = dc_network.Line(line((0, 0), (150, 0), (300, 0), (450, 0), (600, 0)))
        lo, hi, tol = straight.curvature_near(300.0)
        self.assertAlmostEqual(lo, 0.0, places=7)
        self.assertAlmostEqual(hi, 0.0, places=7)
        self.assertAlmostEqual(tol, 8 * dc_network.SHAPE_SAG / 150.0 ** 2, places=6)

        circle = dc_network.Line(arc(500.0, 10.0, 9))
        for u in (0.0, 130.0, circle.length / 2, circle.length):
            with self.subTest(u=u):
                lo, hi, tol = circle.curvature_near(u)
                self.assertAlmostEqual(lo, 1 / 500.0, delta=1e-6)
                self.assertAlmostEqual(hi, 1 / 500.0, delta=1e-6)
                self.assertLess(tol, 0.5 / 500.0)
        self.assertGreater(dc_network.circle_curvature(*arc(500.0, 10.0, 3)), 0)  # a left turn

    def test_points_held_against_the_route_line(self):
        net = dc_network.Network({"links": [
            link("SS", 0, line((0, 0), (150, 0), (300, 0), (450, 0), (600, 0))),
            link("KK", 1, arc(500.0, 10.0, 9, 600.0)),
        ]})
        # The route: 600 m straight on, then the bend (KK starts where SS ends).
        bend = net.links["KK"]["geom"]
        path = dc_network.Line(net.links["SS"]["line"] + net.links["KK"]["line"][1:])
        stretches = [{"key": [TILE, 0, 0], "dir": True, "from": 0.0, "to": 600.0, "lanes": True},
                     {"key": [TILE, 1, 0], "dir": True, "from": 600.0, "to": 600.0 + bend.length, "lanes": True}]
        cases = [
            # (offset, announced curvature 1/m, holds)
            (300.0, 0.0, True),
            (300.0, 0.00005, True),
            (300.0, -0.161, False),  # a 6 m radius on a straight road
            (300.0, -0.006, False),
            (900.0, 0.002, True),
            (900.0, -0.002, True),  # the sign is not held
            (900.0, 0.0, False),
            (900.0, 0.004, False),
        ]
        for off, value, holds in cases:
            with self.subTest(off=off, value=value):
                verdict = dc_checks.Verdict(None)
                dc_checks.check_curvature(verdict, [(off, value, 0, 1, 0.0)], net, stretches, path, 0.0)
                self.assertEqual(verdict.ok, holds, verdict.failures)


def landmark_network():
    """AB eastwards with two lanes south of its line, its twin BA westwards
    with one lane north of it, and landmarks around them."""
    ab_lanes = [lane(0, 0, 0, 1, 2, line((0, -5.25), (300, -5.25))),
                lane(0, 0, 1, 3, 4, line((0, -1.75), (300, -1.75)))]
    ba_lanes = [lane(1, 1, 0, 5, 6, line((300, 1.75), (0, 1.75)))]
    marks = [
        # Refers to AB without lanes: beside AB's lanes, 30 m off.
        {"kind": "pole", "type": 1, "at": at(100, -35), "link": [TILE, 0], "lanes": []},
        # Hung on BA's lane.
        {"kind": "light", "at": at(200, 20), "link": [TILE, 0], "lanes": [ba_lanes[0]["key"]]},
        # Refers to no link of the map: by distance, 12.75 m from AB's right
        # lane, 16.25 m from its left one.
        {"kind": "pole", "type": 1, "at": at(150, -18), "link": [TILE, 99], "lanes": []},
        # Not a light pole.
        {"kind": "pole", "type": 0, "at": at(120, -8), "link": [TILE, 0], "lanes": []},
        # Beside AB, before the route's start.
        {"kind": "pole", "type": 1, "at": at(20, -8), "link": [TILE, 0], "lanes": []},
        # Nowhere near a lane and referring to no link.
        {"kind": "light", "at": at(150, -60), "link": [TILE, 98], "lanes": []},
    ]
    net = dc_network.Network({"links": [link("AB", 0, line((0, 0), (150, 0), (300, 0)), ab_lanes),
                                        link("BA", 1, line((300, 0), (150, 0), (0, 0)), ba_lanes, group=1)],
                              "landmarks": marks})
    return net, marks


class LandmarkTest(unittest.TestCase):
    def test_lanes_a_landmark_stands_beside(self):
        net, marks = landmark_network()
        ab = {(TILE, 0, 0, 0, 0), (TILE, 0, 0, 0, 1)}
        self.assertEqual(net.landmark_lanes(marks[0]), ab)  # its road link's lanes
        self.assertEqual(net.landmark_lanes(marks[1]), {(TILE, 1, 0, 1, 0)})  # the lanes named
        self.assertEqual(net.landmark_lanes(marks[2]), {(TILE, 0, 0, 0, 0)})  # within 15 m
        self.assertEqual(net.landmark_lanes(marks[5]), set())

    def test_landmarks_the_route_passes(self):
        net, marks = landmark_network()
        # AB from 50 m to its end; BA from 50 m to its end.
        for name, index, want in [("AB", 0, [(0, 50.0, "light pole"), (2, 100.0, "light pole")]),
                                  ("BA", 1, [(1, 50.0, "traffic light")])]:
            with self.subTest(route=name):
                own = net.links[name]["geom"]
                path = dc_network.Line([own.point_at(50.0)[0]] + own.points[1:])
                stretches = [{"key": [TILE, index, 0], "dir": True, "from": 0.0, "to": path.length, "lanes": True}]
                found = dc_checks.expected_landmarks(net, stretches, path)
                self.assertEqual([(marks.index(m), w) for m, _, w in found], [(i, w) for i, _, w in want])
                for (_, d, _), (_, want_d, _) in zip(found, want):
                    self.assertAlmostEqual(d, want_d, delta=0.05)

    def test_announcements_held_against_the_route(self):
        net, marks = landmark_network()
        pole = marks[0]
        groups = {0: (0.0, 150.0), 1: (150.0, 300.0), 2: (300.0, 400.0)}
        cases = [
            # (path distances where the route passes it, announced (type,
            # offset, group, place), holds)
            ([50.0], [(1, 50.5, 0, pole["at"])], True),
            ([50.0], [(1, 52.5, 0, pole["at"])], False),  # more than 2 m off
            ([50.0], [(1, 50.0, 1, pole["at"])], False),  # in a group that does not hold it
            ([50.0], [(1, 50.0, 5, pole["at"])], False),  # in a group never announced
            ([50.0], [(10, 50.0, 0, pole["at"])], False),  # as a traffic light
            ([50.0], [(1, 50.0, 0, at(100, -30))], False),  # another pole's place
            ([50.0], [], False),
            ([50.0], [(1, 50.0, 0, pole["at"]), (1, 49.0, 0, pole["at"])], True),  # sent twice
            ([50.0], [(1, 50.0, 0, pole["at"]), (1, 80.0, 0, pole["at"])], False),  # once right, once wrong
            ([50.0, 350.0], [(1, 50.0, 0, pole["at"]), (1, 350.0, 2, pole["at"])], True),  # passed twice
            ([50.0, 350.0], [(1, 50.0, 0, pole["at"])], False),
        ]
        for passes, announced, holds in cases:
            with self.subTest(passes=passes, announced=announced):
                verdict = dc_checks.Verdict(None)
                dc_checks.check_landmarks(verdict, [(pole, d, "light pole") for d in passes],
                                          [(k, off, n, 0.0, p) for k, off, n, p in announced], groups, 0.0)
                self.assertEqual(verdict.ok, holds, verdict.failures)


class CaptureCase(unittest.TestCase):
    """Captures judged on the lane network: the route NAME through PLACES at
    20 m/s, planned before the drive, and a directory for the capture."""
    NAME, PLACES = None, None

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, ARGS.pydir)
        import adasis_v3_pb2
        cls.v3 = adasis_v3_pb2
        cls.dbc = dc_checks.Dbc(ARGS.dbc)
        cls.net = lane_network(True)
        cls.route = dc_network.Route(cls.NAME, cls.net, cls.PLACES, 20, "before")
        cls.dir = tempfile.TemporaryDirectory(prefix="drivecheck-test.")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()


class BrokenCaptureTest(CaptureCase):
    NAME, PLACES = "r-broken", [(("AB", True), 0.2), (("BE", True), 0.5)]

    def judge(self, lines):
        path = os.path.join(self.dir.name, "capture.jsonl")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return dc_checks.check_capture(path, self.route, self.net, self.dbc, self.v3, True)

    def test_missing_and_broken_parts_give_failure_lines(self):
        t = 1000.0
        ab = self.net.links["AB"]["line"]
        planned = json.dumps({"kind": "round", "t": t, "round": 1, "status": 1, "published": False})
        path = json.dumps({"kind": "path", "length": 200.0, "line": ab,
                           "links": [{"key": [TILE, 0, 0], "dir": True, "from": 0, "to": 200, "lanes": True}]})
        fed = json.dumps({"kind": "fed", "t": t + 1, "at": ab[0], "d": 0.0, "heading": 90.0, "speed": 20.0})
        match = json.dumps({"kind": "match", "t": t + 1.05, "valid": True})
        end = json.dumps({"kind": "end", "t": t + 9})
        cases = {
            "empty": [],
            "garbage": ["not json", "[1, 2]", '{"no": "kind"}'],
            "cut off mid-line": [planned, path, fed[:20]],
            "a round without its status": [json.dumps({"kind": "round", "t": t})],
            "planned, never driven": [planned],
            "driven, never matched": [planned, path, fed, end],
            "a frame and an envelope that do not decode": [
                planned, path, fed, match, end,
                json.dumps({"kind": "v2", "t": t + 1.1, "id": self.dbc.ids["ADAS_Position"], "data": "zz"}),
                json.dumps({"kind": "v3", "t": t + 1.1, "data": "0102ff"})],
            "a path without links": [planned, json.dumps({"kind": "path", "line": ab}), fed, match, end,
                                     json.dumps({"kind": "fed", "t": t + 2, "at": ab[1], "d": 200.0,
                                                 "heading": 90.0, "speed": 0.0})],
        }
        for name, lines in cases.items():
            with self.subTest(name):
                verdict = self.judge(lines)
                self.assertFalse(verdict.ok)
                line = drivecheck.route_line(verdict)
                self.assertIn("r-broken", line)

    def test_no_capture_at_all(self):
        verdict = dc_checks.check_capture(os.path.join(self.dir.name, "none.jsonl"), self.route, self.net,
                                          self.dbc, self.v3, True)
        self.assertIn("runner", verdict.failures)


class ArrivalTest(CaptureCase):
    """A drive along AB (200 m) at 20 m/s that stands 1 s at its end; its v2
    POSITION frames follow the route until the route service deletes the
    route, then carry the most probable path's offset 0."""

    NAME, PLACES = "r-arrive", [(("AB", True), 0.0), (("AB", True), 1.0)]

    def judge(self, deleted_at):
        """The verdict when the route is deleted at the fed position of that
        index (None: never)."""
        t = 1000.0
        ab = dc_network.Line(self.net.links["AB"]["line"])
        position = self.dbc.db.frame_by_name("ADAS_Position")
        lines = [json.dumps({"kind": "round", "t": t, "round": 1, "status": 1, "published": False}),
                 json.dumps({"kind": "path", "length": ab.length, "line": ab.points,
                             "links": [{"key": [TILE, 0, 0], "dir": True, "from": 0, "to": ab.length,
                                        "lanes": True}]}),
                 json.dumps({"kind": "match", "t": t + 1.05, "valid": True}),
                 json.dumps({"kind": "end", "t": t + 20})]
        deleted = False
        for k in range(111):
            d = min(2.0 * k, ab.length)
            speed = 20.0 if k <= 100 else 0.0
            tk = t + 1 + 0.1 * k
            lines.append(json.dumps({"kind": "fed", "t": tk, "at": ab.point_at(d)[0], "d": d, "heading": 90.0,
                                     "speed": speed}))
            if k == deleted_at:
                lines.append(json.dumps({"kind": "published", "t": tk + 0.02, "status": 7, "legs": 0,
                                         "length": 0.0}))
                deleted = True
            data = position.encode({"Offset": 0 if deleted else int(d), "PathIndex": 9 if deleted else 8,
                                    "Speed": round((speed + 12.8) / 0.2)})
            lines.append(json.dumps({"kind": "v2", "t": tk + 0.05, "id": self.dbc.ids["ADAS_Position"],
                                     "data": bytes(data).hex()}))
        path = os.path.join(self.dir.name, "capture.jsonl")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return dc_checks.check_capture(path, self.route, self.net, self.dbc, self.v3, True)

    def test_the_route_deleted_on_arrival_ends_the_checks(self):
        cases = [
            # (fed position at which the route is deleted, the v2 offsets hold)
            (None, True),
            (99, True),  # 198 m along: the engine says the vehicle has arrived
            (95, True),
            (50, False),  # 100 m along: deleted while driving, no arrival
        ]
        for deleted_at, holds in cases:
            with self.subTest(deleted_at=deleted_at):
                verdict = self.judge(deleted_at)
                for check in ("v2-offset", "v2-gap", "v2-speed", "v2-stop", "runner"):
                    self.assertEqual(check not in verdict.failures, holds or check != "v2-offset",
                                     (check, verdict.failures.get(check)))
                self.assertEqual(bool(verdict.notes), deleted_at == 50, verdict.notes)

    def test_arrival_is_the_earlier_of_the_deletion_and_the_destination(self):
        fed = [{"t": 10.0 + 0.1 * k, "d": 2.0 * k, "dref": 2.0 * k} for k in range(101)]
        deleted = {"t": 19.92, "legs": 0}
        cases = [
            ([], 20.0),
            ([deleted], 19.92),
            ([{"t": 19.92, "legs": 1}], 20.0),  # a new plan is no arrival
            ([{"t": 15.02, "legs": 0}, deleted], 19.92),  # the deletion halfway is no arrival
            ([{"t": 20.5, "legs": 0}], 20.0),  # deleted after the destination was reached
        ]
        for published, want in cases:
            with self.subTest(published=published):
                self.assertAlmostEqual(dc_checks.arrival(fed, published, 200.0), want)


class HungRunnerTest(unittest.TestCase):
    def test_a_runner_that_hangs_is_killed_at_the_time_limit(self):
        with tempfile.TemporaryDirectory(prefix="drivecheck-test.") as work:
            log = os.path.join(work, "r-hang.log")
            pidfile = os.path.join(work, "pid")
            started = time.time()
            code = drivecheck.run_logged(["/bin/sh", "-c", 'sleep 60 & echo $! > "$0"; echo hanging; wait',
                                          pidfile], log, 1)
            self.assertLess(time.time() - started, 20)
            self.assertIsInstance(code, str)
            self.assertIn("time limit", code)
            # The hung process's own child went with it.
            with open(pidfile) as f:
                child = int(f.read())
            for _ in range(50):
                try:
                    with open("/proc/%d/stat" % child) as f:
                        gone = f.read().split(")")[-1].split()[0] == "Z"
                except OSError:
                    gone = True
                if gone:
                    break
                time.sleep(0.1)
            self.assertTrue(gone)

            net = lane_network(True)
            route = dc_network.Route("r-hang", net, [(("AB", True), 0.2), (("BE", True), 0.5)], 20, "before")
            sys.path.insert(0, ARGS.pydir)
            import adasis_v3_pb2
            verdict = drivecheck.judge_run(route, os.path.join(work, "r-hang.jsonl"), code, log, net,
                                           dc_checks.Dbc(ARGS.dbc), adasis_v3_pb2, True)
            self.assertIn("runner", verdict.failures)
            text = drivecheck.route_line(verdict)
            self.assertIn("the runner of r-hang was killed at the time limit of 1 s", text)
            self.assertIn("hanging", text)

    def test_a_runner_that_cannot_start_is_named(self):
        with tempfile.TemporaryDirectory(prefix="drivecheck-test.") as work:
            code = drivecheck.run_logged([os.path.join(work, "missing")], os.path.join(work, "log"), 5)
            self.assertIsInstance(code, str)
            self.assertIn("could not be started", code)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pydir", required=True)
    parser.add_argument("--dbc", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
