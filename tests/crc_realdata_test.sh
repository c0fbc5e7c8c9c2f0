#!/usr/bin/env bash
# Real nodelists made by zelt from a nodediff and checked with /C: every
# CFido list one week after another (stored with LF alone; zelt writes CR LF,
# and the CRC holds), the bad NODELIST.093 marked, and fsxNet lists likewise.
# Skipped when the shared real data is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

find_real_data
[ -d "$data/cfido" ] || skip_all "no CFido nodelists in $data"
maker="$SRC/tools/make_nodediff.py"

MARKER=';A This NODELIST file has an improper CRC!'

# The lines of list $1 as zelt writes a new list without /Z: read up to a
# Ctrl-Z, CR bytes dropped, every line ended with CR LF.
as_written() {
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read().split(b"\x1a")[0].replace(b"\r", b"")
lines = data.split(b"\n")
if lines[-1] == b"":
    lines.pop()
sys.stdout.buffer.write(b"".join(line + b"\r\n" for line in lines))' "$1"
}

# run_pair OLD NEW STEM: makes the nodediff from OLD to NEW, runs zelt /C on
# a copy of OLD named STEM.<old day>, and leaves the result in $d.
run_pair() {
  local old="$1" new="$2" stem="$3"
  d="$(new_scratch)"
  cp "$old" "$d/$stem.${old##*.}"
  chmod u+w "$d/$stem.${old##*.}"
  python3 "$maker" "$old" "$new" "$d/${stem}DIFF.${new##*.}"
  run_headless "$d" /C "/I1$stem" "/N1${stem}DIFF" "/O1$stem"
  result="$d/$stem.${new##*.}"
}

# Every pair of CFido lists seven days apart in the same year.
pairs=0
for new in "$data"/cfido/*/NODELIST.*; do
  day="${new##*.}"
  old_day=$(printf '%03d' $((10#$day - 7)))
  old="$(dirname "$new")/NODELIST.$old_day"
  [ -f "$old" ] || continue
  run_pair "$old" "$new" NODELIST
  pairs=$((pairs + 1))
  name="cfido/$(basename "$(dirname "$new")")/NODELIST.$day"
  if [ "$name" = cfido/1998/NODELIST.093 ]; then
    check "$name from a diff is a genuinely bad list: exit 7" [ "$status" -eq 7 ]
    check "$name is marked" [ "$(tail -c 42 "$result")" = "$MARKER" ]
  else
    check "$name from a diff verifies: exit 0" [ "$status" -eq 0 ]
    check "$name from a diff is the stored list with CR LF" cmp -s "$result" <(as_written "$new")
  fi
done
check "CFido pairs were found" [ "$pairs" -gt 5 ]

# fsxNet: every tenth pair seven days apart in the same year.
pairs=0
count=0
for new in "$data"/fsxnet/*/FSXNET.*; do
  day="${new##*.}"
  [ "$((10#$day))" -gt 7 ] || continue
  old="$(dirname "$new")/FSXNET.$(printf '%03d' $((10#$day - 7)))"
  [ -f "$old" ] || continue
  count=$((count + 1))
  [ $((count % 10)) -eq 1 ] || continue
  run_pair "$old" "$new" FSXNET
  pairs=$((pairs + 1))
  check "fsxnet/${new#"$data"/fsxnet/} from a diff verifies: exit 0" [ "$status" -eq 0 ]
  check "fsxnet/${new#"$data"/fsxnet/} from a diff is the stored list" \
    cmp -s "$result" <(as_written "$new")
done
check "fsxNet pairs were found" [ "$pairs" -gt 5 ]

finish
