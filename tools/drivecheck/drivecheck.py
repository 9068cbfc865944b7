"""The drive check: plans routes over the demo town through the real engine,
drives them, and holds every ADASIS v2 frame and v3 message against the
route's geometry and the positions fed.

    /usr/bin/python3 tools/drivecheck/drivecheck.py [--build DIR] [--routes all|ci]
                     [--jobs N] [--only NAME,...] [--keep DIR] [--captures DIR]

--build   the build tree (default: build/ beside this repository's tools/):
          its bin/ (demo map, config, DBC file), the runner
          tools/drivecheck/tavrin_drivecheck and the Python ADASIS v3 module
--routes  all: every open link direction of the demo network as a start, a
          via place and a destination (the whole run); ci: the CI subset
--jobs    how many runs at once, each in a network namespace of its own
          (port 7755 is fixed); without namespaces one after another
--only    run only the routes of these names
--keep    keep the network file, the captures and the runner logs there
--captures  judge the captures in this directory instead of running

Prints one line per route and a summary; exits 1 when a check failed, 2 when
the check could not run."""
import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dc_checks  # noqa: E402
import dc_network  # noqa: E402

DBC_NAME = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc"


def namespaces_work():
    """True when a private network namespace with loopback can be made."""
    try:
        done = subprocess.run(["unshare", "-rn", "sh", "-c", "ip link set lo up"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=20)
        return done.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def in_namespace(cmd, use):
    if not use:
        return cmd
    return ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$@"', "sh"] + cmd


def make_root(bin_dir, root):
    """A program directory on the demo map with CAN use and both ADASIS
    versions on."""
    os.makedirs(root)
    shutil.copytree(os.path.join(bin_dir, "config"), os.path.join(root, "config"))
    shutil.copy(os.path.join(bin_dir, "logconfig.property"), root)
    shutil.copy(os.path.join(bin_dir, DBC_NAME), root)
    os.symlink(os.path.join(bin_dir, "map"), os.path.join(root, "map"))
    with open(os.path.join(root, "config", "mapsync.ini"), "w") as f:
        f.write("BrokerHost = 127.0.0.1\nBrokerPort = 1\n")
    with open(os.path.join(root, "config", "hpconfig.ini"), "w") as f:
        f.write("AdasisVersion = 1\n")
    with open(os.path.join(root, "config", "hmiconfig.ini"), "a") as f:
        f.write("CanUsed=1\n")


def run_logged(cmd, log_path, timeout):
    """Runs the command, its output into the log, in a process group of its
    own; its exit code, or a text saying that it could not be started or
    was killed (with every process of its group) at the time limit,
    seconds."""
    with open(log_path, "wb") as log:
        try:
            proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as error:
            return "could not be started (%s)" % error
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return "was killed at the time limit of %d s" % timeout
        finally:
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except OSError:
                    pass
                proc.wait()


def tail(path, n=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-n:])
    except OSError:
        return ""


def judge_run(route, capture, code, log, net, dbc, v3, expect_lanes):
    """The verdict on one run: its capture judged, and a runner failure when
    the runner did not exit with 0 (killed at the time limit, crashed),
    with the end of its log."""
    verdict = dc_checks.check_capture(capture, route, net, dbc, v3, expect_lanes)
    if code != 0:
        what = code if isinstance(code, str) else "exited with %s" % code
        verdict.fail("runner", "the runner of %s %s:\n%s" % (route.name, what, tail(log)), first=True)
    return verdict


def route_line(verdict):
    r = verdict.route
    fig = verdict.figures

    def f(key, fmt):
        return fmt % fig[key] if key in fig else "-"

    text = "%-16s %s, %d m/s, plan %s: status %s" % (
        r.name, r.label, r.speed, r.plan, " ".join(str(s) for s in verdict.status) or "-")
    if verdict.length is not None:
        text += ", %.1f m" % verdict.length
    if verdict.driven:
        text += ", offset error v2 %s v3 %s m, largest gap v2 %s v3 %s s" % (
            f("v2-offset", "%.1f"), f("v3-offset", "%.2f"), f("v2-gap", "%.3f"), f("v3-gap", "%.3f"))
    else:
        text += ", not driven"
    text += ": " + ("ok" if verdict.ok else "FAILED (%s)" % ", ".join(sorted(verdict.failures)))
    lines = [text]
    for note in verdict.notes:
        lines.append("    %s note: %s" % (r.name, note))
    for check in dc_checks.CHECKS:
        found = verdict.failures.get(check, [])
        if found:
            more = " (and %d more)" % (len(found) - 1) if len(found) > 1 else ""
            lines.append("    %s %s: %s%s" % (r.name, check, found[0], more))
    return "\n".join(lines)


def summary(verdicts, seconds, jobs):
    driven = [v for v in verdicts if v.driven]
    km = sum(v.length or 0 for v in driven) / 1000.0
    failed = [v for v in verdicts if not v.ok]
    out = ["drive check: %d routes, %d driven (%.1f km), %.1f min with %d at once" % (
        len(verdicts), len(driven), km, seconds / 60.0, jobs)]
    units = {"v2-gap": "s", "v3-gap": "s", "v2-offset": "m", "v3-offset": "m", "v2-speed": "m/s",
             "v2-stop": "m/s", "v3-heading": "deg", "v3-groups": "m", "v3-points": "m beyond",
             "v3-curvature": "1/m off the line's", "v3-landmarks": "m off", "v2-points": "m"}
    for check in dc_checks.CHECKS:
        bad = [v for v in verdicts if check in v.failures]
        worst = [(v.figures[check], v.route.name) for v in verdicts if check in v.figures]
        text = "  %-12s %3d routes failed" % (check, len(bad))
        if worst:
            value, name = max(worst)
            text += ", worst %.3f %s (%s)" % (value, units.get(check, ""), name)
        if bad and not worst:
            text += " (%s)" % ", ".join(v.route.name for v in bad[:8])
        out.append(text)
    out.append("drive check: %s" % ("passed" if not failed else "FAILED on %d of %d routes" % (
        len(failed), len(verdicts))))
    return "\n".join(out)


def main():
    repo = os.path.dirname(os.path.dirname(HERE))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(repo, "build"))
    parser.add_argument("--routes", choices=["all", "ci"], default="all")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--only", default="")
    parser.add_argument("--keep", default="")
    parser.add_argument("--captures", default="")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    bin_dir = os.path.join(build, "bin")
    runner = os.path.join(build, "tools", "drivecheck", "tavrin_drivecheck")
    pydir = os.path.join(build, "tools", "drivecheck", "python")
    for need in (runner, os.path.join(bin_dir, "map", "ROOT.NDS"), os.path.join(pydir, "adasis_v3_pb2.py")):
        if not os.path.exists(need):
            print("drive check: %s is missing (build the targets tavrin_drivecheck and tavrin_demo_map)" % need)
            return 2
    sys.path.insert(0, pydir)
    import adasis_v3_pb2 as v3  # noqa: E402

    work = args.captures or args.keep or tempfile.mkdtemp(prefix="tavrin-drivecheck.")
    os.makedirs(work, exist_ok=True)
    use_ns = not args.captures and namespaces_work()
    jobs = max(1, args.jobs) if use_ns else 1
    if not args.captures and not use_ns:
        print("drive check: no network namespaces here; runs go one after another")
    started = time.time()
    roots = []
    try:
        net_path = os.path.join(work, "network.json")
        if not args.captures:
            root = os.path.join(work, "root-net")
            shutil.rmtree(root, ignore_errors=True)
            make_root(bin_dir, root)
            roots.append(root)
            code = run_logged(in_namespace([runner, "--root", root, "--network", net_path], use_ns),
                              os.path.join(work, "network.log"), 300)
            if code != 0:
                print("drive check: the network could not be written (%s)\n%s" % (
                    code, tail(os.path.join(work, "network.log"))))
                return 2
        with open(net_path) as f:
            net = dc_network.Network(json.load(f))
        routes = dc_network.ci_routes(net) if args.routes == "ci" else dc_network.all_routes(net)
        if args.only:
            names = set(args.only.split(","))
            routes = [r for r in routes if r.name in names]
        dbc = dc_checks.Dbc(os.path.join(bin_dir, DBC_NAME))
        expect = {r.name: net.lane_path_exists(r.places) for r in routes}

        slots = []
        if not args.captures:
            for i in range(jobs):
                root = os.path.join(work, "root-%d" % i)
                shutil.rmtree(root, ignore_errors=True)
                make_root(bin_dir, root)
                roots.append(root)
                slots.append(root)
        free = list(slots)
        lock = threading.Lock()

        def drive(route):
            capture = os.path.join(work, route.name + ".jsonl")
            if args.captures:
                return route, capture, 0
            with lock:
                root = free.pop()
            try:
                log = os.path.join(work, route.name + ".log")
                cmd = [runner, "--root", root, "--capture", capture, "--places", route.arg(),
                       "--speed", str(route.speed), "--plan", route.plan]
                # The drive, standing at the end, start-up and shut-down, with
                # room for a loaded machine.
                limit = 120 + 3 * (route.estimate(net) / route.speed + 10)
                code = run_logged(in_namespace(cmd, use_ns), log, limit)
            finally:
                with lock:
                    free.append(root)
            return route, capture, code

        verdicts = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for route, capture, code in pool.map(drive, routes):
                verdict = judge_run(route, capture, code, os.path.join(work, route.name + ".log"), net, dbc, v3,
                                    expect[route.name])
                verdicts[route.name] = verdict
                print(route_line(verdict), flush=True)
        ordered = [verdicts[r.name] for r in routes]
        print(summary(ordered, time.time() - started, jobs), flush=True)
        return 0 if all(v.ok for v in ordered) else 1
    finally:
        for root in roots:
            shutil.rmtree(root, ignore_errors=True)
        if not args.keep and not args.captures:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
