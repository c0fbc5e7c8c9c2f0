#!/usr/bin/env bash
# A nodediff that is a directory, a FIFO or a device (no ordinary file
# matches: exit 1), and FIFOs or devices beside the real one (passed over).
# No case may hang, change an input or leave a file behind.  (A missing or
# read-only one: update_missing_test.sh.)
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

scenario "nodediff is a directory" 1 "rm NODEDIFF.352 && mkdir NODEDIFF.352"
scenario "nodediff is a FIFO" 1 "rm NODEDIFF.352 && mkfifo NODEDIFF.352"
scenario "nodediff is a device" 1 "rm NODEDIFF.352 && ln -s /dev/null NODEDIFF.352"
# A FIFO and a device named like newer nodediffs beside the real one: the
# search passes over them and the pass runs on the ordinary file.
d="$(new_scratch)"
put_example "$d"
mkfifo "$d/NODEDIFF.359"
ln -s /dev/zero "$d/NODEDIFF.366"
run_bounded "$d" /Z
check "FIFO and device beside the nodediff: exit 0" [ "$status" -eq 0 ]
check "FIFO and device beside the nodediff: the list is written from the ordinary file" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"

finish
