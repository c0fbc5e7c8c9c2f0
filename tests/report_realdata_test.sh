#!/usr/bin/env bash
# /R on real nodelists: for every pair of consecutive fsxNet weeks in the
# shared real data, the week's nodediff is made from the two lists
# (tools/make_nodediff.py) and applied by zelt with /RJ and with /R.  The
# entries added, removed and changed, by address, must equal those of a
# model written here from the nodelist format's rules (FTS-5000), which
# compares the two lists whole; each changed entry's fields must be those in
# which its two lines differ; the text form must name the same entries.
# Skipped when the data is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

# Beside the source tree, or beside the directory of a git worktree of it.
find_real_data

work="$(new_scratch)"
check "every fsxNet pair: the report equals the model" python3 - "$data" "$work" "$SRC/tools" "$ZELT" <<'PY'
import calendar, collections, json, os, re, subprocess, sys
data, work, tools, zelt = sys.argv[1:5]
sys.path.insert(0, tools)
import make_nodediff

FIELDS = ["status", "number", "name", "location", "sysop", "phone", "speed", "flags"]

def days_in(year):
    """The days of `year` by Python's own Gregorian calendar, apart from
    ZELT's (base/calendar.h)."""
    return 366 if calendar.isleap(year) else 365

def entries(lines):
    """The model: each entry line of a list with its address, from the
    list's own structure.  A Zone line sets zone and net; Region and Host set
    the net and are net/0; any other keyword is a node of the current net;
    comments, empty lines and lines without a number are no entries; the list
    starts in zone 0, net 0."""
    zone = net = 0
    out = collections.defaultdict(list)
    for raw in lines:
        line = raw.decode("latin-1")
        if not line or line.startswith(";"):
            continue
        parts = line.split(",")
        if len(parts) < 2 or not re.fullmatch(r"[0-9]{1,18}", parts[1]):
            continue
        keyword, number = parts[0].upper(), int(parts[1])
        if keyword == "ZONE":
            zone = net = number
            address = (zone, net, 0)
        elif keyword in ("REGION", "HOST"):
            net = number
            address = (zone, net, 0)
        else:
            address = (zone, net, number)
        out[address].append(line)
    return out

def fields(line):
    parts = line.split(",", 7)
    return parts + [""] * (8 - len(parts))

def model(old_lines, new_lines):
    """(change, address) counts and the field changes: a line at the same
    address in both lists is no change; an address left with one line on
    each side is changed, every other line left is removed or added."""
    old, new = entries(old_lines), entries(new_lines)
    result = collections.Counter()
    changes = []
    for address in set(old) | set(new):
        was, now = list(old.get(address, [])), list(new.get(address, []))
        for line in list(now):
            if line in was:
                was.remove(line)
                now.remove(line)
        if len(was) == 1 and len(now) == 1:
            result[("changed", address)] += 1
            changes.append((address, {FIELDS[i]: {"old": x, "new": y}
                                      for i, (x, y) in enumerate(zip(fields(was[0]), fields(now[0])))
                                      if x != y}))
            continue
        for a in was:
            result[("removed", address)] += 1
        for b in now:
            result[("added", address)] += 1
    return result, changes

lists = {}
root = os.path.join(data, "fsxnet")
for year in sorted(os.listdir(root)):
    if not year.isdigit():
        continue
    for name in os.listdir(os.path.join(root, year)):
        m = re.fullmatch(r"FSXNET\.(\d{3})", name)
        if m:
            lists[(int(year), int(m.group(1)))] = os.path.join(root, year, name)
pairs = []
for (year, day), path in sorted(lists.items()):
    nxt = (year, day + 7) if day + 7 <= days_in(year) else (year + 1, day + 7 - days_in(year))
    if nxt in lists:
        pairs.append((path, lists[nxt]))

bad = 0
totals = collections.Counter()
for n, (old_path, new_path) in enumerate(pairs):
    d = os.path.join(work, "pair%03d" % n)
    os.mkdir(d)
    old_lines = make_nodediff.text_lines(old_path)
    new_lines = make_nodediff.text_lines(new_path)
    with open(old_path, "rb") as f, open(os.path.join(d, "NODELIST.123"), "wb") as g:
        g.write(f.read())
    with open(os.path.join(d, "NODEDIFF.130"), "wb") as g:
        g.write(make_nodediff.make_diff(old_lines, new_lines))
    run = subprocess.run(["setsid", "-w", zelt, "/RJ", "/S"], cwd=d, stdin=subprocess.DEVNULL,
                         capture_output=True)
    name = "%s -> %s" % (os.path.relpath(old_path, data), os.path.relpath(new_path, data))
    if run.returncode != 0:
        print("FAIL - %s: exit %d" % (name, run.returncode), file=sys.stderr)
        bad += 1
        continue
    rows = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
    week, got_entries = rows[0], rows[1:]
    got = collections.Counter()
    got_changes = []
    for e in got_entries:
        address = (e["zone"], e["net"], e["node"])
        assert e["address"] == "%d:%d/%d" % address, e
        got[(e["change"], address)] += 1
        if e["change"] == "changed":
            got_changes.append((address, e["changes"]))
    want, want_changes = model(old_lines, new_lines)
    problems = []
    if got != want:
        problems.append("entries: zelt only %s, model only %s" % (dict(got - want), dict(want - got)))
    key = lambda c: (c[0], json.dumps(c[1], sort_keys=True))
    if sorted(got_changes, key=key) != sorted(want_changes, key=key):
        problems.append("field changes differ")
    kinds = collections.Counter()
    for (change, _), v in want.items():
        kinds[change] += v
    if (week["added"], week["removed"], week["changed"]) != (
            kinds["added"], kinds["removed"], kinds["changed"]):
        problems.append("counts")
    if week["header"] != new_lines[0].decode("latin-1") or week["day"] != 130:
        problems.append("header %r" % week["header"])
    # The text form, from the same inputs again: every entry line is "+ ",
    # "- " or "~ " and the address.
    os.remove(os.path.join(d, "NODELIST.130"))
    text = subprocess.run(["setsid", "-w", zelt, "/R", "/S"], cwd=d, stdin=subprocess.DEVNULL,
                          capture_output=True)
    marks = {"+": "added", "-": "removed", "~": "changed"}
    text_got = collections.Counter()
    for line in text.stdout.decode("latin-1").splitlines()[2:]:
        m = re.match(r"([-+~]) (\d+):(\d+)/(\d+) ", line)
        if not m:
            problems.append("text line %r" % line)
            continue
        text_got[(marks[m.group(1)], tuple(int(x) for x in m.group(2, 3, 4)))] += 1
    if text.returncode != 0 or text_got != want:
        problems.append("text form (exit %d)" % text.returncode)
    if problems:
        print("FAIL - %s: %s" % (name, "; ".join(problems)), file=sys.stderr)
        bad += 1
    totals.update(kinds)
print("compared %d fsxNet weeks: %d added, %d removed, %d changed in all"
      % (len(pairs), totals["added"], totals["removed"], totals["changed"]))
sys.exit(1 if bad or len(pairs) < 390 else 0)
PY
finish
