#!/usr/bin/env bash
# Inputs that are missing, read-only, directories, FIFOs or devices.  A
# previous nodelist or a nodediff that cannot be opened skips the pass (exit
# 0); a nodediff name that finds no ordinary file ends the run with 1.  No
# case may hang, change an input or leave a file behind.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

# scenario NAME EXPECTED_EXIT SETUP: the example in a fresh directory, SETUP
# run there (with $d set), then zelt /C /K; the inputs that are ordinary files
# must stay as they were (a skipped pass erases nothing).
scenario() {
  local name="$1" expected="$2" setup="$3"
  d="$(new_scratch)"
  put_example "$d"
  (cd "$d" && eval "$setup")
  remember_inputs "$d"
  run_bounded "$d" /C /K
  check "$name: exit $expected" [ "$status" -eq "$expected" ]
  check_nothing_lost "$d" "$name"
}

scenario "previous nodelist missing" 0 "rm NODELIST.345"
scenario "previous nodelist read-only" 0 "chmod a-w NODELIST.345"
scenario "previous nodelist is a directory" 0 "rm NODELIST.345 && mkdir NODELIST.345"
scenario "previous nodelist is a FIFO" 0 "rm NODELIST.345 && mkfifo NODELIST.345"
scenario "previous nodelist is a device" 0 "rm NODELIST.345 && ln -s /dev/zero NODELIST.345"
scenario "nodediff read-only" 0 "chmod a-w NODEDIFF.352"
scenario "nodediff missing" 1 "rm NODEDIFF.352"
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
