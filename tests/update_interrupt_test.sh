#!/usr/bin/env bash
# An interrupted run (SIGTERM, SIGINT, SIGHUP) while the new nodelist is being
# written leaves neither the list nor its temporary file, and the inputs as
# they were.  A run that ends before its new list is seen fails.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"
. "$SRC/tests/faults_lib.sh"

d="$(new_scratch)"
python3 - "$d" <<'PY'
import sys
d = sys.argv[1]
header = ";A Generated Nodelist -- Day number 123 : 00000"
lines = [header] + [",%d,Generated_BBS,Testville_XX,Sysop,-Unpublished-,300,CM,IBN" % i for i in range(1, 3000000)]
open(d + "/NODELIST.123", "w", newline="").write("".join(l + "\r\n" for l in lines))
open(d + "/NODEDIFF.130", "w", newline="").write(header + "\r\nC%d\r\n" % len(lines))
PY
sums="$(cd "$d" && md5sum NODELIST.123 NODEDIFF.130)"

for sig in TERM INT HUP; do
  start_headless "$d"
  # Wait until the unfinished list is being written (an unnamed file, or a
  # hidden temporary where the file system has none), then interrupt.  A run
  # that ends first fails the test: the interruption was never tried.
  if ! wait_for_temp "$d" NODELIST.130; then
    wait_status
    check "SIG$sig: the run was still writing when its new list was seen" false
    rm -f "$d/NODELIST.130"
    continue
  fi
  kill -s "$sig" "$pid" 2>/dev/null || true
  wait_status
  check "SIG$sig: the run did not end as a success" [ "$status" -ne 0 ]
  check "SIG$sig: no new list, no temporary" [ "$(listing "$d")" = "$(printf 'NODEDIFF.130\nNODELIST.123')" ]
  check "SIG$sig: inputs unchanged" [ "$(cd "$d" && md5sum NODELIST.123 NODEDIFF.130)" = "$sums" ]
done
finish
