#!/usr/bin/env python3
"""Times morvastel-preview against `find ... -print` and fd on one tree, with a hot cache.

The preview selects with the benchmark's six build-output suffixes, find and fd list the same
names; every output goes to /dev/null. The tree (the `project` shape by default) is made once
and never changed. Before the timing, the three tools' outputs are compared once: the same set
of paths, or the run stops. Then each round runs the three in a shuffled order, and the report
gives the median wall times and the medians over the rounds of the preview's time divided by
find's and by fd's in the same round.

    python3 bench/preview.py              # 21 rounds on the project shape in /tmp
    python3 bench/preview.py --smoke      # a tiny tree, 3 rounds: for CI

See bench/README.md.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  the tree maker and the suffixes, shared with the main benchmark

TARGET = 0.6  # the preview's time as a share of find's and of fd's, at most


def find_preview(explicit):
    path = explicit or os.path.join(run.REPO, "build", "release", "morvastel-preview")
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise run.BenchError("no preview at %s: run `cmake --workflow --preset release`" % path)
    return path


def find_fd():
    return shutil.which("fdfind") or shutil.which("fd")


def argvs(preview, tree, fd):
    names = ["("]
    for i, s in enumerate(run.OUTPUTS):
        names += (["-o"] if i else []) + ["-name", "*" + s]
    tools = {
        "preview": [preview, tree],
        "find": [shutil.which("find"), tree] + names + [")", "-print"],
    }
    if fd:
        # Every thread fd wants; hidden and ignored files too, as the others list them.
        extensions = [a for s in run.OUTPUTS for a in ("--extension", s.lstrip("."))]
        tools["fd"] = [fd, "--unrestricted"] + extensions + ["--search-path", tree]
    return tools


def output_of(argv):
    done = subprocess.run(argv, check=True, capture_output=True)
    return set(done.stdout.decode("latin-1").splitlines())


def timed(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=null, stderr=null)
        return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--smoke", action="store_true", help="a tiny tree and 3 rounds (for CI)")
    ap.add_argument("--rounds", type=int, default=21)
    ap.add_argument("--shape", default="project", choices=run.SHAPES)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--fs", default="/tmp", metavar="DIR", help="where to make the tree")
    ap.add_argument("--preview", help="the program (default build/release/morvastel-preview)")
    args = ap.parse_args()
    if args.smoke:
        args.rounds, args.scale = 3, 0.01

    preview = find_preview(args.preview)
    fd = find_fd()
    if not fd:
        run.log("bench: no fd installed (Debian: fd-find); timing the preview against find only")
    work = tempfile.mkdtemp(prefix="morvastel-bench-preview-", dir=args.fs)
    try:
        make_tree = os.path.join(work, "make_tree")
        run.compile_program(os.path.join(run.BENCH, "make_tree.cpp"), make_tree)
        copy = os.path.join(work, "morvastel-preview")
        shutil.copy2(preview, copy)
        with open(os.path.join(work, "morvastel.txt"), "w") as f:
            f.write("\n".join(run.OUTPUTS) + "\n")
        tree = os.path.join(work, "tree")
        made = run.tree_maker(make_tree, args.scale, 1, None, True).create(args.shape, tree)
        tools = argvs(copy, tree, fd)

        outputs = {name: output_of(argv) for name, argv in tools.items()}
        for name, paths in outputs.items():
            if paths != outputs["preview"]:
                raise run.BenchError("%s lists %d paths, the preview %d: not the same"
                                     % (name, len(paths), len(outputs["preview"])))

        times = {name: [] for name in tools}
        order = list(tools)
        shuffle = random.Random()
        for _ in range(args.rounds):
            shuffle.shuffle(order)
            for name in order:
                times[name].append(timed(tools[name]))
        cpus = os.cpu_count()
        print("Preview benchmark: %s shape, %d entries (%d selected), %s, %d rounds, %d cores"
              % (args.shape, made["files"] + made["dirs"], len(outputs["preview"]), args.fs,
                 args.rounds, cpus))
        print()
        print("| tool | median ms | min..max ms |")
        print("|---|---:|---:|")
        for name in tools:
            t = times[name]
            print("| %s | %.0f | %.0f..%.0f |" % (name, 1000 * statistics.median(t),
                                                 1000 * min(t), 1000 * max(t)))
        print()
        failed = False
        for other in [n for n in tools if n != "preview"]:
            ratio = statistics.median(p / o for p, o in zip(times["preview"], times[other]))
            met = ratio <= TARGET
            failed |= not met
            print("preview / %s: median ratio %.2fx (<= %.2fx): %s"
                  % (other, ratio, TARGET, "met" if met else "NOT MET"))
        return 1 if failed and not args.smoke else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except run.BenchError as e:
        run.log("bench: %s" % e)
        sys.exit(1)
