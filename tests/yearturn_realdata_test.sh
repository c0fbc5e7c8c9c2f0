#!/usr/bin/env bash
# Weeks across the turn of the year, with real fsxNet lists: a week is a
# calendar date, the week before day 7 is seven days earlier in the year
# before (366 days when that year is a leap year), and a file's year is the
# one its header names, whatever the run's clock says.
#
# Every real year turn in the data (two lists seven days apart by their
# headers' dates, the newer in the next year) is run as cron would run it,
# from the list directory nl/ with the inbound ../in:
#   zelt /C /K /Z /S /E /Q /IFSXNET /OFSXNET /N../in/FSXDIFF.* /RJ
# with the new week arriving
#   - as a nodediff FSXDIFF.ddd in the inbound (made by tools/make_nodediff.py),
#   - as the zipped full list FSXNET.Zdd (holding FSXNET.ddd) in the inbound,
#   - as that zip in the list directory,
# each at five clocks: the day after the new list's date, two days before it
# (lists often arrive early), months after, years after and a year before.
# Each run: exit 0, nothing on standard error, the new list byte for byte,
# /K leaving only it in nl/ and nothing in the inbound, and one /RJ section
# for the week.  Then, around every turn: a catch-up of several weeks in one
# run, a nodediff that spans two weeks across the turn, and a zipped full
# list that starts a catch-up across it.  And day 366: real content re-dated
# to 2032/359, 2032/366 (a leap year's last Friday), 2033/007 and 2033/014,
# run week by week (nodediffs, then zips) and as one catch-up.
# Skipped when the real data or faketime is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
find_real_data
. "$SRC/tests/weeks_lib.sh"

work="$(new_scratch)"
python3 - "$data" "$work" "$SRC/tools" "$SRC/tests" <<'PY'
import datetime, os, sys
data, work, tools, tests = sys.argv[1:5]
sys.path[:0] = [tools, tests]
import make_nodediff
from weeks import Case, body_crc, clock, first_line, header_date, redate, section, zip_of

DAY = datetime.timedelta(days=1)
WEEK = 7 * DAY
ARGS = ["/C", "/K", "/Z", "/S", "/E", "/Q", "/IFSXNET", "/OFSXNET", "/N../in/FSXDIFF.*", "/RJ"]

# Every final list of the data (the year folders' files, not superseded/),
# placed by the date its header names.
lists = {}
root = os.path.join(data, "fsxnet")
for year in sorted(os.listdir(root)):
    folder = os.path.join(root, year)
    if not os.path.isdir(folder):
        continue
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        raw = open(path, "rb").read()
        date = header_date(raw)
        assert str(date.year) == year, path
        assert date not in lists, path
        # Every run gives /Z: the lists as published end in Ctrl-Z.
        assert raw.endswith(b"\x1a"), path
        lists[date] = raw

def yday(date):
    return date.timetuple().tm_yday

def name(date):
    return "FSXNET.%03d" % yday(date)

def zname(date):
    return "FSXNET.Z%02d" % (yday(date) % 100)

def diff(old, new):
    def lines(raw):
        end = raw.find(b"\x1a")
        body = (raw if end < 0 else raw[:end]).replace(b"\r", b"").split(b"\n")
        return body[:-1] if body and body[-1] == b"" else body
    return make_nodediff.make_diff(lines(old), lines(new))

def where(date):
    return "%d/%03d" % (date.year, yday(date))

turns = [(a, a + WEEK) for a in sorted(lists) if a + WEEK in lists and (a + WEEK).year == a.year + 1]
with open(os.path.join(work, "turns"), "w") as f:
    f.write("".join("%s -> %s\n" % (where(a), where(b)) for a, b in turns))

CLOCKS = [("the day after", 1), ("two days early", -2), ("months late", 80),
          ("years late", 1100), ("a year early", -400)]

n = 0
def case(label, **kw):
    global n
    n += 1
    return Case(work, "case%03d" % n, label, **kw)

for a, b in turns:
    old, new = lists[a], lists[b]
    turn = "%s -> %s" % (where(a), where(b))
    for what, shift in CLOCKS:
        when = clock(b, shift)
        c = case("%s, nodediff in the inbound, clock %s (%s)" % (turn, when, what),
                 nl={name(a): old}, inbound={"FSXDIFF.%03d" % yday(b): diff(old, new)})
        c.step("one run", when, ARGS, {name(b): new}, sections=[section(name(b), new)])
        c = case("%s, zipped full list in the inbound, clock %s (%s)" % (turn, when, what),
                 nl={name(a): old}, inbound={zname(b): zip_of(name(b), new)})
        c.step("one run", when, ARGS, {name(b): new}, sections=[section(name(b), new)])
        c = case("%s, zipped full list in the list directory, clock %s (%s)" % (turn, when, what),
                 nl={name(a): old, zname(b): zip_of(name(b), new)})
        c.step("one run", when, ARGS, {name(b): new}, sections=[section(name(b), new)])

    # Catch-up: the list of up to two weeks before the older list, every
    # week's nodediff up to a week after the newer one, one run.
    start = a
    while start - WEEK in lists and start > a - 2 * WEEK:
        start -= WEEK
    end = b + WEEK if b + WEEK in lists else b
    weeks = [start + k * WEEK for k in range((end - start).days // 7 + 1)]
    if len(weeks) >= 3:
        inbound = {"FSXDIFF.%03d" % yday(w): diff(lists[v], lists[w]) for v, w in zip(weeks, weeks[1:])}
        for what, shift in CLOCKS[:3]:
            when = clock(end, shift)
            c = case("catch-up %s -> %s in one run, clock %s (%s)" % (where(start), where(end), when, what),
                     nl={name(start): lists[start]}, inbound=inbound)
            c.step("one run", when, ARGS, {name(end): lists[end]},
                   sections=[section(name(w), lists[w]) for w in weeks[1:]])

    # A nodediff that spans two weeks, from the week before the older list
    # straight to the newer one.
    if a - WEEK in lists:
        for what, shift in CLOCKS[:2]:
            when = clock(b, shift)
            c = case("a nodediff of 14 days %s -> %s, clock %s (%s)" % (where(a - WEEK), where(b), when, what),
                     nl={name(a - WEEK): lists[a - WEEK]},
                     inbound={"FSXDIFF.%03d" % yday(b): diff(lists[a - WEEK], new)})
            c.step("one run", when, ARGS, {name(b): new}, sections=[section(name(b), new)])

    # The older week's zipped full list beside the list before it, and the
    # nodediff across the turn: installed, then made.
    if a - WEEK in lists:
        for what, shift in CLOCKS[:2]:
            when = clock(b, shift)
            c = case("zipped %s beside %s, then the nodediff to %s, clock %s (%s)" % (
                         where(a), where(a - WEEK), where(b), when, what),
                     nl={name(a - WEEK): lists[a - WEEK]},
                     inbound={zname(a): zip_of(name(a), old), "FSXDIFF.%03d" % yday(b): diff(old, new)})
            c.step("one run", when, ARGS, {name(b): new},
                   sections=[section(name(a), old), section(name(b), new)])

# Day 366: four consecutive real weeks re-dated to the last two Fridays of
# 2032 (a leap year whose last Friday is December 31, day 366) and the first
# two of 2033.
a, b = turns[-1]
source = [a - 2 * WEEK, a - WEEK, a, b]
assert all(w in lists for w in source)
dates = [datetime.date(2032, 12, 24), datetime.date(2032, 12, 31), datetime.date(2033, 1, 7),
         datetime.date(2033, 1, 14)]
assert [yday(d) for d in dates] == [359, 366, 7, 14]
leap = [redate(lists[w], d) for w, d in zip(source, dates)]
for raw, d in zip(leap, dates):
    assert header_date(raw) == d and first_line(raw).endswith(b"%05d" % body_crc(raw))
names = [name(d) for d in dates]
diffs = {names[k]: diff(leap[k - 1], leap[k]) for k in (1, 2, 3)}

for what, when_of in (("the day after", lambda d: clock(d, 1)),
                      ("two days early", lambda d: clock(d, -2)),
                      ("the clock in 2026", lambda d: "2026-08-22 06:30:00")):
    c = case("2032/359 -> 2032/366 -> 2033/007 -> 2033/014, a nodediff a week, %s" % what,
             nl={names[0]: leap[0]})
    for k in (1, 2, 3):
        c.step("%s at %s" % (names[k], when_of(dates[k])), when_of(dates[k]), ARGS,
               {names[k]: leap[k]}, add_in={"FSXDIFF.%03d" % yday(dates[k]): diffs[names[k]]},
               sections=[section(names[k], leap[k])])

for what, shift in CLOCKS[:2]:
    c = case("2032/359 -> 2032/366 -> 2033/007 -> 2033/014, a zipped full list a week in the inbound, %s"
             % what, nl={names[0]: leap[0]})
    for k in (1, 2, 3):
        c.step("%s at %s" % (names[k], clock(dates[k], shift)), clock(dates[k], shift), ARGS,
               {names[k]: leap[k]}, add_in={zname(dates[k]): zip_of(names[k], leap[k])},
               sections=[section(names[k], leap[k])])

    when = clock(dates[3], shift)
    c = case("catch-up 2032/366 -> 2033/014 in one run, clock %s (%s)" % (when, what),
             nl={names[1]: leap[1]},
             inbound={"FSXDIFF.%03d" % yday(dates[k]): diffs[names[k]] for k in (2, 3)})
    c.step("one run", when, ARGS, {names[3]: leap[3]},
           sections=[section(names[k], leap[k]) for k in (2, 3)])
    c = case("catch-up 2032/359 -> 2033/014 in one run, clock %s (%s)" % (when, what),
             nl={names[0]: leap[0]},
             inbound={"FSXDIFF.%03d" % yday(dates[k]): diffs[names[k]] for k in (1, 2, 3)})
    c.step("one run", when, ARGS, {names[3]: leap[3]},
           sections=[section(names[k], leap[k]) for k in (1, 2, 3)])
    # A first install of day 366 from its zip alone (no section: nothing to
    # compare it with), then the two weeks of 2033 from their nodediffs.
    c = case("first install of zipped 2032/366, then 2033/007 and 2033/014, clock %s (%s)" % (when, what),
             inbound={zname(dates[1]): zip_of(names[1], leap[1]),
                      **{"FSXDIFF.%03d" % yday(dates[k]): diffs[names[k]] for k in (2, 3)}})
    c.step("one run", when, ARGS, {names[3]: leap[3]},
           sections=[section(names[k], leap[k]) for k in (2, 3)])
PY

echo "year turns in the data:"
sed 's/^/  /' "$work/turns"
check "the data has the 7 year turns of fsxNet" [ "$(wc -l <"$work/turns")" -eq 7 ]
check "2024/362 -> 2025/003 is one of them (2024 is a leap year)" grep -qx '2024/362 -> 2025/003' "$work/turns"
check "2020/360 -> 2021/001 is one of them" grep -qx '2020/360 -> 2021/001' "$work/turns"
run_week_cases "$work"/case*
finish
