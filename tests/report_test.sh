#!/usr/bin/env bash
# /R and /RJ with the real binary: the bundled example's report on standard
# output headless and, on a terminal, behind the screen given back (and in a
# file when standard output is redirected); the new list the same as without
# /R; a catch-up of three weeks gives three sections in order; a week that
# fails its CRC check gets no section, the weeks before it keep theirs.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

EXAMPLE_REPORT='# NODELIST.352, day 352: ;A ZeltNet Nodelist for Friday, December 18, 2026 -- Day number 352 : 21642
# 1 added, 1 removed, 1 changed
- 99:1/3 Old_Mill_BBS, Testville_XX, Cid_Demo
~ 99:1/4 flags: IBN -> CM,IBN
+ 99:2/3 Night_Owl_BBS, Lakeside_XX, Gus_Invented'

# Headless: the report is all of standard output, and the list is the same.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /Q /C /Z /R
check "headless /R: exit 0" [ "$status" -eq 0 ]
check "headless /R: the report is the example's" [ "$out" = "$EXAMPLE_REPORT" ]
check "headless /R: the new list is the expected one" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"

d="$(new_scratch)"
put_example "$d"
run_headless "$d" /Q /C /Z
check "headless without /R: nothing on standard output" [ -z "$out" ]

# A reader that has gone before the report is written: the run and its
# exit code are as without it.
d="$(new_scratch)"
put_example "$d"
status=0
(cd "$d" && setsid -w "$ZELT" /R </dev/null | { exec 0<&-; sleep 0.5; }; exit "${PIPESTATUS[0]}") ||
  status=$?
check "/R into a closed pipe: exit 0" [ "$status" -eq 0 ]
check "/R into a closed pipe: the new list is made" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# A report that cannot be written is no success: to a full disk or a closed
# standard output the run ends with 2 and says so on standard error; the
# list is made all the same.
for where in full closed; do
  d="$(new_scratch)"
  put_example "$d"
  status=0
  if [ "$where" = full ]; then
    (cd "$d" && exec setsid -w "$ZELT" /R </dev/null >/dev/full 2>"$d.err") || status=$?
    why="No space left on device"
  else
    (cd "$d" && exec setsid -w "$ZELT" /R </dev/null >&- 2>"$d.err") || status=$?
    why="Bad file descriptor"
  fi
  check "/R to a $where standard output: exit 2" [ "$status" -eq 2 ]
  check "/R to a $where standard output: one line says why" \
    [ "$(cat "$d.err")" = "zelt: Unable to write the report (standard output: $why)" ]
  check "/R to a $where standard output: the new list is made" \
    cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)
done

# /RJ: valid JSON, one object a line, the week first.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /rj
check "headless /RJ: exit 0" [ "$status" -eq 0 ]
check "headless /RJ: the week and its three entries as JSON lines" python3 - "$out" <<'PY'
import json, sys
rows = [json.loads(line) for line in sys.argv[1].split("\n")]
week, *entries = rows
assert week["list"] == "NODELIST.352" and week["day"] == 352, week
assert (week["added"], week["removed"], week["changed"]) == (1, 1, 1), week
got = [(e["change"], e["address"]) for e in entries]
assert got == [("removed", "99:1/3"), ("changed", "99:1/4"), ("added", "99:2/3")], got
assert entries[1]["changes"] == {"flags": {"old": "IBN", "new": "CM,IBN"}}, entries[1]
assert entries[2]["name"] == "Night_Owl_BBS" and entries[2]["sysop"] == "Gus_Invented"
PY

# On a terminal: the report follows the screen given back (its last clear
# and home), with the terminal's CR LF.
d="$(new_scratch)"
put_example "$d"
run_on_terminal "$d" /Q /C /Z /R
check "terminal /R: exit 0" [ "$status" -eq 0 ]
check "terminal /R: the mode is given back" grep -qx restored "$screen.mode"
check "terminal /R: the report follows the given-back screen" python3 - "$screen" "$EXAMPLE_REPORT" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
give_back = b"\x1b[0m\x1b[?25h\x1b[2J\x1b[H"
at = data.rfind(give_back)
assert at >= 0, "the screen was never given back"
tail = data[at + len(give_back):].replace(b"\r\n", b"\n")
want = sys.argv[2].encode() + b"\n"
assert tail == want, tail
assert data.find(b"# NODELIST.352") > at, "report text before the screen was given back"
PY
check "terminal /R: the new list is the expected one" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"

# On a terminal with standard output redirected: the screen on the terminal,
# the report alone in the file.
d="$(new_scratch)"
put_example "$d"
screen="$d.screen"
status=0
(cd "$d" && python3 "$SRC/tests/pty_run.py" --keys "   " "$screen" \
  bash -c 'exec "$0" /Q /C /Z /R >report.txt' "$ZELT") >/dev/null 2>&1 || status=$?
check "terminal /R into a file: exit 0" [ "$status" -eq 0 ]
check "terminal /R into a file: the file holds the report alone" \
  cmp -s "$d/report.txt" <(printf '%s\n' "$EXAMPLE_REPORT")
check_shown_quiet() { grep -aqF "Processing NodeDiff" "$screen"; }
check "terminal /R into a file: the screen was drawn" check_shown_quiet
check "terminal /R into a file: no report on the terminal" bash -c "! grep -aqF 'Night_Owl' '$screen'"

# A catch-up of three weeks: NODELIST.331 with the nodediffs of 338, 345 and
# 352.  Week 338 adds 99:2/1, week 345 adds 99:2/2, week 352 is the example.
weeks="$(new_scratch)"
python3 - "$SRC/examples/NODELIST.345" "$weeks" <<'PY'
import binascii, sys
lines = open(sys.argv[1], "rb").read().rstrip(b"\x1a").split(b"\r\n")[:-1]
def write(day, body_lines):
    body = b"".join(line + b"\r\n" for line in body_lines)
    header = b";A ZeltNet Nodelist -- Day number %03d : %05d\r\n" % (day, binascii.crc_hqx(body, 0))
    open("%s/NODELIST.%03d" % (sys.argv[2], day), "wb").write(header + body)
write(331, lines[1:-2])
write(338, lines[1:-1])
PY
python3 "$SRC/tools/make_nodediff.py" "$weeks/NODELIST.331" "$weeks/NODELIST.338" "$weeks/NODEDIFF.338"
python3 "$SRC/tools/make_nodediff.py" "$weeks/NODELIST.338" "$SRC/examples/NODELIST.345" \
  "$weeks/NODEDIFF.345"
d="$(new_scratch)"
cp "$weeks/NODELIST.331" "$weeks/NODEDIFF.338" "$weeks/NODEDIFF.345" "$SRC/examples/NODEDIFF.352" "$d/"
run_headless "$d" /Q /C /R
check "three weeks: exit 0" [ "$status" -eq 0 ]
check "three weeks: three sections, in the order made" \
  [ "$(printf '%s\n' "$out" | grep '^# NODELIST' | cut -d, -f1)" = "$(printf '# NODELIST.%s\n' 338 345 352)" ]
check "three weeks: 338 adds 99:2/1" bash -c "printf '%s\n' \"\$0\" | sed -n '2,3p' | grep -qx '+ 99:2/1 Lakeview, Lakeside_XX, Eve_Fictional'" "$out"
check "three weeks: 345 adds 99:2/2" bash -c "printf '%s\n' \"\$0\" | grep -A2 '^# NODELIST.345' | grep -qx '+ 99:2/2 Boathouse, Lakeside_XX, Fay_Madeup'" "$out"
check "three weeks: 352's section is the example's" \
  [ "$(printf '%s\n' "$out" | sed -n '/^# NODELIST.352/,$p')" = "$EXAMPLE_REPORT" ]
check "three weeks: the lists are those of a run without /R" \
  cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# The third week fails its CRC check: exit 7, the two weeks before it are
# reported, the marked week is not.
d="$(new_scratch)"
cp "$weeks/NODELIST.331" "$weeks/NODEDIFF.338" "$weeks/NODEDIFF.345" "$SRC/examples/NODEDIFF.352" "$d/"
sed -i 's/Day number 352 : 21642/Day number 352 : 21643/' "$d/NODEDIFF.352"
run_headless "$d" /C /R /S  # /S: no bell byte on standard output before the report
check "a failing third week: exit 7" [ "$status" -eq 7 ]
check "a failing third week: the sections of 338 and 345 only" \
  [ "$(printf '%s\n' "$out" | grep '^# NODELIST' | cut -d, -f1)" = "$(printf '# NODELIST.%s\n' 338 345)" ]
finish
