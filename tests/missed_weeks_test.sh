#!/usr/bin/env bash
# Missed weeks with the real binary: NODELIST.338 with NODEDIFF.345 and
# NODEDIFF.352 gives NODELIST.345 and NODELIST.352, whichever nodediff the
# directory lists last; /K leaves only this week's list; a wrong second
# nodediff ends the run with 7 after the first week is in place; a stale
# nodediff of another list is passed over in both orders; SIGTERM in
# the second week leaves the first week's list and the second week's inputs.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"
. "$SRC/tests/faults_lib.sh"

MARKER=';A This NODELIST file has an improper CRC!'
weeks="$(new_scratch)"

# The week before the example: the example's list of week 345 without its
# last node, under its own header and CRC; its nodediff to week 345 is made
# by the test's nodediff maker.
python3 - "$SRC/examples/NODELIST.345" "$weeks/NODELIST.338" <<'PY'
import binascii, sys
lines = open(sys.argv[1], "rb").read().rstrip(b"\x1a").split(b"\r\n")[:-1]
body = b"".join(line + b"\r\n" for line in lines[1:-1])
crc = binascii.crc_hqx(body, 0)
header = b";A ZeltNet Nodelist for Friday, December 4, 2026 -- Day number 338 : %05d\r\n" % crc
open(sys.argv[2], "wb").write(header + body + b"\x1a")
PY
python3 "$SRC/tools/make_nodediff.py" "$weeks/NODELIST.338" "$SRC/examples/NODELIST.345" \
  "$weeks/NODEDIFF.345"
cp "$SRC/examples/NODEDIFF.352" "$weeks/"

# The order in which the nodediffs are copied decides which one the search
# meets last on tmpfs (new_listed_scratch); elsewhere the order is what the
# file system makes of it.
# week_dir LAST: a directory with NODELIST.338 and both nodediffs, LAST (345
# or 352) the one the directory lists last; prints the directory.
week_dir() {
  local d first second
  d="$(new_listed_scratch)"
  cp "$weeks/NODELIST.338" "$d/"
  if [ "$1" = 352 ]; then first=352 second=345; else first=345 second=352; fi
  cp "$weeks/NODEDIFF.$second" "$d/"
  cp "$weeks/NODEDIFF.$first" "$d/"
  echo "$d"
}
listed_last() { ls -U "$1" | grep '^NODEDIFF' | tail -n 1; }

seen=""
for last in 352 345; do
  d="$(week_dir "$last")"
  seen="$seen $(listed_last "$d")"
  run_headless "$d" /Q /C /Z
  check "NODEDIFF.$last listed last: exit 0" [ "$status" -eq 0 ]
  check "NODEDIFF.$last listed last: NODELIST.345 is the week's list" \
    cmp -s "$d/NODELIST.345" "$SRC/examples/NODELIST.345"
  check "NODEDIFF.$last listed last: NODELIST.352 is the week's list" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
  check "NODEDIFF.$last listed last: the inputs stay without /K" \
    test -e "$d/NODELIST.338" -a -e "$d/NODEDIFF.345" -a -e "$d/NODEDIFF.352"
done
case "$seen" in
  *NODEDIFF.352*NODEDIFF.345* | *NODEDIFF.345*NODEDIFF.352*) ;;
  *) echo "note - this file system gave one directory order only:$seen" ;;
esac

# /K: each week erases its own inputs once its list is in place and checked.
d="$(week_dir 352)"
run_headless "$d" /Q /C /Z /K
check "/K: exit 0" [ "$status" -eq 0 ]
check "/K: only this week's list is left" test "$(ls "$d")" = NODELIST.352
check "/K: it is the week's list" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"

# A wrong NODEDIFF.352 under /C /K: the first week is in place and right, the
# second is marked, and nothing of the second week is erased.
d="$(week_dir 352)"
sed -i 's/Day number 352 : 21642/Day number 352 : 21643/' "$d/NODEDIFF.352"
run_headless "$d" /C /K
check "a wrong second week: exit 7" [ "$status" -eq 7 ]
check "a wrong second week: NODELIST.345 is in place and right" \
  cmp -s "$d/NODELIST.345" <(head -c -1 "$SRC/examples/NODELIST.345")
check "a wrong second week: NODELIST.352 is marked" \
  cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z |
    sed 's/Day number 352 : 21642/Day number 352 : 21643/'; printf '%s' "$MARKER")
check "a wrong second week: its inputs are kept" test -e "$d/NODELIST.345" -a -e "$d/NODEDIFF.352"
check "a wrong second week: the first week's inputs were erased" \
  test ! -e "$d/NODELIST.338" -a ! -e "$d/NODEDIFF.345"

# A stale nodediff of another list beside this week's, in both creation
# orders on tmpfs (which lists newest first): this week's list is made, the
# stale one is never applied and never erased.
printf ';A OtherNet Nodelist -- Day number 352 : 00000\r\nD1\r\nA1\r\n;A OtherNet stale\r\n' \
  >"$weeks/stale.359"
for stale_first in yes no; do
  d="$(new_listed_scratch)"
  cp "$SRC/examples/NODELIST.345" "$d/"
  if [ "$stale_first" = yes ]; then cp "$weeks/stale.359" "$d/NODEDIFF.359"; fi
  cp "$weeks/NODEDIFF.352" "$d/"
  if [ "$stale_first" = no ]; then cp "$weeks/stale.359" "$d/NODEDIFF.359"; fi
  run_headless "$d" /Z /K
  check "a stale nodediff, made first: $stale_first: exit 0" [ "$status" -eq 0 ]
  check "a stale nodediff, made first: $stale_first: this week's list" \
    cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
  check "a stale nodediff, made first: $stale_first: it is kept, nothing made of it" \
    [ "$(listing "$d" | tr '\n' ' ')" = "NODEDIFF.359 NODELIST.352 " ]
done

# SIGTERM while the second week is written (its nodediff adds 2 000 000
# lines): NODELIST.345 stays, no temporary, every input of the second week.
d="$(week_dir 352)"
python3 - "$SRC/examples/NODELIST.345" "$d/NODEDIFF.352" <<'PY'
import sys
header = open(sys.argv[1], "rb").readline()
with open(sys.argv[2], "wb") as out:
    out.write(header + b"A2000000\r\n")
    out.write(b",9,Filler_BBS,Testville_XX,Sys_Op,-Unpublished-,300,IBN\r\n" * 2000000)
PY
(cd "$d" && sha256sum NODEDIFF.352 >.second.sha256)
start_headless "$d" /K
found=no
for ((i = 0; i < 6000; i++)); do
  if [ -e "$d/NODELIST.345" ] && writing_new_list "$pid" "$d"; then
    found=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
check "SIGTERM: the second week was being written" [ "$found" = yes ]
kill -TERM "$pid" 2>/dev/null || true
wait_status
check "SIGTERM in the second week ends with 143" [ "$status" -eq 143 ]
check "SIGTERM in the second week: NODELIST.345 stays, whole" \
  cmp -s "$d/NODELIST.345" <(head -c -1 "$SRC/examples/NODELIST.345")
check "SIGTERM in the second week: its nodediff is unchanged" \
  bash -c "cd '$d' && sha256sum --quiet -c .second.sha256"
check "SIGTERM in the second week: no NODELIST.352" test ! -e "$d/NODELIST.352"
check "SIGTERM in the second week: no temporary" no_temp_left "$d"
finish
