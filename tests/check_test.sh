#!/usr/bin/env bash
# zelt --check as a sysop runs it: the bundled example list gives its summary
# line alone (nothing under --quiet), on a terminal too, where nothing is
# drawn; a damaged copy its problem and exit 9 or 7; a zipped copy is named
# with its member; every ending that is no success names its file and
# reason: a file not read, no file named, output that cannot be written,
# memory that runs out.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

d="$(new_scratch)"
cp "$SRC/examples/NODELIST.345" "$d/"
summary='NODELIST.345: CRC header 12699, computed 12699 (ok); 9 entries; 0 errors, 0 warnings, 0 notes'

run_headless_apart "$d" --check NODELIST.345
check "a good list: exit 0" [ "$status" -eq 0 ]
check "a good list: its summary line alone" [ "$stdout_text" = "$summary" ]
check "a good list: nothing on standard error" [ -z "$stderr_text" ]
run_headless_apart "$d" --check --quiet NODELIST.345
check "a good list with --quiet: exit 0, nothing written" \
  [ "$status" -eq 0 -a -z "$stdout_text" -a -z "$stderr_text" ]

# On a terminal the lines are written as they are: no screen, no escape
# sequence, the terminal's mode as it was.
status=0
(cd "$d" && python3 "$SRC/tests/pty_run.py" "$d/pty.out" "$ZELT" --check NODELIST.345) || status=$?
check "on a terminal: exit 0" [ "$status" -eq 0 ]
check "on a terminal: the summary line and nothing else" \
  [ "$(tr -d '\r' <"$d/pty.out")" = "$summary" ]
check "on a terminal: its mode given back" [ "$(cat "$d/pty.out.mode")" = restored ]

# A node line copied twice: its duplicate (an error, exit 9); the copy
# also changes the CRC in a second file (exit 7); together: 7.
python3 - "$d" <<'EOF'
import sys
d = sys.argv[1]
data = open(d + "/NODELIST.345", "rb").read()
lines = data.split(b"\r\n")
node = next(i for i, l in enumerate(lines) if l.startswith(b",") and i > 3)
twice = lines[:node + 1] + [lines[node]] + lines[node + 1:]
open(d + "/TWICE.345", "wb").write(b"\r\n".join(twice))
open(d + "/line", "w").write(str(node + 2))
EOF
run_headless_apart "$d" --check TWICE.345
check "an address twice: exit 7 (the copy changed the CRC too)" [ "$status" -eq 7 ]
check "an address twice: the crc line first" \
  [ "$(sed -n 1p <<<"$stdout_text")" = "TWICE.345:1: crc: error: header CRC 12699, computed $(
    python3 -c '
import binascii, sys
body = open(sys.argv[1], "rb").read().split(b"\n", 1)[1].rstrip(b"\x1a")
print("%05d" % binascii.crc_hqx(body, 0))' "$d/TWICE.345")" ]
check "an address twice: its duplicate line names the line" \
  grep -q "^TWICE.345:$(cat "$d/line"): duplicate: error: node .* listed twice (first on line $(($(cat "$d/line") - 1)))$" <<<"$stdout_text"

# The example zipped as the network ships it: the member is checked and
# named, and the JSON says the same.
python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/NODELIST.Z45", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[1] + "/NODELIST.345", "NODELIST.345")' "$d"
run_headless_apart "$d" --check NODELIST.Z45
check "a zipped list: exit 0 and the member named" \
  [ "$status" -eq 0 -a "$stdout_text" = "${summary/NODELIST.345/NODELIST.Z45(NODELIST.345)}" ]
run_headless_apart "$d" --check --json NODELIST.Z45
check "a zipped list as JSON" python3 -c '
import json, sys
o = json.loads(sys.argv[1])
sys.exit(0 if (o["kind"], o["file"], o["member"], o["crc"], o["entries"], o["errors"]) ==
         ("summary", "NODELIST.Z45", "NODELIST.345", "ok", 9, 0) else 1)' "$stdout_text"

# Endings that are no success, each with its file and reason.
mkdir "$d/adir"
run_headless_apart "$d" --check NODELIST.345 missing.345 adir
check "files not read: exit 1" [ "$status" -eq 1 ]
check "files not read: the good one still checked" [ "$stdout_text" = "$summary" ]
check "files not read: each named with its reason" [ "$stderr_text" = "zelt: List not checked (missing.345: not found)
zelt: List not checked (adir: a directory)" ]
run_headless_apart "$d" --check
check "no file named: exit 1 and the usage" [ "$status" -eq 1 -a "$stderr_text" = \
  "zelt: List not checked (--check names no file: zelt --check [--quiet] [--json] FILE...)" ]
status=0
(cd "$d" && "$ZELT" --check NODELIST.345 >/dev/full 2>"$d/err" </dev/null) || status=$?
check "output to a full disk: exit 2 and its line" [ "$status" -eq 2 -a "$(cat "$d/err")" = \
  "zelt: Unable to write the check (standard output: No space left on device)" ]
status=0
(cd "$d" && "$ZELT" --check NODELIST.345 >&- 2>"$d/err" </dev/null) || status=$?
check "standard output closed: exit 2 and its line" [ "$status" -eq 2 -a "$(cat "$d/err")" = \
  "zelt: Unable to write the check (standard output: Bad file descriptor)" ]
# A reader that has what it wanted: no loss, no line.
for _ in $(seq 3000); do echo NODELIST.345; done >"$d/many"
first="$(cd "$d" && xargs -a many "$ZELT" --check 2>"$d/err" | head -1)"
check "a reader that leaves early: its line, nothing on standard error" \
  [ "$first" = "$summary" -a ! -s "$d/err" ]
if [ -x "$ZELT_FAULT" ] || [ -n "${ZELT_RUNNER:-}" ]; then
  status=0
  (cd "$d" && ZELT_FAIL_ALLOCATION=1 "$ZELT_FAULT" --check NODELIST.345 2>"$d/err" >"$d/out" \
    </dev/null) || status=$?
  check "memory that runs out: exit 3, the list named" [ "$status" -eq 3 -a ! -s "$d/out" -a \
    "$(cat "$d/err")" = "zelt: MEMORY ALLOCATION ERROR (NODELIST.345: memory ran out while it was read and checked)" ]
else
  skip_part "no zelt_fault_injection build beside $ZELT"
fi

finish
