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

# The changes a case makes to its copy, each with the copy's directory first:
# an include in FILE (a new one, probe.cc, probe_test.cc or probe.h, holds
# a line of its own before it; run/main.cc gets it at its end), FOLDER's
# line of src/layers made to name the folders BELOW, a new folder whose
# code includes text/.
change_include() {  # change_include DIR FILE HEADER
  [ -e "$1/src/$2" ] || echo "// A probe of the layers." >"$1/src/$2"
  echo "#include \"$3\"" >>"$1/src/$2"
}
change_line() {  # change_line DIR FOLDER BELOW...
  local dir="$1" folder="$2"
  shift 2
  sed -i "s/^$folder .*/$folder $*/" "$dir/src/layers"
}
change_folder() {  # change_folder DIR NAME
  mkdir "$1/src/$2"
  echo '#include "text/ascii.h"' >"$1/src/$2/$2.cc"
}

# "CHANGE; CHANGE...|STATUS|TEXT": a copy with those changes makes
# check-layers end with STATUS and write a line holding TEXT.
ok="layers: every include points down"
cases=(
  "|0|$ok"
  "include update/probe.cc run/command_line.h|1|src/update/probe.cc:2: update/ may not include run/command_line.h"
  "include update/probe.h run/command_line.h|1|src/update/probe.h:2: update/ may not include run/command_line.h"
  "include screen/probe.cc update/path_text.h|1|screen/ may not include update/path_text.h"
  "include crc/probe.cc archive/archive.h|1|crc/ may not include archive/archive.h"
  "include text/probe.cc platform/clock.h|1|text/ may not include platform/clock.h"
  "include update/probe.cc testing/memory_disk.h|1|update/ may not include testing/memory_disk.h"
  "include update/probe_test.cc testing/memory_disk.h|0|$ok"
  "include run/main.cc testing/memory_disk.h|0|$ok"
  "include run/probe.cc text/ascii.h|0|$ok"
  "line base platform update|1|src/layers: base builds on itself (a cycle)"
  "line run check screen gui|1|src/layers: gui is built on but has no line of its own"
  "line screen base|1|screen/ may not include tui/"
  # A new arrow is one edit of src/layers: crc on archive lets crc/
  # include archive/, and every folder above it still passes.
  "include crc/probe.cc archive/archive.h; line crc base archive|0|$ok"
  # A folder of code that src/layers does not name would get no library.
  "folder extra|1|src/extra/: no line in src/layers"
)
for c in "${cases[@]}"; do
  IFS='|' read -r changes want text <<<"$c"
  d="$(new_tree)"
  IFS=';' read -r -a steps <<<"$changes"
  for step in "${steps[@]}"; do
    read -r -a words <<<"$step"
    "change_${words[0]}" "$d" "${words[@]:1}"
  done
  run_check "$d"
  check_case "${changes:-the tree as it is}" "$want" "$text"
done

finish
