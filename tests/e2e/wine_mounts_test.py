#!/usr/bin/env python3
"""The Windows programs under wine, inside the trees they clean, on host file systems whose
numbers lie.

    python3 tests/e2e/wine_mounts_test.py [BUILD]      (BUILD: build/win32 when not given)

Under wine a listing's file ids are the host's inode numbers, from a status query of each name
it lists (zero for an entry on another device than its directory's). FUSE numbers a FAT or
exFAT file by the spelling it was reached by, a bindfs mirror shows the real numbers on a
device of its own, and an overlay's layers may lie on different devices. Each case puts
morvastel.exe, morvastel-preview.exe and a keep list that keeps nothing (`!`) where the cleaned
tree reaches them, beside a junk.obj that must go, so that whatever the guard misses is
deleted:

- a FAT tree through fusefat, the programs started by another spelling of their paths;
- the same on exFAT through exfat-fuse, on a loop device;
- a bindfs mirror of a folder that holds the programs' folder: the tree holds a mirror of the
  programs' folder, whose real one, outside the tree, they run from;
- an overlay whose lower layer holds the programs' folder, after the configuration was copied
  up by an append through the overlay, with the lower layer on a device of its own and on the
  temporary folder's;
- the temporary folder's own file system;
and in the last four, hard links of the cleaner and the companion under other names, which
only their numbers tell (the last one also links the configuration).

The preview runs first and must list junk.obj alone and count every guarded file in the tree
as the program's own; then the cleaner runs to its third line and is ended, and everything but
junk.obj must still be there. A case whose mount fails here (no root, no FUSE, no loop device,
no overlay) is skipped with the reason; the script fails if any case fails or if none could
run. The closing line counts them.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "cmake", "wine-run.sh")
CLEANER = "morvastel.exe"
PREVIEW = "morvastel-preview.exe"
CONFIG = "morvastel.txt"
# Names under which a hard link is known by its number alone.
ALIASES = {CLEANER: "alias.obj", PREVIEW: "viewer.obj"}
# Long enough for a first start under wine, which boots the prefix's services.
RUN_TIMEOUT = 120
THIRD_LINE = re.compile(rb"\rmorvastel : (\d+ sec )?\d+ ms\r?\n")


class skip(Exception):
    """The case cannot run on this machine: something it needs failed."""


class failure(Exception):
    pass


def windows_path(path):
    """The host path as wine's drive Z:, the host's root, reaches it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def host(argv, what):
    """Runs a host command that a case needs; a failure skips the case, with its reason."""
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if done.returncode != 0:
        said = (done.stderr or done.stdout).strip().splitlines()
        raise skip("%s failed (%s)" % (what, said[0] if said else "status %d" % done.returncode))
    return done.stdout


def quiet(argv):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def unmount(target):
    # The ended program's handles may close a moment after its end.
    for _ in range(20):
        if quiet(["fusermount3", "-u", target]) or quiet(["umount", target]):
            return
        time.sleep(0.25)
    quiet(["umount", "-l", target])


class layout:
    """Where a case put things: the tree to clean, the Windows paths that start the programs,
    the files that must stay, and the one that must go."""

    def __init__(self, tree, folder, respelled=False):
        self.tree = tree
        self.cleaner = started_by(tree, os.path.join(folder, CLEANER), respelled)
        self.preview = started_by(tree, os.path.join(folder, PREVIEW), respelled)
        self.kept = [os.path.join(folder, f) for f in (CLEANER, PREVIEW, CONFIG)]
        self.junk = os.path.join(tree, "junk.obj")


def started_by(tree, path, respelled):
    """The program's Windows path, in capitals below the tree where `respelled`: wine finds
    the file by either spelling, and FUSE gives each spelling a number of its own."""
    if not respelled:
        return windows_path(path)
    return windows_path(os.path.join(tree, os.path.relpath(path, tree).upper()))


def install(build, folder):
    """The two programs and their keep list in `folder`, by bytes: FAT keeps no modes."""
    os.makedirs(folder, exist_ok=True)
    for program in (CLEANER, PREVIEW):
        shutil.copyfile(os.path.join(build, program), os.path.join(folder, program))
    with open(os.path.join(folder, CONFIG), "w") as f:
        f.write("!\n")


def hard_links(folder, where):
    """Links in `where` of the programs in `folder`. While the cleaner runs, wine refuses to
    delete a link of its image, which it holds open, where the host shows the same device and
    inode; nothing holds the companion."""
    for target, alias in ALIASES.items():
        os.link(os.path.join(folder, target), os.path.join(where, alias))
    return [os.path.join(where, alias) for alias in ALIASES.values()]


def write_junk(path):
    with open(path, "w") as f:
        f.write("x")


def spelled_on_image(make, mount):
    """A file system made in an image by `make` and mounted by `mount(image_or_loop, target)`,
    the programs in tree/bin, started as TREE\\BIN\\MORVASTEL.EXE: the number the program's
    own path gives is not the one the listing gives for bin\\morvastel.exe."""

    def setup(build, scratch, undo):
        image = os.path.join(scratch, "image")
        host(["truncate", "-s", "64M", image], "truncate")
        host(make + [image], make[0])
        tree = os.path.join(scratch, "mnt")
        os.makedirs(tree)
        mount(image, tree, undo)
        undo.append(lambda: unmount(tree))
        folder = os.path.join(tree, "bin")
        install(build, folder)
        write_junk(os.path.join(tree, "junk.obj"))
        return layout(tree, folder, respelled=True)

    return setup


def fusefat(image, tree, undo):
    host(["fusefat", "-o", "rw+", image, tree], "fusefat")


def exfat_fuse(image, tree, undo):
    loop = host(["losetup", "-f", "--show", image], "losetup").strip()
    undo.append(lambda: quiet(["losetup", "-d", loop]))
    host(["mount.exfat-fuse", loop, tree], "mount.exfat-fuse " + loop)


def in_bindfs_mirror(build, scratch, undo):
    # Wine lists a directory on another device than its parent's as a reparse point, which
    # the walk never enters: a mirror mounted inside the tree would never be listed. So the
    # tree is the mirror of a folder that holds the programs' folder, and the programs run
    # from the real one, outside the tree.
    real = os.path.join(scratch, "real")
    home = os.path.join(real, "home")
    install(build, home)
    links = hard_links(home, home)
    write_junk(os.path.join(real, "junk.obj"))
    tree = os.path.join(scratch, "tree")
    os.makedirs(tree)
    host(["bindfs", real, tree], "bindfs")
    undo.append(lambda: unmount(tree))
    out = layout(tree, home)
    out.kept += links
    out.kept += [os.path.join(tree, "home", f)
                 for f in [CLEANER, PREVIEW, CONFIG] + list(ALIASES.values())]
    return out


def on_overlay(lower_of_its_own):
    """An overlay whose lower layer holds the programs' folder, the configuration copied up.
    With the lower layer on a device of its own (as in a container), wine lists every file
    with no number, so each is asked about; on the upper layer's device the numbers are the
    files' own, and a copy-up keeps the configuration's."""

    def setup(build, scratch, undo):
        dirs = {d: os.path.join(scratch, d) for d in ("lower", "upper", "work", "tree")}
        for d in dirs.values():
            os.makedirs(d)
        if lower_of_its_own:
            host(["mount", "-t", "tmpfs", "tmpfs", dirs["lower"]], "mount tmpfs")
            undo.append(lambda: unmount(dirs["lower"]))
        install(build, os.path.join(dirs["lower"], "bin"))
        hard_links(os.path.join(dirs["lower"], "bin"), dirs["lower"])
        write_junk(os.path.join(dirs["lower"], "junk.obj"))
        host(["mount", "-t", "overlay", "overlay", "-o",
              "lowerdir=%s,upperdir=%s,workdir=%s" % (dirs["lower"], dirs["upper"], dirs["work"]),
              dirs["tree"]], "mount overlay")
        undo.append(lambda: unmount(dirs["tree"]))
        tree = dirs["tree"]
        folder = os.path.join(tree, "bin")
        with open(os.path.join(folder, CONFIG), "a") as f:
            f.write("// appended through the overlay\n")
        if not os.path.exists(os.path.join(dirs["upper"], "bin", CONFIG)):
            raise failure("the append did not copy the configuration up")
        out = layout(tree, folder)
        out.kept += [os.path.join(tree, alias) for alias in ALIASES.values()]
        return out

    return setup


def with_hard_links(build, scratch, undo):
    tree = os.path.join(scratch, "tree")
    folder = os.path.join(tree, "bin")
    install(build, folder)
    write_junk(os.path.join(tree, "junk.obj"))
    out = layout(tree, folder)
    out.kept += hard_links(folder, tree)
    os.makedirs(os.path.join(tree, "sub"))
    os.link(os.path.join(folder, CONFIG), os.path.join(tree, "sub", "other.txt"))
    out.kept.append(os.path.join(tree, "sub", "other.txt"))
    return out


CASES = [
    ("FAT through fusefat, started by another spelling",
     spelled_on_image(["mkfs.fat"], fusefat)),
    ("exFAT through exfat-fuse on a loop device, started by another spelling",
     spelled_on_image(["mkfs.exfat"], exfat_fuse)),
    ("a bindfs mirror of the programs' folder in the tree", in_bindfs_mirror),
    ("an overlay after a copy-up, its lower layer on a device of its own", on_overlay(True)),
    ("an overlay after a copy-up, its layers on one device", on_overlay(False)),
    ("hard links under other names on the temporary folder's file system", with_hard_links),
]


class wine:
    """One prefix of the script's own, with one lasting wineserver (cmake/wine-run.sh)."""

    def __init__(self, prefix):
        self.prefix = prefix
        subprocess.run([WINE_RUN, prefix, "--start"], stdin=subprocess.DEVNULL, check=True)

    def stop(self):
        subprocess.run([WINE_RUN, self.prefix, "--stop"], stdin=subprocess.DEVNULL)

    def argv(self, program, *args):
        return [WINE_RUN, self.prefix, program] + list(args)


def run_preview(server, where):
    done = subprocess.run(server.argv(where.preview, windows_path(where.tree)),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)
    listed = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
    said = done.stderr.decode("utf-8", "replace").strip()
    if done.returncode != 0:
        raise failure("the preview exited with status %d: %s" % (done.returncode, said))
    # Windows names ignore case: what the listing spells as bin may come back as such.
    if [p.lower() for p in listed] != [windows_path(where.junk).lower()]:
        below = windows_path(where.tree) + "\\"
        shown = [p[len(below):] if p.startswith(below) else p for p in listed]
        raise failure("the preview listed %s, not junk.obj alone" % ", ".join(shown))
    # Each guarded file in the tree was listed and kept as the program's own: not passed
    # over unseen, which would leave the case testing nothing.
    inside = [p for p in where.kept if p.startswith(where.tree + os.sep)]
    summary = ("morvastel-preview: 1 of %d listed files would be deleted, 1 B (keep list); "
               "%d own files" % (len(inside) + 1, len(inside)))
    # The keep list holds no suffix, which the preview warns of first.
    warning = ": a keep list without suffixes deletes every unprotected file"
    lines = said.replace("\r\n", "\n").split("\n")
    if len(lines) != 2 or not lines[0].endswith(warning) or lines[1] != summary:
        raise failure("the preview said %r, not the warning %r and %r" % (said, warning, summary))


def read_until_third_line(process):
    out = b""
    deadline = time.monotonic() + RUN_TIMEOUT
    fd = process.stdout.fileno()
    while not THIRD_LINE.search(out):
        left = deadline - time.monotonic()
        if left <= 0:
            raise failure("no third line within %d s: %r" % (RUN_TIMEOUT, out))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data = os.read(fd, 65536)
            if not data:
                raise failure("the output ended before the third line: %r" % out)
            out += data
    return out


def run_cleaner(server, where):
    process = subprocess.Popen(server.argv(where.cleaner, windows_path(where.tree)),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    try:
        out = read_until_third_line(process)
        if b"unable" in out:
            raise failure("the cleaner did not find its configuration: %r" % out)
        if process.poll() is not None:
            raise failure("the cleaner exited by itself with status %d" % process.returncode)
    finally:
        # It waits for ever after its third line. wine-run.sh and wine hand their process on
        # to the program's: the one started is the one to end.
        process.kill()
        process.wait()
        process.stdout.close()
    gone = [os.path.relpath(p, os.path.dirname(where.tree)) for p in where.kept
            if not os.path.lexists(p)]
    if gone:
        raise failure("the cleaner deleted %s" % ", ".join(gone))
    if os.path.lexists(where.junk):
        raise failure("junk.obj is still there")


def run_case(server, where):
    """What went wrong, in the preview and in the cleaner: the cleaner runs whatever the
    preview showed, so that a fault of either is seen."""
    problems = []
    for step in (run_preview, run_cleaner):
        try:
            step(server, where)
        except (failure, OSError, subprocess.TimeoutExpired) as e:
            problems.append(str(e))
    return problems


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(ROOT, "build", "win32"))
    for program in (CLEANER, PREVIEW):
        if not os.path.isfile(os.path.join(build, program)):
            print("no %s in %s: run cmake --workflow --preset win32-programs" % (program, build),
                  file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="morvastel-wine-mounts-")
    server = None
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    try:
        server = wine(os.path.join(work, "prefix"))
        for number, (name, setup) in enumerate(CASES, 1):
            scratch = os.path.join(work, "case%d" % number)
            os.makedirs(scratch)
            undo = []
            try:
                problems = run_case(server, setup(build, scratch, undo))
            except skip as e:
                print("skipped: %s: %s" % (name, e), flush=True)
                counts["skipped"] += 1
                continue
            except (failure, OSError) as e:
                problems = ["setting up: %s" % e]
            finally:
                for step in reversed(undo):
                    step()
            if problems:
                print("FAIL: %s:\n  %s" % (name, "\n  ".join(problems)), flush=True)
                counts["failed"] += 1
            else:
                print("ok: %s" % name, flush=True)
                counts["passed"] += 1
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("wine_mounts: %(passed)d passed, %(failed)d failed, %(skipped)d skipped" % counts)
    if counts["passed"] + counts["failed"] == 0:
        print("wine_mounts: no case could run here", file=sys.stderr)
        return 1
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
