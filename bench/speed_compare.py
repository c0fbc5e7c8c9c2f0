#!/usr/bin/env python3
"""Side-by-side timings of the real zelt binary against what it is measured by.

    bench/speed_compare.py BUILD_DIR [--rounds N] [--only GROUP,...] [--disk DIR]

Every group runs its programs in interleaved rounds (one run of each per
round, N rounds, 9 by default) and prints the median and the fastest wall
time of each with its ratio to the group's yardstick; the outputs are
checked byte for byte before anything is timed.  Groups:

  apply-1m, apply-40k  zelt applying a nodediff to a generated 1 000 000- and
                       40 000-line list on tmpfs (/dev/shm), beside
                       build/bench/stdio_apply (a plain buffered-stdio apply)
                       and `cp` of the list it writes
  apply-disk           the same 1 000 000 lines on DIR (--disk, default
                       /var/tmp), where zelt and stdio_apply fsync the list
  startup              `zelt --version` and a plain 40 000-line week beside
                       /bin/true and stdio_apply of the same week
  unpack               a 50 MB member of a ZIP and of an LHA archive unpacked
                       by build/bench/unpack_member (zelt's archive code)
                       beside `bsdtar -xOf` (Debian's libarchive-tools)
  catchup              a 52-week catch-up (NODELIST.001 and NODEDIFF.008 to
                       NODEDIFF.365, 2 000-line lists) in an empty directory
                       and beside 20 000 other files
  check-1m             `zelt --check` of a 1 000 000-line list that keeps
                       every rule (a zone, a region, nets of 999 nodes with
                       Internet, phone and modem flags) beside the plain zelt
                       run that writes that list from last week's with a
                       nodediff copying every line (/Z), on tmpfs

Nothing here is a test: the figures depend on the machine and its load, and
nothing fails on a slow one.  A group whose tools are missing is skipped.
"""
import argparse
import binascii
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

NODE = ",%d,Generated_BBS_%d,Testville_XX,Sysop_%d,-Unpublished-,300,%s"


def header(day):
    return ";A Generated Nodelist -- Day number %03d : 00000" % day


def make_apply_inputs(d, lines):
    """NODELIST.123 of `lines` lines and NODEDIFF.130 changing one in 100."""
    old = [header(123)]
    diff = [old[0], "D1", "A1", header(130)]
    run = 0
    for i in range(1, lines):
        old.append(NODE % (i, i, i % 977, "CM,IBN"))
        if i % 100 == 0:
            if run:
                diff.append("C%d" % run)
            run = 0
            diff += ["D1", "A1", NODE % (i, i, i % 977, "CM,IBN,ITN")]
        else:
            run += 1
    if run:
        diff.append("C%d" % run)
    with open(os.path.join(d, "NODELIST.123"), "w", newline="") as f:
        f.write("".join(l + "\r\n" for l in old) + "\x1a")
    with open(os.path.join(d, "NODEDIFF.130"), "w", newline="") as f:
        f.write("".join(l + "\r\n" for l in diff) + "\x1a")


def spawn_time(argv, cwd, stdout=None):
    """Wall time of one run of argv in cwd, headless (a session of its own,
    stdin /dev/null), stdout to the file `stdout` or /dev/null.  Returns
    (seconds, exit status)."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout or "/dev/null",
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions, setsid=True)
        _, status, _ = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(here)
    return elapsed, os.waitstatus_to_exitcode(status)


class Entry:
    def __init__(self, name, argv, cwd, stdout=None, before=None):
        self.name, self.argv, self.cwd, self.stdout, self.before = name, argv, cwd, stdout, before
        self.times = []

    def run(self):
        if self.before:
            self.before()
        t, code = spawn_time(self.argv, self.cwd, self.stdout)
        if code != 0:
            sys.exit("%s: exit %d (%s)" % (self.name, code, " ".join(self.argv)))
        self.times.append(t)


def run_group(title, entries, rounds, yardstick):
    for e in entries:  # one untimed run of each warms the caches
        e.run()
        e.times.clear()
    for _ in range(rounds):
        for e in entries:
            e.run()
    base = statistics.median(entries[yardstick].times)
    print("\n%s (%d interleaved rounds)" % (title, rounds))
    print("| program | median ms | fastest ms | median / %s |" % entries[yardstick].name)
    print("|---|---:|---:|---:|")
    for e in entries:
        m = statistics.median(e.times)
        print("| %s | %.2f | %.2f | %.2f |" % (e.name, m * 1e3, min(e.times) * 1e3, m / base))
    sys.stdout.flush()
    return {e.name: statistics.median(e.times) for e in entries}


def remover(*paths):
    def remove():
        for p in paths:
            if os.path.lexists(p):
                os.unlink(p)
    return remove


def same(a, b, what):
    if not filecmp.cmp(a, b, shallow=False):
        sys.exit("%s: %s and %s differ" % (what, a, b))


def apply_group(title, build, root, lines, rounds, fsync_note=""):
    zelt = os.path.join(build, "zelt")
    stdio = os.path.join(build, "bench", "stdio_apply")
    d = tempfile.mkdtemp(prefix="zelt-apply-", dir=root)
    try:
        make_apply_inputs(d, lines)
        out = os.path.join(d, "NODELIST.130")
        ref = os.path.join(d, "reference.130")
        stdio_out = os.path.join(d, "stdio.out")
        cp_out = os.path.join(d, "cp.out")
        entries = [
            Entry("zelt", [zelt], d, before=remover(out)),
            Entry("stdio_apply", [stdio, "NODELIST.123", "NODEDIFF.130", stdio_out], d,
                  before=remover(stdio_out)),
            Entry("cp", ["/bin/cp", ref, cp_out], d, before=remover(cp_out)),
        ]
        entries[0].run()
        shutil.copyfile(out, ref)
        entries[1].run()
        entries[2].run()
        same(out, stdio_out, title)
        same(out, cp_out, title)
        print("\n# %s: %d lines, %d bytes written%s" % (title, lines, os.path.getsize(out),
                                                        fsync_note))
        result = run_group(title, entries, rounds, 2)
        same(out, stdio_out, title)
        return result
    finally:
        shutil.rmtree(d)


def startup_group(build, rounds):
    zelt = os.path.join(build, "zelt")
    stdio = os.path.join(build, "bench", "stdio_apply")
    d = tempfile.mkdtemp(prefix="zelt-startup-", dir="/dev/shm")
    try:
        make_apply_inputs(d, 40000)
        out = os.path.join(d, "NODELIST.130")
        stdio_out = os.path.join(d, "stdio.out")
        entries = [
            Entry("/bin/true", ["/bin/true"], d),
            Entry("zelt --version", [zelt, "--version"], d),
            Entry("stdio_apply 40k", [stdio, "NODELIST.123", "NODEDIFF.130", stdio_out], d,
                  before=remover(stdio_out)),
            Entry("zelt 40k week", [zelt], d, before=remover(out)),
        ]
        run_group("start-up", entries, rounds, 0)
    finally:
        shutil.rmtree(d)


def member_text(size):
    """About `size` bytes of nodelist-like text."""
    lines, total, i = [], 0, 0
    while total < size:
        line = (NODE % (i, i, i % 977, "CM,IBN")) + "\r\n"
        lines.append(line)
        total += len(line)
        i += 1
    return "".join(lines)


def unpack_group(build, rounds):
    unpack = os.path.join(build, "bench", "unpack_member")
    bsdtar = shutil.which("bsdtar")
    if not bsdtar:
        print("\n# unpack: skipped, bsdtar not installed (scripts/install-deps bench)")
        return
    d = tempfile.mkdtemp(prefix="zelt-unpack-", dir="/dev/shm")
    try:
        member = os.path.join(d, "NODEDIFF.352")
        with open(member, "w", newline="") as f:
            f.write(member_text(50 * 1000 * 1000))
        formats = []
        if shutil.which("zip"):
            subprocess.run(["zip", "-q", "-X", "-9", "NODEDIFF.Z52", "NODEDIFF.352"], cwd=d,
                           check=True)
            formats.append(("ZIP", "NODEDIFF.Z52"))
        if shutil.which("jlha"):
            subprocess.run(["jlha", "a", "NODEDIFF.L52", "NODEDIFF.352"], cwd=d, check=True,
                           stdout=subprocess.DEVNULL)
            formats.append(("LHA", "NODEDIFF.L52"))
        for name, archive in formats:
            ours, theirs = os.path.join(d, "ours.out"), os.path.join(d, "bsdtar.out")
            entries = [Entry("bsdtar -xO", [bsdtar, "-xOf", archive], d, stdout=theirs),
                       Entry("unpack_member", [unpack, archive], d, stdout=ours)]
            entries[0].run()
            entries[1].run()
            same(member, theirs, name)
            same(member, ours, name)
            print("\n# unpack %s: a %d-byte member, archive %d bytes" %
                  (name, os.path.getsize(member), os.path.getsize(os.path.join(d, archive))))
            run_group("unpack " + name, entries, rounds, 0)
    finally:
        shutil.rmtree(d)


def make_catchup(d, others, lines=2000):
    """NODELIST.001 and the 52 nodediffs NODEDIFF.008 to NODEDIFF.365 (each
    changes the header), beside `others` other files; returns the names of
    the lists the catch-up writes and the expected last one's bytes."""
    body = "".join((NODE % (i, i, i % 977, "CM,IBN")) + "\r\n" for i in range(1, lines))

    # The headers name their year, so that the weeks are those of one year
    # whatever the date of the run (near the turn of a year an undated day
    # 001 would be the coming year's).
    def dated(day):
        return ";A Generated Nodelist for 2025 -- Day number %03d : 00000" % day

    with open(os.path.join(d, "NODELIST.001"), "w", newline="") as f:
        f.write(dated(1) + "\r\n" + body)
    days = list(range(8, 366, 7))
    assert len(days) == 52
    for day in reversed(days):
        with open(os.path.join(d, "NODEDIFF.%03d" % day), "w", newline="") as f:
            f.write("%s\r\nD1\r\nA1\r\n%s\r\nC%d\r\n" % (dated(day - 7), dated(day), lines - 1))
    for i in range(others):
        with open(os.path.join(d, "in%05d.pkt" % i), "w") as f:
            f.write("x")
    return [os.path.join(d, "NODELIST.%03d" % day) for day in days], dated(365) + "\r\n" + body


def catchup_group(build, rounds):
    zelt = os.path.join(build, "zelt")
    dirs = []
    try:
        entries = []
        for label, others in (("empty directory", 0), ("beside 20 000 files", 20000)):
            d = tempfile.mkdtemp(prefix="zelt-catchup-", dir="/dev/shm")
            dirs.append(d)
            written, last = make_catchup(d, others)
            entries.append(Entry("52 weeks, " + label, [zelt], d, before=remover(*written)))
            entries[-1].run()
            with open(written[-1], newline="") as f:
                if f.read() != last or not all(os.path.exists(p) for p in written):
                    sys.exit("catch-up %s: not every week was written" % label)
        run_group("catch-up", entries, rounds, 0)
    finally:
        for d in dirs:
            shutil.rmtree(d)


# The node lines of the check group, in turn: an Internet node with its
# address, one with a phone and modem flags, one with ports alone.
CHECKED_NODES = (
    ",%d,Generated_BBS_%d,Testville_XX,Sysop_%d,-Unpublished-,300,CM,INA:bbs%d.net%d.example.org,IBN",
    ",%d,Generated_BBS_%d,Testville_XX,Sysop_%d,1-555-%04d-%d,33600,CM,XA,V34,V42B",
    ",%d,Generated_BBS_%d,Testville_XX,Sysop_%d,-Unpublished-,300,CM,IBN:2%04d,ITN:%d",
)


def make_check_inputs(d, lines):
    """NODELIST.123 of `lines` lines that keep every rule --check reads, with
    the right CRC, and NODEDIFF.130 that gives it the header of day 130 and
    copies every other line; returns the bytes of the NODELIST.130 it
    makes."""
    body = ["Zone,1,Zone_One,Testville_XX,Zed_Coord,-Unpublished-,300,CM,INA:z1.example.org,IBN",
            "Region,10,Region_Ten,Testville_XX,Rae_Coord,-Unpublished-,300,CM,INA:r10.example.org"]
    net = 100
    while len(body) < lines - 1:
        body.append("Host,%d,Net_%d,Testville_XX,Host_Sysop,-Unpublished-,300,CM,INA:net%d.example.org,IBN"
                    % (net, net, net))
        for node in range(1, 1000):
            if len(body) >= lines - 1:
                break
            body.append(CHECKED_NODES[node % 3] % (node, node, node % 977, node, net))
        net += 1
    text = "".join(l + "\r\n" for l in body)
    crc = binascii.crc_hqx(text.encode(), 0)

    def checked_header(day):
        return ";A Generated Nodelist -- Day number %03d : %05d" % (day, crc)

    with open(os.path.join(d, "NODELIST.123"), "w", newline="") as f:
        f.write(checked_header(123) + "\r\n" + text + "\x1a")
    diff = [checked_header(123), "D1", "A1", checked_header(130), "C%d" % len(body)]
    with open(os.path.join(d, "NODEDIFF.130"), "w", newline="") as f:
        f.write("".join(l + "\r\n" for l in diff) + "\x1a")
    return (checked_header(130) + "\r\n" + text + "\x1a").encode()


def check_group(build, rounds, lines=1000000):
    zelt = os.path.join(build, "zelt")
    d = tempfile.mkdtemp(prefix="zelt-check-", dir="/dev/shm")
    try:
        expected = make_check_inputs(d, lines)
        out = os.path.join(d, "NODELIST.130")
        checked = os.path.join(d, "checked.130")
        entries = [
            Entry("zelt /Z (copying the list)", [zelt, "/Z"], d, before=remover(out)),
            Entry("zelt --check", [zelt, "--check", "checked.130"], d),
            Entry("cp", ["/bin/cp", checked, os.path.join(d, "cp.out")], d,
                  before=remover(os.path.join(d, "cp.out"))),
        ]
        entries[0].run()
        with open(out, "rb") as f:
            if f.read() != expected:
                sys.exit("check-1m: zelt did not write the list expected")
        shutil.copyfile(out, checked)
        summary = os.path.join(d, "summary")
        if spawn_time([zelt, "--check", "checked.130"], d, summary)[1] != 0:
            sys.exit("check-1m: the list breaks a rule: " + "".join(open(summary).readlines()[:5]))
        print("\n# check-1m: %d lines, %d bytes: %s" % (lines, len(expected), open(summary).read().strip()))
        run_group("check 1M lines on tmpfs", entries, rounds, 0)
    finally:
        shutil.rmtree(d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--only",
                        default="apply-1m,apply-40k,apply-disk,startup,unpack,catchup,check-1m")
    parser.add_argument("--disk", default="/var/tmp")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    groups = args.only.split(",")
    if "apply-1m" in groups:
        apply_group("apply 1M lines on tmpfs", build, "/dev/shm", 1000000, args.rounds)
    if "apply-40k" in groups:
        apply_group("apply 40k lines on tmpfs", build, "/dev/shm", 40000, args.rounds)
    if "apply-disk" in groups:
        apply_group("apply 1M lines on disk", build, args.disk, 1000000, args.rounds,
                    " (zelt and stdio_apply fsync, cp does not)")
    if "startup" in groups:
        startup_group(build, args.rounds)
    if "unpack" in groups:
        unpack_group(build, args.rounds)
    if "catchup" in groups:
        catchup_group(build, args.rounds)
    if "check-1m" in groups:
        check_group(build, args.rounds)


if __name__ == "__main__":
    main()
