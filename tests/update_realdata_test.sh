#!/usr/bin/env bash
# Real nodelists: for every pair of lists one week apart in the shared real
# data (fsxNet and CFido), a nodediff made from the two (tools/make_nodediff.py)
# and applied by zelt reproduces the newer list byte for byte.  zelt writes
# CR LF, so an LF-only list is compared after CR LF conversion; /Z is given
# when the newer list ends in Ctrl-Z.  The fsxNet pairs run again with their
# nodediffs zipped and ARC-packed.  Skipped when the data is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

find_real_data

work="$(new_scratch)"
# Lays out one directory per pair: NODELIST.123 (the older list as it is),
# NODEDIFF.130 (made here), want (the newer list as zelt must write it) and
# args (the switches); prints the directories.
python3 - "$data" "$work" "$SRC/tools" <<'PY'
import calendar, os, re, sys
data, work, tools = sys.argv[1:4]
sys.path.insert(0, tools)
import make_nodediff

def days_in(year):
    """The days of `year` by Python's own Gregorian calendar, apart from
    ZELT's (base/calendar.h)."""
    return 366 if calendar.isleap(year) else 365

pairs = []
for net, prefix in (("fsxnet", "FSXNET"), ("cfido", "NODELIST")):
    lists = {}
    root = os.path.join(data, net)
    for year in sorted(os.listdir(root)):
        if not year.isdigit():
            continue
        for name in os.listdir(os.path.join(root, year)):
            m = re.fullmatch(prefix + r"\.(\d{3})", name)
            if m:
                lists[(int(year), int(m.group(1)))] = os.path.join(root, year, name)
    for (year, day), path in sorted(lists.items()):
        nxt = (year, day + 7) if day + 7 <= days_in(year) else (year + 1, day + 7 - days_in(year))
        if nxt in lists:
            pairs.append((net, path, lists[nxt]))

for n, (net, old, new) in enumerate(pairs):
    d = os.path.join(work, "pair%03d" % n)
    os.mkdir(d)
    with open(old, "rb") as f, open(os.path.join(d, "NODELIST.123"), "wb") as g:
        g.write(f.read())
    with open(os.path.join(d, "NODEDIFF.130"), "wb") as g:
        g.write(make_nodediff.make_diff(make_nodediff.text_lines(old), make_nodediff.text_lines(new)))
    want = open(new, "rb").read()
    if b"\n" in want.replace(b"\r\n", b""):  # LF-only lines: zelt writes CR LF
        want = want.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    with open(os.path.join(d, "want"), "wb") as g:
        g.write(want)
    with open(os.path.join(d, "args"), "w") as g:
        g.write("/Q /Z" if want.endswith(b"\x1a") else "/Q")
    with open(os.path.join(d, "source"), "w") as g:
        g.write("%s -> %s\n" % (os.path.relpath(old, data), os.path.relpath(new, data)))

# A week issued twice: a nodediff made for one issue is refused by /Q on the
# other (their header lines differ in the CRC).  Three of them suffice.
issues = []
for year in sorted(os.listdir(os.path.join(data, "fsxnet"))):
    sup = os.path.join(data, "fsxnet", year, "superseded")
    if not os.path.isdir(sup):
        continue
    for commit in sorted(os.listdir(sup)):
        for name in os.listdir(os.path.join(sup, commit)):
            final = os.path.join(data, "fsxnet", year, name)
            if os.path.exists(final):
                issues.append((os.path.join(sup, commit, name), final))
for n, (other, final) in enumerate(issues[:3]):
    d = os.path.join(work, "issue%d" % n)
    os.mkdir(d)
    with open(other, "rb") as f, open(os.path.join(d, "NODELIST.123"), "wb") as g:
        g.write(f.read())
    lines = make_nodediff.text_lines(final)
    with open(os.path.join(d, "NODEDIFF.130"), "wb") as g:
        g.write(make_nodediff.make_diff(lines, lines))
    with open(os.path.join(d, "source"), "w") as g:
        g.write("%s against %s\n" % (os.path.relpath(final, data), os.path.relpath(other, data)))
PY
pairs=0
fsx=0
cfido=0
bad=0
for d in "$work"/pair???; do
  pairs=$((pairs + 1))
  case "$(cat "$d/source")" in fsxnet*) fsx=$((fsx + 1)) ;; cfido*) cfido=$((cfido + 1)) ;; esac
  # shellcheck disable=SC2046
  run_headless "$d" $(cat "$d/args")
  if [ "$status" -ne 0 ] || ! cmp -s "$d/NODELIST.130" "$d/want"; then
    echo "FAIL - $(cat "$d/source") (exit $status)" >&2
    bad=$((bad + 1))
  fi
done
echo "applied $pairs real nodediffs ($fsx fsxNet, $cfido CFido)"
check "every real pair reproduced byte for byte" [ "$bad" -eq 0 ]
check "the fsxNet pairs were all found" [ "$fsx" -ge 390 ]
check "the CFido pairs were found" [ "$cfido" -ge 9 ]

# The same fsxNet pairs with their nodediffs packed as a hub sends them:
# zipped (NODEDIFF.Z30) and ARC-packed (NODEDIFF.A30), each holding
# NODEDIFF.130; the newer list comes out byte for byte.
for format in zip arc; do
  if ! command -v "$format" >/dev/null; then
    skip_part "real nodediffs packed with $format: $format is not installed"
    continue
  fi
  packed=0
  bad=0
  for d in "$work"/pair???; do
    case "$(cat "$d/source")" in fsxnet*) ;; *) continue ;; esac
    p="$d.$format"
    mkdir "$p"
    cp "$d/NODELIST.123" "$p/"
    if [ "$format" = zip ]; then
      (cd "$d" && zip -q -X -9 "$p/NODEDIFF.Z30" NODEDIFF.130)
    else
      (cd "$d" && arc a "$p/NODEDIFF.A30" NODEDIFF.130 >/dev/null)
    fi
    packed=$((packed + 1))
    # shellcheck disable=SC2046
    run_headless "$p" $(cat "$d/args") /K
    if [ "$status" -ne 0 ] || ! cmp -s "$p/NODELIST.130" "$d/want" ||
      [ "$(listing "$p")" != NODELIST.130 ]; then
      echo "FAIL - $format: $(cat "$d/source") (exit $status)" >&2
      bad=$((bad + 1))
    fi
  done
  echo "applied $packed real nodediffs packed with $format"
  check "every real fsxNet pair, packed with $format, reproduced byte for byte" [ "$bad" -eq 0 ]
  check "the fsxNet pairs packed with $format were all run" [ "$packed" -ge 390 ]
done

issues=0
for d in "$work"/issue*; do
  [ -d "$d" ] || continue
  issues=$((issues + 1))
  run_on_terminal "$d" /Q
  check "/Q refuses $(cat "$d/source")" [ "$status" -eq 7 -a ! -e "$d/NODELIST.130" ]
done
check "issued-twice weeks were found" [ "$issues" -eq 3 ]

# Missed weeks: runs of three and five consecutive fsxNet weeks of one year,
# with only the first list and every week's nodediff: one run catches up
# every week in between, byte for byte.
chains="$(new_scratch)"
python3 - "$data" "$chains" "$SRC/tools" <<'PY'
import os, re, sys
data, work, tools = sys.argv[1:4]
sys.path.insert(0, tools)
import make_nodediff

def normal(path):
    want = open(path, "rb").read()
    if b"\n" in want.replace(b"\r\n", b""):
        want = want.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return want

root = os.path.join(data, "fsxnet")

def first_chain(length):
    """The first run of `length` consecutive weeks of one year whose new
    lists all end alike (with or without Ctrl-Z): (year, weeks, paths)."""
    for year in sorted(y for y in os.listdir(root) if y.isdigit()):
        days = {int(m.group(1)): os.path.join(root, year, n)
                for n in os.listdir(os.path.join(root, year))
                for m in [re.fullmatch(r"FSXNET\.(\d{3})", n)] if m}
        for first in sorted(days):
            weeks = [first + 7 * i for i in range(length)]
            if all(w in days for w in weeks) and \
                    len({normal(days[w]).endswith(b"\x1a") for w in weeks[1:]}) == 1:
                return year, weeks, [days[w] for w in weeks]
    return None

for length in (3, 5):
    found = first_chain(length)
    if not found:
        continue
    year, weeks, paths = found
    d = os.path.join(work, "chain%d-%s-%03d" % (length, year, weeks[0]))
    os.mkdir(d)
    with open(os.path.join(d, "NODELIST.%03d" % weeks[0]), "wb") as g:
        g.write(open(paths[0], "rb").read())
    # The nodediffs newest first, so that the search meets the oldest last on
    # most file systems; the chain must not depend on it.
    for i in reversed(range(1, length)):
        with open(os.path.join(d, "NODEDIFF.%03d" % weeks[i]), "wb") as g:
            g.write(make_nodediff.make_diff(make_nodediff.text_lines(paths[i - 1]),
                                            make_nodediff.text_lines(paths[i])))
        with open(os.path.join(d, "want.%03d" % weeks[i]), "wb") as g:
            g.write(normal(paths[i]))
    with open(os.path.join(d, "args"), "w") as g:
        g.write("/Q /C /Z" if normal(paths[-1]).endswith(b"\x1a") else "/Q /C")
PY
chained=0
for d in "$chains"/chain*; do
  [ -d "$d" ] || continue
  chained=$((chained + 1))
  # shellcheck disable=SC2046
  run_headless "$d" $(cat "$d/args")
  check "$(basename "$d"): exit 0" [ "$status" -eq 0 ]
  for want in "$d"/want.*; do
    check "$(basename "$d"): NODELIST.${want##*.} caught up byte for byte" \
      cmp -s "$d/NODELIST.${want##*.}" "$want"
  done
done
check "chains of three and five real weeks were found" [ "$chained" -eq 2 ]
finish
