#!/usr/bin/env python3
"""Times morvastel.exe and morvastel-preview.exe against a plain Win32 floor, under wine.

The floor (floor_win32.cpp) lists with FindFirstFileExA and deletes with DeleteFileA while it
lists, checking nothing; with --list it prints what it would delete, the preview's yardstick.
Each round runs, on every shape in a shuffled order and each on a fresh copy of the tree,
morvastel.exe and the floor (delete-listed), then the preview and the floor's listing, in a
shuffled order; one wineserver is kept up for the whole run. The deep chain stays within
MAX_PATH, so that the floor reaches its bottom too; a chain beyond MAX_PATH is timed for
morvastel.exe alone, beside the one within, and wine's own cost of one open and one deletion
at both depths, by path and relative to the parent's handle, is printed after the table.
After every cleaning run it checks what is left. It prints the median times and the median
over the rounds of each ratio to the floor.

    cmake --workflow --preset win32-programs
    python3 bench/wine.py                # the full run
    python3 bench/wine.py --smoke        # tiny trees, one round: for CI

See bench/README.md.
"""

import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)
sys.path.insert(0, BENCH)

from run import OUTPUTS, BenchError, compile_program, parse_counts, read_three_lines  # noqa: E402

SHAPES = ["project", "flat", "deep"]
# Levels of the deep chain: within MAX_PATH with the base's path, and well beyond it (the
# host's PATH_MAX, 4,096 bytes, bounds what wine reaches).
DEPTH_WITHIN = 40
DEPTH_BEYOND = 400


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


class wine:
    """One prefix and one wineserver, up for the whole run."""

    def __init__(self, prefix):
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        os.makedirs(prefix)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        subprocess.run(["wine", "wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env)

    def run(self, argv, stdout=subprocess.DEVNULL):
        start = time.perf_counter()
        subprocess.run(["wine"] + argv, env=self.env, stdout=stdout, check=True)
        return time.perf_counter() - start

    def run_cleaner(self, argv):
        """morvastel.exe never exits: timed to its third line, then ended."""
        start = time.perf_counter()
        p = subprocess.Popen(["wine"] + argv, env=self.env, stdout=subprocess.PIPE)
        data = read_three_lines(p.stdout.fileno())
        seconds = time.perf_counter() - start
        if b"unable" in data or b"\rmorvastel : " not in data:
            raise BenchError("unexpected output from morvastel.exe: %r" % data)
        if p.poll() is not None:
            raise BenchError("morvastel.exe exited by itself")
        p.send_signal(signal.SIGKILL)
        p.wait()
        return seconds


def median_ratio(times, floor):
    return statistics.median(t / f for t, f in zip(times, floor))


def write_results(args, times, entries):
    """The figures as bench/chart.py reads them: the cleaner against the floor's deletion, the
    preview against the floor's listing, each pair a mode of its own with the floor as "floor"."""
    records = []
    for shape in SHAPES:
        for mode, pairs in (("delete-listed", (("morvastel", "morvastel"), ("floor", "floor"))),
                            ("list only", (("morvastel-preview", "preview"),
                                           ("floor", "floor --list")))):
            against = pairs[1][1]
            for name, tool in pairs:
                t = times[(shape, tool)]
                records.append({"shape": shape, "mode": mode, "tool": name,
                                "entries": entries[shape],
                                "median_ms": round(statistics.median(t) * 1000, 1),
                                "ratio": round(median_ratio(t, times[(shape, against)]), 3)})
    data = {"platform": "Windows programs under wine",
            "setting": "%d rounds, scale %g" % (args.rounds, args.scale),
            "date": time.strftime("%Y-%m-%d"), "floor": "floor", "records": records}
    with open(args.results, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--scale", type=float, default=0.2)
    ap.add_argument("--smoke", action="store_true", help="tiny trees, one round")
    ap.add_argument("--build", default=os.path.join(REPO, "build", "win32"))
    ap.add_argument("--shapes", default=",".join(SHAPES),
                    help="the shapes to time, comma-separated (default: all); the chain "
                         "beyond MAX_PATH goes with deep")
    ap.add_argument("--results", metavar="FILE",
                    help="the figures as JSON as well, for the chart (bench/chart.py)")
    args = ap.parse_args()
    if args.smoke:
        args.rounds, args.scale = 1, 0.01
    shapes = [s for s in args.shapes.split(",") if s]
    if not shapes or any(s not in SHAPES for s in shapes):
        raise BenchError("--shapes takes some of %s" % ",".join(SHAPES))
    if args.results and shapes != SHAPES:
        raise BenchError("--results takes every shape")
    for program in ("morvastel.exe", "morvastel-preview.exe"):
        if not os.path.isfile(os.path.join(args.build, program)):
            raise BenchError("no %s in %s: run `cmake --workflow --preset win32-programs`"
                             % (program, args.build))
    work = tempfile.mkdtemp(prefix="morvastel-wine-bench-")
    server = None
    try:
        make_tree = os.path.join(work, "make_tree")
        compile_program(os.path.join(BENCH, "make_tree.cpp"), make_tree)
        depth_cost = os.path.join(work, "wine_depth_cost.exe")
        # With the program's own declarations of the native calls it times.
        subprocess.run(["i686-w64-mingw32-g++-posix", "-std=c++20", "-O2", "-static", "-s",
                        "-I", os.path.join(REPO, "src"), "-o", depth_cost,
                        os.path.join(BENCH, "wine_depth_cost.cpp")], check=True)
        delete_cost = os.path.join(work, "wine_delete_cost.exe")
        # With the program's own deletion, which it times beside the other forms.
        subprocess.run(["i686-w64-mingw32-g++-posix", "-std=c++20", "-O2", "-static", "-s",
                        "-I", os.path.join(REPO, "src"), "-o", delete_cost,
                        os.path.join(BENCH, "wine_delete_cost.cpp")] +
                       [os.path.join(REPO, "src", "platform", "win32", name) for name in
                        ("delete_below.cpp", "find_files.cpp", "code_page.cpp",
                         "exact_path.cpp")], check=True)
        floor = os.path.join(work, "floor_win32.exe")
        subprocess.run(["i686-w64-mingw32-g++-posix", "-std=c++20", "-O2", "-static", "-s", "-o",
                        floor, os.path.join(BENCH, "floor_win32.cpp")], check=True)
        home = os.path.join(work, "home")
        os.makedirs(home)
        # Stripped, as the release archive ships them: wine reads the whole image at the start,
        # debugging information included (some 5 ms of a program's start).
        for program in ("morvastel.exe", "morvastel-preview.exe"):
            subprocess.run(["i686-w64-mingw32-strip", "-o", os.path.join(home, program),
                            os.path.join(args.build, program)], check=True)
        with open(os.path.join(home, "morvastel.txt"), "w") as f:
            f.write("\n".join(OUTPUTS) + "\n")
        cleaner = os.path.join(home, "morvastel.exe")
        preview = os.path.join(home, "morvastel-preview.exe")
        server = wine(os.path.join(work, "prefix"))
        tree = os.path.join(work, "tree")
        # The tree as a Windows path: wine's drive Z: is the host's root.
        win_tree = "Z:" + tree.replace("/", "\\")

        def fresh(shape, depth=DEPTH_WITHIN):
            subprocess.run([make_tree, "remove", tree], check=True)
            argv = [make_tree, "create", shape, tree, "--scale", str(args.scale), "--seed", "1"]
            if shape == "deep":
                argv += ["--depth", str(depth)]
            return parse_counts(subprocess.run(argv, check=True, capture_output=True,
                                               text=True).stdout)

        def settle():
            subprocess.run(["sync"], check=True)
            time.sleep(0 if args.smoke else 2)

        def check_left(tool, made):
            left = parse_counts(subprocess.run([make_tree, "count", tree], check=True,
                                               capture_output=True, text=True).stdout)
            if left.get("outputs") != 0 or left.get("sources") != made.get("sources") or \
                    left.get("dirs") != made.get("dirs"):
                raise BenchError("%s left %s of %s" % (tool, left, made))

        times = {}
        entries = {}
        for r in range(args.rounds):
            cells = [(shape, tool) for shape in shapes
                     for tool in ("morvastel", "floor", "preview", "floor --list")]
            if "deep" in shapes:
                cells.append(("deep-beyond", "morvastel"))
            random.shuffle(cells)
            for shape, tool in cells:
                made = fresh("deep", DEPTH_BEYOND) if shape == "deep-beyond" else fresh(shape)
                entries[shape] = made.get("files", 0) + made.get("dirs", 0)
                # A copy just made costs any program 0.2 to 1.2 s more while the host writes
                # it back: settled first, every tool times the same work.
                settle()
                if tool == "morvastel":
                    t = server.run_cleaner([cleaner, win_tree])
                elif tool == "floor":
                    t = server.run([floor, "--delete", win_tree] + OUTPUTS)
                elif tool == "preview":
                    t = server.run([preview, win_tree])
                else:
                    t = server.run([floor, "--list", win_tree] + OUTPUTS)
                if tool in ("morvastel", "floor"):
                    check_left(tool, made)
                times.setdefault((shape, tool), []).append(t)
            log("round %d of %d" % (r + 1, args.rounds))
        print("| shape | entries | tool | median ms | ratio to the floor |")
        print("|---|---:|---|---:|---:|")
        for shape in shapes:
            for tool, against in (("morvastel", "floor"), ("floor", "floor"),
                                  ("preview", "floor --list"), ("floor --list", "floor --list")):
                t = times[(shape, tool)]
                ratio = median_ratio(t, times[(shape, against)])
                print("| %s | %d | %s | %.0f | %.2fx |" % (shape, entries[shape], tool,
                                                           statistics.median(t) * 1000, ratio))
        if args.results:
            write_results(args, times, entries)
        if "deep" not in shapes:
            return
        beyond = times[("deep-beyond", "morvastel")]
        print("| deep, %d levels (beyond MAX_PATH) | %d | morvastel | %.0f | %.2fx of %d levels |"
              % (DEPTH_BEYOND, entries["deep-beyond"], statistics.median(beyond) * 1000,
                 statistics.median(beyond) / statistics.median(times[("deep", "morvastel")]),
                 DEPTH_WITHIN))
        # Why the chain beyond MAX_PATH costs more per entry: wine's own cost of an open at
        # that depth, whatever the call.
        for depth in (DEPTH_WITHIN, DEPTH_BEYOND):
            chain = os.path.join(work, "depth-%d" % depth)
            os.makedirs(chain)
            out = subprocess.run(["wine", depth_cost, "Z:" + chain.replace("/", "\\"),
                                  str(depth)], env=server.env, check=True, capture_output=True,
                                 text=True).stdout
            print("wine at " + out.strip())
            shutil.rmtree(chain, ignore_errors=True)
        # What the deletion's check of each file costs, against the forms it could take.
        cost_dir = os.path.join(work, "delete-cost")
        os.makedirs(cost_dir)
        out = subprocess.run(["wine", delete_cost, "Z:" + cost_dir.replace("/", "\\"),
                              "200" if args.smoke else "2000", "1" if args.smoke else "5",
                              "0" if args.smoke else "2000"],
                             env=server.env, check=True, capture_output=True, text=True).stdout
        print("wine's deletion of a file, by form:")
        print(out.rstrip())
        shutil.rmtree(cost_dir, ignore_errors=True)
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        log("bench: " + str(e))
        sys.exit(1)
    except subprocess.CalledProcessError as e:
        log("bench: %s" % e)
        sys.exit(1)
