#!/usr/bin/env python3
"""What /R and /RJ cost, side by side with the plain apply, in one run.

    bench/report_compare.py BUILD_DIR [--before ZELT] [--lines N,...]
                            [--kinds edited,hosts] [--rounds N] [--dir DIR]

For every size (1 000 000 and 10 000 000 lines by default) and kind of week
a generated NODELIST.123 and a NODEDIFF.130 are made, and the real zelt of
BUILD_DIR runs on them headless in interleaved rounds: without /R (the
plain apply, the yardstick), with /R and with /RJ, the report going to a
file beside the lists.  With --before, another zelt binary (one built
before a change) runs the same three in the same rounds.  The table gives
per run the median and the fastest wall time in milliseconds, its ratio to
the plain apply of the same binary, and the most memory it held (maximum
resident set, by GNU time).  Then, for each size, the ratio of the median
/R time to that at the smallest size.

Kinds of week:

  edited  one node line in ten edited: most change their flags, some their
          name and phone or their status, one in ten of them leaves, and as
          many nodes join
  hosts   the same edits, and besides one net in 25 loses its Host line (its
          nodes move into the net before it, beside that net's nodes of the
          same numbers) and one in 25 gets a new Host line halfway down (the
          nodes behind it move into the new net)

Before anything is timed, every binary's list with and without /R is
compared byte for byte, and the reports of the two binaries with each other.
Nothing here is a test: the figures depend on the machine and its load, and
nothing fails on a slow one.  The lists go to DIR (default /dev/shm, so that
the disk does not set the pace; a 10 000 000-line week takes about 2 GB).
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

NETS_PER_REGION = 40
REGIONS_PER_ZONE = 50
NODES_PER_NET = 39  # a net is its Host line and this many nodes
FLAGS = ["CM,IBN", "CM,IBN,ITN", "XA,IBN:binkp.example.net", "MO", "CM,XX,IBN,INA:bbs.example.org"]


def header(day):
    return ";A Generated Nodelist for Friday, May 3, 2024 -- Day number %03d : 00000" % day


def node(number, serial, flags, status="", name=None, phone="-Unpublished-"):
    name = name or "Generated_BBS_%d" % serial
    return "%s,%d,%s,Testville_%d,Sysop_%d,%s,300,%s" % (
        status, number, name, serial % 503, serial % 977, phone, flags)


class Diff:
    """A nodediff written as its commands are met, runs of one command joined."""

    def __init__(self, old_header, new_header):
        self.out = [old_header, "D1", "A1", new_header]
        self.command = None
        self.count = 0
        self.added = []

    def put(self, command, line=None):
        if command != self.command:
            self.close_run()
            self.command = command
        self.count += 1
        if line is not None:
            self.added.append(line)

    def close_run(self):
        if self.count:
            self.out.append("%s%d" % (self.command, self.count))
            self.out.extend(self.added)
        self.count = 0
        self.added = []


def make_week(d, lines, kind):
    """NODELIST.123 of about `lines` lines and NODEDIFF.130, into `d`."""
    hosts = kind == "hosts"
    old = [header(123)]
    diff = Diff(old[0], header(130))
    old_file = open(os.path.join(d, "NODELIST.123"), "w", newline="")
    diff_file = open(os.path.join(d, "NODEDIFF.130"), "w", newline="")

    def spill(final=False):
        if final:
            diff.close_run()
        old_file.write("".join(line + "\r\n" for line in old))
        old.clear()
        # The run being met stays open: only the runs ended go out.
        diff_file.write("".join(line + "\r\n" for line in diff.out))
        diff.out.clear()

    serial = 0
    net_count = 0
    zone = 0
    new_net = 20000  # the nets that new Host lines open
    written = 1
    while written < lines:
        if net_count % (NETS_PER_REGION * REGIONS_PER_ZONE) == 0:
            zone += 1
            old.append("Zone,%d,Zone_%d,Somewhere,Coordinator_%d,-Unpublished-,300,CM" %
                       (zone, zone, zone))
            diff.put("C")
            written += 1
        if net_count % NETS_PER_REGION == 0:
            region = 10 + net_count // NETS_PER_REGION % REGIONS_PER_ZONE
            old.append("Region,%d,Region_%d,Somewhere,Coordinator,-Unpublished-,300,CM" %
                       (region, region))
            diff.put("C")
            written += 1
        net = 100 + net_count % (NETS_PER_REGION * REGIONS_PER_ZONE)
        old.append("Host,%d,Net_%d,Somewhere,Host_%d,-Unpublished-,300,CM" % (net, net, net))
        written += 1
        if hosts and net_count % 25 == 3:
            diff.put("D")  # the net's nodes join the net before
        else:
            diff.put("C")
        for number in range(1, NODES_PER_NET + 1):
            serial += 1
            if hosts and net_count % 25 == 15 and number == NODES_PER_NET // 2:
                new_net += 1
                diff.put("A", "Host,%d,Net_%d,Elsewhere,Host_%d,-Unpublished-,300,CM" %
                         (new_net, new_net, new_net))
            flags = FLAGS[serial % len(FLAGS)]
            line = node(number, serial, flags)
            old.append(line)
            written += 1
            if serial % 10 != 5:
                diff.put("C")
                continue
            edit = serial // 10 % 10
            if edit == 8:
                diff.put("D")  # the node leaves
            elif edit == 9:
                diff.put("C")  # and another joins behind it
                diff.put("A", node(100 + number, serial + 1000000000, "CM"))
            elif edit == 7:
                diff.put("D")
                diff.put("A", node(number, serial, flags, name="Renamed_BBS_%d" % serial,
                                   phone="1-555-%04d" % (serial % 10000)))
            elif edit == 6:
                diff.put("D")
                diff.put("A", node(number, serial, flags, status="Down"))
            else:
                diff.put("D")
                diff.put("A", node(number, serial, flags + ",ITN"))
        net_count += 1
        if len(old) > 100000:
            spill()
    spill(final=True)
    old_file.write("\x1a")
    diff_file.write("\x1a")
    old_file.close()
    diff_file.close()
    return written


def run_once(zelt, d, args, report_path):
    """One headless run of zelt in `d` (a new session, no terminal, its
    standard output into `report_path`); returns (seconds, peak KB)."""
    new_list = os.path.join(d, "NODELIST.130")
    if os.path.exists(new_list):
        os.unlink(new_list)
    # GNU time measures the peak: a child spawned from this process itself
    # would count this process's memory as its own (Linux keeps the
    # resident-set peak of the image that exec replaced).
    peak_file = os.path.join(os.path.dirname(report_path), "peak")
    with open(os.devnull, "r+b") as null, open(report_path, "wb") as out:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, zelt] + args, cwd=d,
                           stdin=null, stdout=out, stderr=null, start_new_session=True)
        seconds = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("%s %s in %s ended with %d" % (zelt, " ".join(args), d, p.returncode))
    with open(peak_file) as f:
        return seconds, int(f.read().split()[-1])


MODES = [("plain", []), ("/R", ["/R"]), ("/RJ", ["/RJ"])]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("--before", help="another zelt binary, run side by side")
    p.add_argument("--lines", default="1000000,10000000")
    p.add_argument("--kinds", default="edited,hosts")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--dir", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    a = p.parse_args()
    binaries = [("now", os.path.abspath(os.path.join(a.build, "zelt")))]
    if a.before:
        binaries.insert(0, ("before", os.path.abspath(a.before)))
    sizes = [int(n) for n in a.lines.split(",")]
    kinds = a.kinds.split(",")

    print("%-8s %-7s %-7s %-5s %10s %10s %7s %10s" %
          ("lines", "kind", "binary", "mode", "median_ms", "best_ms", "ratio", "peak_kb"))
    medians = {}
    for kind in kinds:
        for lines in sizes:
            work = tempfile.mkdtemp(prefix="zelt-report-", dir=a.dir)
            try:
                d = os.path.join(work, "week")
                os.mkdir(d)
                made = make_week(d, lines, kind)
                # The outputs first: the lists with and without /R alike, the
                # reports of the binaries alike.
                for label, zelt in binaries:
                    for mode, args in MODES:
                        run_once(zelt, d, args, os.path.join(work, "%s%s.out" %
                                                             (label, mode.replace("/", "_"))))
                        kept = os.path.join(work, "%s%s.list" % (label, mode.replace("/", "_")))
                        os.replace(os.path.join(d, "NODELIST.130"), kept)
                for label, _ in binaries:
                    for mode, _ in MODES[1:]:
                        tag = mode.replace("/", "_")
                        if not filecmp.cmp(os.path.join(work, label + "plain.list"),
                                           os.path.join(work, label + tag + ".list"),
                                           shallow=False):
                            sys.exit("%s: the list with %s differs from the plain one" %
                                     (label, mode))
                        if os.path.getsize(os.path.join(work, label + tag + ".out")) == 0:
                            sys.exit("%s %s wrote no report" % (label, mode))
                if len(binaries) == 2:
                    for mode, _ in MODES[1:]:
                        tag = mode.replace("/", "_")
                        if not filecmp.cmp(os.path.join(work, "before" + tag + ".out"),
                                           os.path.join(work, "now" + tag + ".out"),
                                           shallow=False):
                            sys.exit("the %s reports of the two binaries differ" % mode)
                for f in os.listdir(work):
                    if f.endswith(".list"):
                        os.unlink(os.path.join(work, f))

                times = {}
                peaks = {}
                for _ in range(a.rounds):
                    for label, zelt in binaries:
                        for mode, args in MODES:
                            s, kb = run_once(zelt, d, args, os.path.join(work, "report.out"))
                            times.setdefault((label, mode), []).append(s)
                            peaks[(label, mode)] = max(peaks.get((label, mode), 0), kb)
                for label, _ in binaries:
                    plain = statistics.median(times[(label, "plain")])
                    for mode, _ in MODES:
                        t = times[(label, mode)]
                        m = statistics.median(t)
                        medians[(kind, lines, label, mode)] = m
                        print("%-8d %-7s %-7s %-5s %10.1f %10.1f %6.2fx %10d" %
                              (made, kind, label, mode, m * 1000, min(t) * 1000, m / plain,
                               peaks[(label, mode)]))
                sys.stdout.flush()
            finally:
                shutil.rmtree(work)
    if len(sizes) > 1:
        print()
        print("growth of the median time from %d lines" % sizes[0])
        for kind in kinds:
            for label, _ in binaries:
                for mode, _ in MODES:
                    base = medians[(kind, sizes[0], label, mode)]
                    print("%-7s %-7s %-5s %s" % (kind, label, mode, "  ".join(
                        "%d: %.2fx" % (n, medians[(kind, n, label, mode)] / base)
                        for n in sizes[1:])))


if __name__ == "__main__":
    main()
