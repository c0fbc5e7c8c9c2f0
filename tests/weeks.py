#!/usr/bin/env python3
"""Helpers for the end-to-end tests of weeks as calendar dates.

Imported by the test scripts' generators:
  - a list's header read as a date (`header_date`), its CRC-16 computed
    (`body_crc`), a list re-dated to another Friday (`redate`), a zip of one
    member (`zip_of`);
  - `Case`: a scratch case of one or more runs ("steps"), each with the files
    put into the list directory (nl/) and the inbound (in/) before it, the
    run's clock (for faketime), its arguments, and what the two directories
    must hold afterwards, byte for byte, with the report sections the run must
    write under /RJ.

Run as a program by tests/weeks_lib.sh:
  weeks.py judge CASE STEP   prints what differs from the step's wanted
                             result (exit 1), or nothing (exit 0)
  weeks.py reset CASE STEP   puts the step's wanted result in place of what
                             the run left
"""

import binascii
import datetime
import json
import os
import re
import shutil
import sys
import zipfile

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
HEADER = re.compile(rb"(?P<wday>[A-Za-z]+), (?P<month>[A-Za-z]+) (?P<mday>\d{1,2}), (?P<year>\d{4})"
                    rb" -- Day number (?P<day>\d{1,3}) : (?P<crc>\d{1,5})")


def first_line(data):
    return data.split(b"\n", 1)[0].rstrip(b"\r")


def header_date(data):
    """The date the list's first line names, checked against its day number."""
    m = HEADER.search(first_line(data))
    if not m:
        raise ValueError("no dated header: %r" % first_line(data))
    date = datetime.date(int(m.group("year")), MONTHS.index(m.group("month").decode()) + 1,
                         int(m.group("mday")))
    if date.timetuple().tm_yday != int(m.group("day")):
        raise ValueError("header date and day number disagree: %r" % first_line(data))
    return date


def header_day(data):
    return int(HEADER.search(first_line(data)).group("day"))


def body_crc(data):
    """CRC-16/XMODEM over every byte after the first line's LF up to a Ctrl-Z."""
    body = data[data.index(b"\n") + 1:]
    end = body.find(b"\x1a")
    if end >= 0:
        body = body[:end]
    return binascii.crc_hqx(body, 0)


def redate(data, date):
    """The list `data` with its header naming `date` (weekday, month, day,
    year and day number) and the CRC of its body."""
    line = first_line(data)
    m = HEADER.search(line)
    new = b"%s, %s %d, %d -- Day number %03d : %05d" % (
        date.strftime("%A").encode(), MONTHS[date.month - 1].encode(), date.day, date.year,
        date.timetuple().tm_yday, body_crc(data))
    return line[:m.start()] + new + line[m.end():] + data[len(line):]


def zip_of(member, data):
    """A zip archive (deflated) holding `data` as `member`."""
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo(member, date_time=(2020, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
    return buf.getvalue()


def clock(date, days=0, time="06:30:00"):
    """A faketime clock `days` after `date`."""
    return "%s %s" % (date + datetime.timedelta(days=days), time)


def _write_dir(path, files):
    os.makedirs(path, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


class Case:
    """One case: a list directory (nl/) and an inbound (in/) beside it, and
    runs in order.  Each run is judged on its own: after a run that left
    something else, the runner puts the wanted result in place before the
    next run."""

    def __init__(self, root, name, label, nl=None, inbound=None):
        self.dir = os.path.join(root, name)
        os.makedirs(self.dir)
        _write_dir(os.path.join(self.dir, "nl"), nl or {})
        _write_dir(os.path.join(self.dir, "in"), inbound or {})
        with open(os.path.join(self.dir, "label"), "w") as f:
            f.write(label)
        self.steps = 0

    def step(self, label, when, args, want_nl, add_nl=None, add_in=None, sections=None):
        """A run at clock `when` with `args` after `add_nl` and `add_in` were put
        in; afterwards nl/ must hold exactly `want_nl` and in/ nothing.
        `sections`: the report sections /RJ must write, in order, each a dict
        of the fields that must match (list, day, header); None when the run
        asks for no report (then standard output must stay empty)."""
        self.steps += 1
        d = os.path.join(self.dir, "steps", "%03d" % self.steps)
        _write_dir(os.path.join(d, "add_nl"), add_nl or {})
        _write_dir(os.path.join(d, "add_in"), add_in or {})
        _write_dir(os.path.join(d, "want_nl"), want_nl)
        _write_dir(os.path.join(d, "want_in"), {})
        with open(os.path.join(d, "label"), "w") as f:
            f.write(label)
        with open(os.path.join(d, "clock"), "w") as f:
            f.write(when)
        with open(os.path.join(d, "args"), "w") as f:
            f.write("".join(a + "\n" for a in args))
        if sections is not None:
            with open(os.path.join(d, "sections.json"), "w") as f:
                json.dump(sections, f)


def section(name, data, with_day=True):
    """The report section wanted for the list `name` whose bytes are `data`."""
    want = {"list": name, "header": first_line(data).decode("cp437")}
    if with_day:
        want["day"] = header_day(data)
    return want


def _first_difference(got, want):
    a, b = got.split(b"\n"), want.split(b"\n")
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "line %d: got %r, want %r" % (i + 1, x[:100], y[:100])
    if len(a) != len(b):
        return "got %d lines, want %d" % (len(a), len(b))
    return "same lines"


def _compare_dir(what, got_dir, want_dir, problems):
    got = sorted(os.listdir(got_dir))
    want = sorted(os.listdir(want_dir))
    if got != want:
        problems.append("%s holds %s, want %s" % (what, " ".join(got) or "nothing",
                                                   " ".join(want) or "nothing"))
    for name in want:
        if name not in got:
            continue
        a = open(os.path.join(got_dir, name), "rb").read()
        b = open(os.path.join(want_dir, name), "rb").read()
        if a != b:
            tail = ""
            if a.rstrip(b"\x1a") == b.rstrip(b"\x1a"):
                tail = " (only the final Ctrl-Z differs)"
            problems.append("%s/%s differs from the wanted list: %d bytes, want %d; %s%s" % (
                what, name, len(a), len(b), _first_difference(a, b), tail))


def judge(case, step):
    problems = []
    status = int(open(os.path.join(step, "status")).read())
    if status != 0:
        problems.append("exit code %d, want 0" % status)
    stderr = open(os.path.join(step, "stderr"), "rb").read()
    if stderr:
        problems.append("standard error: %s" % stderr.decode("utf-8", "replace").strip())
    _compare_dir("list directory", os.path.join(case, "nl"), os.path.join(step, "want_nl"), problems)
    _compare_dir("inbound", os.path.join(case, "in"), os.path.join(step, "want_in"), problems)
    stdout = open(os.path.join(step, "stdout"), "rb").read()
    wanted = os.path.join(step, "sections.json")
    if not os.path.exists(wanted):
        if stdout:
            problems.append("standard output: %r" % stdout[:200])
    else:
        want = json.load(open(wanted))
        got = []
        for line in stdout.decode("utf-8", "replace").splitlines():
            try:
                obj = json.loads(line)
            except ValueError:
                problems.append("standard output line is no JSON: %r" % line[:120])
                continue
            if "header" in obj:
                got.append(obj)
        shown = [{k: g.get(k) for k in w} for g, w in zip(got, want)]
        if len(got) != len(want) or shown != want:
            problems.append("report sections: got %s; want %s" % (
                ", ".join("%s day %s" % (g.get("list"), g.get("day")) for g in got) or "none",
                ", ".join(w["list"] + (" day %s" % w["day"] if "day" in w else "") for w in want)
                or "none"))
            for g, w in zip(got, want):
                if {k: g.get(k) for k in w} != w:
                    problems.append("  section %s: got %s" % (w["list"], json.dumps(
                        {k: g.get(k) for k in w})))
    for p in problems:
        sys.stderr.write("       %s\n" % p)
    return 1 if problems else 0


def reset(case, step):
    """Puts the step's wanted result in place of what the run left."""
    for sub, want in (("nl", "want_nl"), ("in", "want_in")):
        path = os.path.join(case, sub)
        shutil.rmtree(path)
        shutil.copytree(os.path.join(step, want), path)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "judge":
        sys.exit(judge(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 4 and sys.argv[1] == "reset":
        reset(sys.argv[2], sys.argv[3])
        sys.exit(0)
    sys.stderr.write(__doc__)
    sys.exit(2)
