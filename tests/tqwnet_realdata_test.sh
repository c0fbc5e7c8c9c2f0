#!/usr/bin/env bash
# Real nodediffs of irregular weeks (tqwNet): the network publishes only when
# something changed, so its lists are 7 to 56 days apart, and a nodediff is
# named with the letter d and the last two digits of the day it makes
# (tqwnet.d02 makes tqwnet.302): its week is known only from the header it
# writes, and the list it applies to only from its first line.
#
#   - Every row of tqwnet/pairs.tsv as cron would run it, from the list
#     directory nl/ with the real nodediff under its own name in ../in and
#     the list it applies to under its own name:
#       zelt /Q /C /K /Itqwnet /Otqwnet /N../in/tqwnet.d* /Z
#     at the day after the new list's header date and at two days before it.
#     Exit 0, nothing on standard error or standard output, the new list byte
#     for byte (/Z: the real lists end with Ctrl-Z), /K leaving only it.
#   - Every run of consecutive pairs (the list each nodediff makes is the
#     one the next applies to), as one catch-up: the first list, every
#     nodediff of the run in the inbound at once, one run with /S /RJ: the
#     last list byte for byte, only it left, one report section a week.
#   - The network's weekly zips of 2024 and 2025 (tqwnet/<year>/zip), in
#     the order their lists' weeks give (a full list's week is the day its
#     name gives, at or after its header's date: tqwnet.z43 holds tqwnet.143,
#     republished unchanged with day 136's header), each put into the list
#     directory in turn and run with zelt /K /Itqwnet /Otqwnet at its date:
#     silent, the member installed under its own name, byte for byte, /K
#     leaving only it.  The season runs twice, the second time with /S /RJ:
#     one report section for every install after the first.
# Skipped when the real data or faketime is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
find_real_data
[ -f "$data/tqwnet/pairs.tsv" ] || skip_all "no real tqwNet data ($data/tqwnet/pairs.tsv)"
. "$SRC/tests/weeks_lib.sh"

work="$(new_scratch)"
python3 - "$data/tqwnet" "$work" "$SRC/tests" <<'PY'
import datetime, os, re, sys, zipfile
root, work, tests = sys.argv[1:4]
sys.path.insert(0, tests)
from weeks import Case, clock, first_line, header_date, header_day, section

def read(rel):
    return open(os.path.join(root, rel), "rb").read()

def name(raw):
    """A list's name by the day its header gives."""
    return "tqwnet.%03d" % header_day(raw)

CRON = ["/Q", "/C", "/K", "/Itqwnet", "/Otqwnet", "/N../in/tqwnet.d*"]

rows = []
for line in open(os.path.join(root, "pairs.tsv")):
    if line.startswith("#") or not line.strip():
        continue
    diff, old, new, days = line.rstrip("\n").split("\t")
    rows.append(dict(diff=diff, old=old, new=new, days=int(days),
                     diff_raw=read(diff), old_raw=read(old), new_raw=read(new)))
for r in rows:
    # The files' own names are those their headers give.
    assert os.path.basename(r["old"]) == name(r["old_raw"]), r["old"]
    assert os.path.basename(r["new"]) == name(r["new_raw"]), r["new"]
    assert (header_date(r["new_raw"]) - header_date(r["old_raw"])).days == r["days"], r
    assert first_line(r["diff_raw"]) == first_line(r["old_raw"]), r["diff"]

n = 0
def case(label, **kw):
    global n
    n += 1
    return Case(work, "case%03d" % n, label, **kw)

def args_for(raw):
    return CRON + (["/Z"] if raw.endswith(b"\x1a") else [])

with open(os.path.join(work, "counts"), "w") as counts:
    counts.write("pairs %d\n" % len(rows))
    counts.write("longer %d\n" % sum(r["days"] > 7 for r in rows))

for r in rows:
    new = header_date(r["new_raw"])
    for what, shift in (("the day after", 1), ("two days early", -2)):
        when = clock(new, shift)
        c = case("%s: %s -> %s (%d days), clock %s (%s)" % (r["diff"], r["old"], r["new"], r["days"], when, what),
                 nl={name(r["old_raw"]): r["old_raw"]},
                 inbound={os.path.basename(r["diff"]): r["diff_raw"]})
        c.step("one run", when, args_for(r["new_raw"]), {name(r["new_raw"]): r["new_raw"]})

# Runs of consecutive pairs: from every pair that follows no other, every
# way on through pairs whose list is the one the last one made.
def chains():
    follows = {i: [j for j, s in enumerate(rows) if s["old_raw"] == r["new_raw"]]
               for i, r in enumerate(rows)}
    followed = {j for v in follows.values() for j in v}
    def paths(i):
        if not follows[i]:
            return [[i]]
        return [[i] + p for j in follows[i] for p in paths(j)]
    return [p for i in range(len(rows)) if i not in followed for p in paths(i) if len(p) >= 2]

runs = chains()
with open(os.path.join(work, "counts"), "a") as counts:
    counts.write("chains %d\n" % len(runs))
    counts.write("longest %d\n" % max(len(p) for p in runs))
for p in runs:
    steps = [rows[i] for i in p]
    diffs = {os.path.basename(r["diff"]): r["diff_raw"] for r in steps}
    assert len(diffs) == len(steps), "two nodediffs of one name in a run"
    last = steps[-1]["new_raw"]
    when = clock(header_date(last), 1)
    c = case("catch-up %s -> %s through %s" % (steps[0]["old"], steps[-1]["new"],
                                             " ".join(os.path.basename(r["diff"]) for r in steps)),
             nl={name(steps[0]["old_raw"]): steps[0]["old_raw"]}, inbound=diffs)
    c.step("one run at %s" % when, when, args_for(last) + ["/S", "/RJ"], {name(last): last},
           sections=[section(name(r["new_raw"]), r["new_raw"]) for r in steps])

# The season of weekly zips, 2024 and 2025.
season = []
for year in ("2024", "2025"):
    folder = os.path.join(root, year, "zip")
    for zname in sorted(os.listdir(folder)):
        raw = open(os.path.join(folder, zname), "rb").read()
        z = zipfile.ZipFile(os.path.join(folder, zname))
        members = [m for m in z.namelist()
                   if re.fullmatch(r"tqwnet\.\d\d\d", m, re.I) and m[-2:] == zname[-2:]]
        assert len(members) == 1, zname
        member = members[0]
        listed = z.read(member)
        header = header_date(listed)
        week = datetime.date(header.year, 1, 1) + datetime.timedelta(int(member[-3:]) - 1)
        if week < header:
            week = datetime.date(header.year + 1, 1, 1) + datetime.timedelta(int(member[-3:]) - 1)
        season.append((week, zname, raw, member, listed))
season.sort(key=lambda s: s[0])
assert len({s[0] for s in season}) == len(season), "two zips of one week"
with open(os.path.join(work, "counts"), "a") as counts:
    counts.write("zips %d\n" % len(season))
    counts.write("republished %d\n" % sum(header_day(s[4]) != int(s[3][-3:]) for s in season))

for report in (False, True):
    c = case("the season of weekly zips 2024-2025" + (", with /S /RJ" if report else ""))
    for k, (week, zname, raw, member, listed) in enumerate(season):
        label = "%s (%s, header day %03d) at %s" % (zname, member, header_day(listed), week)
        args = ["/K", "/Itqwnet", "/Otqwnet"] + (["/S", "/RJ"] if report else [])
        sections = None
        if report:
            sections = [section(member, listed, with_day=False)] if k else []
        c.step(label, clock(week, 0), args, {member: listed}, add_nl={zname: raw}, sections=sections)
PY

counts() { awk -v k="$1" '$1 == k { print $2 }' "$work/counts"; }
echo "pairs.tsv: $(counts pairs) nodediffs, $(counts longer) of them over more than 7 days;" \
  "$(counts chains) runs of consecutive pairs, the longest of $(counts longest);" \
  "$(counts zips) weekly zips, $(counts republished) of them a list republished under a later week"
check "all 67 real nodediffs are in pairs.tsv" [ "$(counts pairs)" -eq 67 ]
check "24 of them span more than 7 days" [ "$(counts longer)" -eq 24 ]
check "runs of consecutive pairs were found, one of at least 10" [ "$(counts longest)" -ge 10 ]
check "the season has the 64 weekly zips of 2024 and 2025" [ "$(counts zips)" -eq 64 ]
check "the season has republished lists" [ "$(counts republished)" -gt 0 ]
run_week_cases "$work"/case*
finish
