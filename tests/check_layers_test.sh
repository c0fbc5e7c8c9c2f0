#!/usr/bin/env bash
# scripts/check-layers over copies of src/ with one change each: it passes
# the tree as it is, fails on an include that points up or sideways, lets a
# unit test (and main.cc alone besides) include testing/, follows a new
# arrow written once in src/layers, and fails on a cycle there, on a folder
# named there without a line and on a folder of code with none.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

# A copy of the source tree and the script, in a fresh scratch; prints its
# directory.
new_tree() {
  local d
  d="$(new_scratch)"
  mkdir "$d/scripts"
  cp "$SRC/scripts/check-layers" "$d/scripts/"
  cp -r "$SRC/src" "$d/src"
  echo "$d"
}
# Runs the copy's check-layers: its status in $status, what it wrote on
# standard output and standard error in $said.
run_check() {
  status=0
  said="$(bash "$1/scripts/check-layers" 2>&1)" || status=$?
}
# check_case DESCRIPTION STATUS TEXT: the last run ended with STATUS and
# wrote a line holding TEXT.
check_case() {
  check "$1: exit $2" [ "$status" -eq "$2" ]
  check "$1: says \"$3\"" grep -qF -- "$3" <<<"$said"
}

d="$(new_tree)"
run_check "$d"
check_case "the tree as it is" 0 "layers: every include points down"

# One include in a file of the copy, a new one (probe.cc, probe_test.cc,
# probe.h) after a line of its own or run/main.cc at its end:
# "FILE|HEADER|STATUS|TEXT".
cases=(
  "update/probe.cc|run/command_line.h|1|src/update/probe.cc:2: update/ may not include run/command_line.h"
  "update/probe.h|run/command_line.h|1|src/update/probe.h:2: update/ may not include run/command_line.h"
  "screen/probe.cc|update/path_text.h|1|screen/ may not include update/path_text.h"
  "crc/probe.cc|archive/archive.h|1|crc/ may not include archive/archive.h"
  "text/probe.cc|platform/clock.h|1|text/ may not include platform/clock.h"
  "update/probe.cc|testing/memory_disk.h|1|update/ may not include testing/memory_disk.h"
  "update/probe_test.cc|testing/memory_disk.h|0|layers: every include points down"
  "run/main.cc|testing/memory_disk.h|0|layers: every include points down"
  "run/probe.cc|text/ascii.h|0|layers: every include points down"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file header want text <<<"$c"
  d="$(new_tree)"
  [ -e "$d/src/$file" ] || echo "// A probe of the layers." >"$d/src/$file"
  echo "#include \"$header\"" >>"$d/src/$file"
  run_check "$d"
  check_case "$file including $header" "$want" "$text"
done

# One line of src/layers changed: "FOLDER|ITS NEW LINE|STATUS|TEXT".
cases=(
  "base|base platform update|1|src/layers: base builds on itself (a cycle)"
  "run|run check screen gui|1|src/layers: gui is built on but has no line of its own"
  "screen|screen base|1|screen/ may not include tui/"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder new want text <<<"$c"
  d="$(new_tree)"
  sed -i "s/^$folder .*/$new/" "$d/src/layers"
  run_check "$d"
  check_case "src/layers with \"$new\"" "$want" "$text"
done

# A new arrow is one edit of src/layers: update on crc lets update/ include
# crc/, and check/ and run/ above it still pass.
d="$(new_tree)"
echo '#include "crc/crc16.h"' >"$d/src/update/probe.cc"
run_check "$d"
check_case "update/ including crc/ before the arrow" 1 "update/ may not include crc/crc16.h"
sed -i 's/^update .*/update archive base crc/' "$d/src/layers"
run_check "$d"
check_case "update/ including crc/ after the arrow" 0 "layers: every include points down"

# A folder of code that src/layers does not name would get no library.
d="$(new_tree)"
mkdir "$d/src/extra"
echo '#include "text/ascii.h"' >"$d/src/extra/extra.cc"
run_check "$d"
check_case "a folder without a line" 1 "src/extra/: no line in src/layers"

finish
