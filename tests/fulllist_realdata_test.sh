#!/usr/bin/env bash
# Real full lists: every fsxNet week of the shared real data zipped as the
# network ships it (FSXNET.Z52 holding FSXNET.352) and installed by zelt
# beside last week's list with /C /K, byte for byte, leaving only the new
# list; first installs from the archive alone; a list whose CRC was spoilt
# installs nothing and erases nothing (exit 7); a catch-up of several weeks
# that starts from a zipped full list and goes on through nodediffs made
# here (tools/make_nodediff.py).  Skipped when the data is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

find_real_data
command -v zip >/dev/null || skip_all "zip is not installed"

work="$(new_scratch)"
# One directory per week: FSXNET.Zdd (the week zipped), the list before it
# under its own name (when the data has it), want (the
# week's list), kind (week, first, badcrc or chain).
python3 - "$data" "$work" "$SRC/tools" <<'PY'
import calendar, os, re, subprocess, sys
data, work, tools = sys.argv[1:4]
sys.path.insert(0, tools)
import make_nodediff

def days_in(year):
    """The days of `year` by Python's own Gregorian calendar, apart from
    ZELT's (base/calendar.h)."""
    return 366 if calendar.isleap(year) else 365

lists = {}
root = os.path.join(data, "fsxnet")
for year in sorted(os.listdir(root)):
    if year.isdigit():
        for name in os.listdir(os.path.join(root, year)):
            m = re.fullmatch(r"FSXNET\.(\d{3})", name)
            if m:
                lists[(int(year), int(m.group(1)))] = os.path.join(root, year, name)

def before(year, day):
    return (year, day - 7) if day >= 7 else (year - 1, day - 7 + days_in(year - 1))

def zipped(d, day, path, data=None):
    member = os.path.join(d, "member")
    os.mkdir(member)
    with open(os.path.join(member, "FSXNET.%03d" % day), "wb") as g:
        g.write(data if data is not None else open(path, "rb").read())
    subprocess.run(["zip", "-q", "-X", "-9", os.path.join(d, "FSXNET.Z%02d" % (day % 100)),
                    "FSXNET.%03d" % day], cwd=member, check=True)
    subprocess.run(["rm", "-rf", member], check=True)

def case(kind, n):
    d = os.path.join(work, "%s%03d" % (kind, n))
    os.mkdir(d)
    return d

n = 0
for (year, day), path in sorted(lists.items()):
    d = case("week", n)
    n += 1
    zipped(d, day, path)
    prev = before(year, day)
    if prev in lists:
        with open(lists[prev], "rb") as f, open(os.path.join(d, "FSXNET.%03d" % prev[1]), "wb") as g:
            g.write(f.read())
    with open(path, "rb") as f, open(os.path.join(d, "want"), "wb") as g:
        g.write(f.read())

weeks = sorted(lists)
for i, (year, day) in enumerate(weeks[:3]):
    d = case("first", i)
    zipped(d, day, lists[(year, day)])

# A list whose body lost a byte: its header's CRC no longer fits; last
# week's real list beside it.
year, day = next(w for w in weeks[len(weeks) // 2:] if before(*w) in lists)
d = case("badcrc", 0)
raw = open(lists[(year, day)], "rb").read()
cut = raw.index(b"\n") + 10
zipped(d, day, None, raw[:cut] + raw[cut + 1:])
open(os.path.join(d, "FSXNET.%03d" % before(year, day)[1]), "wb").write(open(lists[before(year, day)], "rb").read())

# Four weeks in a row within one year: the first zipped, three nodediffs.
chains = 0
for (year, day) in weeks:
    run = [(year, day + 7 * k) for k in range(4)]
    if day < 14 or not all(w in lists for w in run):
        continue
    d = case("chain", chains)
    zipped(d, day, lists[run[0]])
    for a, b in zip(run, run[1:]):
        diff = make_nodediff.make_diff(make_nodediff.text_lines(lists[a]),
                                       make_nodediff.text_lines(lists[b]))
        open(os.path.join(d, "NODEDIFF.%03d" % b[1]), "wb").write(diff)
    want = open(lists[run[-1]], "rb").read()
    if b"\n" in want.replace(b"\r\n", b""):
        want = want.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    open(os.path.join(d, "want"), "wb").write(want)
    open(os.path.join(d, "args"), "w").write("/Z" if want.endswith(b"\x1a") else "")
    open(os.path.join(d, "name"), "w").write("FSXNET.%03d" % run[-1][1])
    chains += 1
    if chains == 3:
        break
PY

weeks=0 bad=0
for d in "$work"/week???; do
  weeks=$((weeks + 1))
  name="$(basename "$(cd "$d" && ls FSXNET.Z??)")"
  list="$(cd "$d" && python3 -c 'import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist()[0])' "$name")"
  run_headless "$d" /IFSXNET /OFSXNET /C /K
  if [ "$status" -ne 0 ] || ! cmp -s "$d/$list" "$d/want" ||
    [ "$(listing "$d" | grep -v '^want$')" != "$list" ]; then
    echo "FAIL - $(basename "$d") $list (exit $status): $(listing "$d" | tr '\n' ' ')" >&2
    bad=$((bad + 1))
  fi
done
echo "installed $weeks real full lists"
check "every fsxNet week installed from its zipped full list, /C /K leaving only it" [ "$bad" -eq 0 ]
check "the fsxNet weeks were all found" [ "$weeks" -ge 400 ]

bad=0
for d in "$work"/first???; do
  list="FSXNET.$(cd "$d" && ls FSXNET.Z?? | python3 -c 'import sys,zipfile; print(zipfile.ZipFile(sys.stdin.read().strip()).namelist()[0][-3:])')"
  run_headless "$d" /IFSXNET /OFSXNET /C
  [ "$status" -eq 0 ] && [ -f "$d/$list" ] || bad=$((bad + 1))
done
check "a first install from the archive alone" [ "$bad" -eq 0 ]

d="$work/badcrc000"
before="$(cd "$d" && sha256sum FSXNET.*)"
run_headless "$d" /IFSXNET /OFSXNET /C /K
check "a spoilt full list ends with 7" [ "$status" -eq 7 ]
check "a spoilt full list installs nothing and erases nothing" \
  [ "$(cd "$d" && sha256sum FSXNET.*)" = "$before" ]

chains=0 bad=0
for d in "$work"/chain???; do
  chains=$((chains + 1))
  # shellcheck disable=SC2046
  run_headless "$d" /IFSXNET /OFSXNET /C /K $(cat "$d/args")
  name="$(cat "$d/name")"
  if [ "$status" -ne 0 ] || ! cmp -s "$d/$name" "$d/want" ||
    [ "$(listing "$d" | grep -Ev '^(want|args|name)$')" != "$name" ]; then
    echo "FAIL - $(basename "$d") (exit $status): $(listing "$d" | tr '\n' ' ')" >&2
    bad=$((bad + 1))
  fi
done
check "catch-ups from a zipped full list through three nodediffs" [ "$bad" -eq 0 ]
check "the catch-ups were found" [ "$chains" -ge 1 ]
finish
