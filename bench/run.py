#!/usr/bin/env python3
"""Times morvastel against the system-call floor and find -delete on trees of empty files.

For every shape (project, flat, deep), mode (delete-listed, keep-listed) and file system, each
round recreates the tree before every timed run (untimed) and runs morvastel, the floor and
find -delete side by side, in a shuffled order; the cells of a round are shuffled too. After
every run it counts what is left and stops with an error when a tool left the wrong files.
At the end it prints one table: median wall time, min..max, the median over the rounds of the
ratio to the floor of the same round, peak memory, and the system calls per listed entry from
one untimed `strace -c -f` run.

    python3 bench/run.py            # the full benchmark (takes a while)
    python3 bench/run.py --smoke    # tiny trees, one round, no strace: for CI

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

OUTPUTS = [".obj", ".pdb", ".ilk", ".pch", ".idb", ".sbr"]
SOURCES = [".cpp", ".h", ".rc", "Makefile"]
SHAPES = ["project", "flat", "deep"]
MODES = ["delete-listed", "keep-listed"]
TOOLS = ["morvastel", "floor", "find"]

# Targets: the median ratio to the floor, per shape.
RATIO_TARGET = {"project": 1.10, "flat": 1.10, "deep": 1.35}
FEW_MIB = 4  # the allowance on top of twice the path bytes
TIME = "/usr/bin/time"  # GNU time, for the peak memory


class BenchError(Exception):
    pass


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# Programs


def find_morvastel(explicit):
    if explicit:
        candidates = [explicit]
    else:
        candidates = [os.path.join(REPO, "build", "release", "morvastel"),
                      os.path.join(REPO, "build", "release", "src", "morvastel")]
    # Someone may be rebuilding it right now: wait a little before giving up.
    for _ in range(60):
        for c in candidates:
            if os.path.isfile(c) and os.access(c, os.X_OK):
                return c
        time.sleep(1)
    raise BenchError("no morvastel program at %s: run `cmake --workflow --preset release`"
                     % " or ".join(candidates))


def compile_program(source, target):
    cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if not cxx:
        raise BenchError("no C++ compiler to build %s" % source)
    subprocess.run([cxx, "-std=c++20", "-O2", "-o", target, source], check=True)


def install_morvastel(exe, where, mode):
    """A copy of the program with its own morvastel.txt beside it, for one mode."""
    os.makedirs(where)
    copy = os.path.join(where, "morvastel")
    shutil.copy2(exe, copy)
    with open(os.path.join(where, "morvastel.txt"), "w") as f:
        if mode == "delete-listed":
            f.write("// the build outputs\n" + "\n".join(OUTPUTS) + "\n")
        else:
            f.write("!\n// the sources; everything else goes\n" + "\n".join(SOURCES) + "\n")
    return copy


def find_argv(tree, mode):
    def any_name(suffixes):
        expr = ["("]
        for i, s in enumerate(suffixes):
            if i:
                expr.append("-o")
            expr += ["-name", "*" + s]
        return expr + [")"]

    find = shutil.which("find")
    if mode == "delete-listed":
        return [find, tree] + any_name(OUTPUTS) + ["-delete"]
    return [find, tree, "-type", "f", "!"] + any_name(SOURCES) + ["-delete"]


def floor_argv(floor, tree, mode):
    if mode == "delete-listed":
        return [floor, "--delete", tree] + OUTPUTS
    return [floor, "--keep", tree] + SOURCES


# ---------------------------------------------------------------------------------------------
# Running one tool


def spawn(argv, stdout_fd, stderr_fd):
    actions = [(os.POSIX_SPAWN_DUP2, stdout_fd, 1), (os.POSIX_SPAWN_DUP2, stderr_fd, 2)]
    return os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)


def parse_phase_ms(line):
    """'\\rmorvastel : 2 sec 16 ms' -> 2016."""
    text = line.split(b"\r")[-1].decode("latin-1")
    words = text.split(":")[-1].split()
    ms = 0
    for value, unit in zip(words[::2], words[1::2]):
        ms += int(value) * (1000 if unit == "sec" else 1)
    return ms


def read_three_lines(fd):
    """Reads the program's output until its third line; the bytes read so far."""
    data = b""
    while data.count(b"\n") < 3:
        chunk = os.read(fd, 65536)
        if not chunk:
            raise BenchError("morvastel ended its output before the third line: %r" % data)
        data += chunk
    return data


def check_morvastel_output(data):
    lines = data.split(b"\n")
    if b"unable to find" in data or not lines[2].startswith(b"morvastel...\rmorvastel : "):
        raise BenchError("unexpected output from morvastel: %r" % data)
    return [parse_phase_ms(l) for l in lines[:3]]


def end_morvastel(pid, read_fd):
    """Kills the program, which never exits by itself, once sure that it was still there."""
    try:
        ended, status, _ = os.wait4(pid, os.WNOHANG)
    except ChildProcessError:
        raise BenchError("morvastel disappeared")
    if ended != 0:
        raise BenchError("morvastel exited by itself (status %d)" % status)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    rest = b""
    while True:
        chunk = os.read(read_fd, 65536)
        if not chunk:
            break
        rest += chunk
    if rest:
        raise BenchError("morvastel wrote after its third line: %r" % rest)


class run_result:
    def __init__(self, seconds, phases=None, hwm_kib=None):
        self.seconds = seconds
        self.phases = phases  # morvastel's own times of its three phases, in ms
        self.hwm_kib = hwm_kib  # morvastel's VmHWM just before it was ended


def peak_of(pid):
    """VmHWM of a live process, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def timed_run(tool, argv, err_path):
    with open(err_path, "wb") as err, open(os.devnull, "wb") as null:
        if tool == "morvastel":
            r, w = os.pipe()
            t0 = time.perf_counter()
            pid = spawn(argv, w, err.fileno())
            os.close(w)
            try:
                data = read_three_lines(r)
                t1 = time.perf_counter()
                phases = check_morvastel_output(data)
                hwm = peak_of(pid)
                end_morvastel(pid, r)
            except BaseException:
                try:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass
                raise
            finally:
                os.close(r)
            return run_result(t1 - t0, phases, hwm)
        t0 = time.perf_counter()
        pid = spawn(argv, null.fileno(), err.fileno())
        _, status = os.waitpid(pid, 0)
        t1 = time.perf_counter()
    if status != 0:
        with open(err_path, "rb") as f:
            raise BenchError("%s failed (status %d): %s" % (tool, status, f.read()[:2000]))
    return run_result(t1 - t0)


def traced_children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def wrapped_run(tool, wrapper, argv, err_path):
    """Runs `wrapper + argv` untimed; for morvastel, ends the wrapped program after its third
    line so that the wrapper writes its summary."""
    with open(err_path, "wb") as err, open(os.devnull, "wb") as null:
        if tool == "morvastel":
            r, w = os.pipe()
            pid = spawn(wrapper + argv, w, err.fileno())
            os.close(w)
            try:
                check_morvastel_output(read_three_lines(r))
                children = []
                for _ in range(100):
                    children = traced_children(pid)
                    if children:
                        break
                    time.sleep(0.01)
                if not children:
                    raise BenchError("cannot find the program that %s runs" % wrapper[0])
                for c in children:
                    os.kill(c, signal.SIGKILL)
                os.waitpid(pid, 0)
            finally:
                os.close(r)
        else:
            pid = spawn(wrapper + argv, null.fileno(), err.fileno())
            _, status = os.waitpid(pid, 0)
            if status != 0:
                raise BenchError("%s under %s failed (status %d)" % (tool, wrapper[0], status))


def strace_run(tool, argv, out_path, err_path):
    """One untimed run under strace -c -f; {syscall: calls} with 'total'."""
    wrapper = [shutil.which("strace"), "-f", "-c", "-U", "calls,errors,name", "-S", "calls",
               "-o", out_path]
    wrapped_run(tool, wrapper, argv, err_path)
    calls = {}
    with open(out_path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0].isdigit():
                calls[words[-1]] = int(words[0])
    if "total" not in calls:
        raise BenchError("no strace summary in %s" % out_path)
    return calls


def memory_run(tool, argv, out_path, err_path):
    """Peak resident memory in KiB, from GNU time in a run of its own: the rusage of a child
    spawned straight from this script would count the script's own memory, which the child
    shares until it runs its program."""
    wrapped_run(tool, [TIME, "-f", "%M", "-o", out_path], argv, err_path)
    with open(out_path) as f:
        return int(f.read().split()[-1])


# ---------------------------------------------------------------------------------------------
# Trees


def parse_counts(text):
    return {k: int(v) for k, v in (w.split("=") for w in text.split())}


class tree_maker:
    def __init__(self, make_tree, scale, seed, depth, sync):
        self.make_tree = make_tree
        self.scale = scale
        self.seed = seed
        self.depth = depth
        self.sync = sync

    def remove(self, tree):
        subprocess.run([self.make_tree, "remove", tree], check=True)

    def create(self, shape, tree):
        self.remove(tree)
        argv = [self.make_tree, "create", shape, tree, "--scale", str(self.scale),
                "--seed", str(self.seed)]
        if shape == "deep" and self.depth is not None:
            argv += ["--depth", str(self.depth)]
        made = parse_counts(subprocess.run(argv, check=True, capture_output=True,
                                           text=True).stdout)
        if self.sync:
            os.sync()  # so that the write-back of the creation does not run during the timing
        return made

    def count(self, tree):
        return parse_counts(subprocess.run([self.make_tree, "count", tree], check=True,
                                           capture_output=True, text=True).stdout)


def check_result(tool, mode, made, left):
    """Every output gone, every source and directory still there."""
    expected = {
        "outputs": 0,
        "sources": made["sources"],
        "dirs": made["dirs"],
        "others": made["others"] if mode == "delete-listed" else 0,
    }
    wrong = ["%s %d (expected %d)" % (k, left[k], v) for k, v in expected.items() if left[k] != v]
    if wrong:
        raise BenchError("%s left the wrong files: %s" % (tool, ", ".join(wrong)))


# ---------------------------------------------------------------------------------------------
# Report


def fmt_ms(seconds):
    return "%.0f" % (seconds * 1000) if seconds >= 0.1 else "%.1f" % (seconds * 1000)


def mib(kib):
    return kib / 1024.0


def fs_description(path):
    try:
        kind = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True,
                              text=True).stdout.strip()
    except OSError:
        kind = "?"
    dev = os.stat(path).st_dev
    return "%s, device %d:%d" % (kind, os.major(dev), os.minor(dev))


def mount_type(path):
    """The type of the file system that holds `path` (ext4, tmpfs, ...), as it is mounted."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    try:
        with open("/proc/self/mounts") as f:
            for line in f:
                fields = line.split()
                point = fields[1].replace("\\040", " ")
                inside = path == point or path.startswith(point.rstrip("/") + "/")
                if inside and len(point) >= len(best):
                    best, kind = point, fields[2]
    except OSError:
        pass
    return kind


class measurements:
    """Everything one benchmark run collected."""

    def __init__(self, cells, tools):
        self.cells = cells
        self.tools = tools
        self.runs = {c: {t: [] for t in tools} for c in cells}  # timed runs, round by round
        self.made = {}  # cell -> the counts of the tree as made
        self.traces = {}  # (cell, tool) -> {syscall: calls}
        self.memory = {}  # (cell, tool) -> peak KiB

    def entries(self, cell):
        return self.made[cell]["files"] + self.made[cell]["dirs"]

    def median_time(self, cell, tool):
        return statistics.median(r.seconds for r in self.runs[cell][tool])

    def ratios(self, cell, tool):
        """Per round, the tool's time over the floor's time in the same round."""
        return [r.seconds / f.seconds
                for r, f in zip(self.runs[cell][tool], self.runs[cell]["floor"])]

    def peak_kib(self, cell, tool):
        """The run under GNU time, and for morvastel also its own high-water mark in every
        timed run; None when neither was measured."""
        values = [self.memory[(cell, tool)]] if (cell, tool) in self.memory else []
        values += [r.hwm_kib for r in self.runs[cell][tool] if r.hwm_kib]
        return max(values) if values else None

    def memory_limit(self, cell):
        return 2 * self.made[cell]["path_bytes"] + FEW_MIB * 2**20


def report(m, args, fs_labels, out):
    def p(line=""):
        print(line, file=out)

    p("Machine: %d cores (nproc), Linux %s" % (os.cpu_count(), os.uname().release))
    for label, root in fs_labels:
        p("File system %s: %s (%s)" % (label, root, fs_description(root)))
    p("Rounds: %d, scale %g, tree seed %d. Wall time from spawn to exit (morvastel: to the "
      "arrival of its third line)." % (args.rounds, args.scale, args.seed))
    p()
    p("| shape | mode | fs | tool | median ms | min..max ms | ratio to floor | peak MiB "
      "| syscalls/entry |")
    p("|---|---|---|---|---:|---:|---:|---:|---:|")
    for cell in m.cells:
        shape, mode, fs = cell
        for tool in m.tools:
            times = [r.seconds for r in m.runs[cell][tool]]
            if not times:
                continue
            peak = m.peak_kib(cell, tool)
            trace = m.traces.get((cell, tool))
            p("| %s | %s | %s | %s | %s | %s..%s | %.2fx | %s | %s |" % (
                shape, mode, fs, tool, fmt_ms(statistics.median(times)), fmt_ms(min(times)),
                fmt_ms(max(times)), statistics.median(m.ratios(cell, tool)),
                "%.1f" % mib(peak) if peak else "-",
                "%.2f" % (trace["total"] / m.entries(cell)) if trace else "-"))
    p()
    p("Listed paths (every file and directory below the root, spelled as morvastel lists them):")
    p()
    p("| shape | fs | files | dirs | path bytes | limit: 2x + %d MiB | morvastel peak |"
      % FEW_MIB)
    p("|---|---|---:|---:|---:|---:|---:|")
    seen = set()
    for cell in m.cells:
        shape, _, fs = cell
        if (shape, fs) in seen:
            continue
        seen.add((shape, fs))
        same = [c for c in m.cells if (c[0], c[2]) == (shape, fs)]
        peaks = [m.peak_kib(c, "morvastel") for c in same if "morvastel" in m.tools]
        peaks = [x for x in peaks if x]
        made = m.made[cell]
        p("| %s | %s | %d | %d | %.2f MiB | %.2f MiB | %s |" % (
            shape, fs, made["files"], made["dirs"], made["path_bytes"] / 2**20,
            m.memory_limit(cell) / 2**20, "%.1f MiB" % mib(max(peaks)) if peaks else "-"))
    if "morvastel" in m.tools:
        p()
        p("morvastel's own phase times, median ms (listing / configuration / deletion):")
        p()
        for cell in m.cells:
            runs = m.runs[cell]["morvastel"]
            med = [statistics.median(r.phases[i] for r in runs) for i in range(3)]
            p("    %-8s %-13s %-10s %6.0f / %2.0f / %6.0f" % (cell + tuple(med)))
    if m.traces:
        p()
        p("strace -c -f: calls per listed entry, and the most frequent calls:")
        p()
        for cell in m.cells:
            for tool in m.tools:
                trace = m.traces.get((cell, tool))
                if trace:
                    top = sorted(((n, c) for n, c in trace.items() if n != "total"),
                                 key=lambda nc: -nc[1])[:6]
                    p("    %-8s %-13s %-10s %-9s %5.2f  %s" % (
                        cell + (tool, trace["total"] / m.entries(cell),
                                " ".join("%s=%d" % nc for nc in top))))
    if {"morvastel", "floor"} <= set(m.tools):
        p()
        p("Targets (morvastel):")
        p()
        if args.smoke:
            p("    (smoke size: the runs only prove that every tool deletes the right files; "
              "these figures say nothing about the targets)")
        for line in targets(m):
            p("    " + line)


def figures(m, args, fs_labels):
    """The figures as the chart (bench/chart.py) reads them: one record per cell and tool."""
    records = []
    for cell in m.cells:
        shape, mode, fs = cell
        for tool in m.tools:
            times = [r.seconds for r in m.runs[cell][tool]]
            if not times:
                continue
            peak = m.peak_kib(cell, tool)
            records.append({
                "shape": shape, "mode": mode, "fs": fs, "tool": tool,
                "median_ms": round(statistics.median(times) * 1000, 3),
                "min_ms": round(min(times) * 1000, 3), "max_ms": round(max(times) * 1000, 3),
                "ratio": round(statistics.median(m.ratios(cell, tool)), 4),
                "peak_mib": round(mib(peak), 2) if peak else None,
                "entries": m.entries(cell)})
    return {
        "platform": "linux",
        "setting": "%d cores, Linux %s, %s; %d rounds, scale %g, deep chain %s levels" % (
            os.cpu_count(), os.uname().release,
            ", ".join("%s (%s)" % (label, mount_type(root)) for label, root in fs_labels),
            args.rounds, args.scale, args.depth or int(3000 * args.scale)),
        "date": time.strftime("%Y-%m-%d"),
        "floor": "floor",
        "records": records,
    }


def targets(m):
    lines = []
    for cell in m.cells:
        shape = cell[0]
        ratio = statistics.median(m.ratios(cell, "morvastel"))
        goal = RATIO_TARGET[shape]
        text = "%-8s %-13s %-10s ratio %.2fx (<= %.2fx): %s" % (
            cell + (ratio, goal, "met" if ratio <= goal else "NOT MET"))
        if shape != "deep" and m.runs[cell].get("find"):
            mine, theirs = m.median_time(cell, "morvastel"), m.median_time(cell, "find")
            text += "; vs find %s/%s ms: %s" % (fmt_ms(mine), fmt_ms(theirs),
                                                "met" if mine < theirs else "NOT MET")
        peak = m.peak_kib(cell, "morvastel")
        if peak:
            limit = m.memory_limit(cell)
            text += "; memory %.1f MiB (<= %.1f): %s" % (
                mib(peak), limit / 2**20, "met" if peak * 1024 <= limit else "NOT MET")
        lines.append(text)
    return lines


# ---------------------------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--smoke", action="store_true",
                    help="tiny trees, one round, no strace, no memory run, no sync (for CI)")
    ap.add_argument("--rounds", type=int, default=11)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--depth", type=int, help="levels of the deep shape (default 3000 x scale)")
    ap.add_argument("--seed", type=int, default=1, help="the trees' seed")
    ap.add_argument("--order-seed", type=int, help="the shuffle's seed (default: random)")
    ap.add_argument("--shapes", nargs="+", default=SHAPES, choices=SHAPES)
    ap.add_argument("--modes", nargs="+", default=MODES, choices=MODES)
    ap.add_argument("--tools", nargs="+", default=TOOLS, choices=TOOLS)
    ap.add_argument("--fs", nargs="+", metavar="DIR",
                    default=["/tmp", os.path.join(BENCH, "out")],
                    help="where to make the trees, one directory per file system")
    ap.add_argument("--morvastel", help="the program (default build/release/morvastel)")
    ap.add_argument("--no-strace", action="store_true")
    ap.add_argument("--no-memory", action="store_true", help="skip the runs under GNU time")
    ap.add_argument("--no-sync", action="store_true",
                    help="do not sync after making each tree")
    ap.add_argument("--save", metavar="FILE", help="also write the report to FILE")
    ap.add_argument("--results", metavar="FILE",
                    help="also write the figures as JSON, as bench/chart.py reads them "
                         "(bench/results/linux.json is the one the README shows)")
    args = ap.parse_args()
    if args.smoke:
        args.rounds = 1
        args.scale = 0.01
        args.depth = args.depth or 1100  # still past PATH_MAX at the bottom of the chain
        args.no_strace = True
        args.no_memory = True
        args.no_sync = True
    if "floor" not in args.tools:
        args.tools.append("floor")  # the yardstick of every ratio
    if not args.no_strace and not shutil.which("strace"):
        raise BenchError("strace is not installed (or pass --no-strace)")
    if not args.no_memory and not os.access(TIME, os.X_OK):
        raise BenchError("%s is not installed (or pass --no-memory)" % TIME)
    order_seed = args.order_seed if args.order_seed is not None else random.randrange(2**31)
    shuffle = random.Random(order_seed)

    bin_dir = tempfile.mkdtemp(prefix="morvastel-bench-bin-")
    make_tree = os.path.join(bin_dir, "make_tree")
    bases = []
    try:
        floor = os.path.join(bin_dir, "floor")
        compile_program(os.path.join(BENCH, "make_tree.cpp"), make_tree)
        compile_program(os.path.join(BENCH, "floor.cpp"), floor)
        exe = find_morvastel(args.morvastel)
        programs = {mode: install_morvastel(exe, os.path.join(bin_dir, mode), mode)
                    for mode in MODES}
        maker = tree_maker(make_tree, args.scale, args.seed, args.depth, not args.no_sync)

        fs_labels = []
        for root in args.fs:
            root = os.path.abspath(root)
            os.makedirs(root, exist_ok=True)
            bases.append(tempfile.mkdtemp(prefix="morvastel-bench-", dir=root))
            label = os.path.relpath(root, REPO) if root.startswith(REPO + os.sep) else root
            fs_labels.append((label, root))
        base_of = {label: b for (label, _), b in zip(fs_labels, bases)}
        cells = [(s, mode, label) for label, _ in fs_labels for s in args.shapes
                 for mode in args.modes]

        def tree_of(cell):
            return os.path.join(base_of[cell[2]], "tree-" + cell[0])

        def argv_of(tool, cell):
            tree = tree_of(cell)
            if tool == "morvastel":
                return [programs[cell[1]], tree]
            if tool == "floor":
                return floor_argv(floor, tree, cell[1])
            return find_argv(tree, cell[1])

        def fresh_tree(cell):
            made = maker.create(cell[0], tree_of(cell))
            m.made[cell] = made
            return made

        m = measurements(cells, args.tools)
        err_path = os.path.join(bin_dir, "stderr.txt")
        out_path = os.path.join(bin_dir, "summary.txt")
        log("bench: %s; %d rounds of %d cells x %d tools; order seed %d" % (
            exe, args.rounds, len(cells), len(args.tools), order_seed))
        for rnd in range(args.rounds):
            started = time.time()
            for cell in shuffle.sample(cells, len(cells)):
                for tool in shuffle.sample(args.tools, len(args.tools)):
                    made = fresh_tree(cell)
                    m.runs[cell][tool].append(timed_run(tool, argv_of(tool, cell), err_path))
                    check_result(tool, cell[1], made, maker.count(tree_of(cell)))
            log("bench: round %d/%d done in %.0f s" % (rnd + 1, args.rounds,
                                                      time.time() - started))
        for cell in cells:
            for tool in args.tools:
                # The untimed runs under a wrapper, each on a fresh tree and checked like any.
                for skipped, wrapper, run, results in (
                        (args.no_memory, "time", memory_run, m.memory),
                        (args.no_strace, "strace", strace_run, m.traces)):
                    if skipped:
                        continue
                    made = fresh_tree(cell)
                    results[(cell, tool)] = run(tool, argv_of(tool, cell), out_path, err_path)
                    check_result("%s (under %s)" % (tool, wrapper), cell[1], made,
                                 maker.count(tree_of(cell)))
        report(m, args, fs_labels, sys.stdout)
        if args.save:
            with open(args.save, "w") as f:
                report(m, args, fs_labels, f)
        if args.results:
            with open(args.results, "w") as f:
                json.dump(figures(m, args, fs_labels), f, indent=0)
                f.write("\n")
    finally:
        for base in bases:
            for name in os.listdir(base):
                subprocess.run([make_tree, "remove", os.path.join(base, name)])
            os.rmdir(base)
        shutil.rmtree(bin_dir, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        log("bench: " + str(e))
        sys.exit(1)
    except subprocess.CalledProcessError as e:
        log("bench: %s" % e)
        sys.exit(1)
