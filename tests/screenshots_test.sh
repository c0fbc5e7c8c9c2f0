#!/usr/bin/env bash
# The pictures in docs/screens/ are the screens the program draws now:
# redrawing them from the current build gives the committed files byte for
# byte, twice over (nothing in them depends on the date or the machine).
# After a change to a screen, run scripts/screenshots and commit the result.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

build="$(dirname "$ZELT")"
first="$(new_scratch)"
second="$(new_scratch)"
ZELT_BUILD_DIR="$build" bash "$SRC/scripts/screenshots" "$first" >/dev/null
ZELT_BUILD_DIR="$build" bash "$SRC/scripts/screenshots" "$second" >/dev/null
for scene in main error help crc diskerror; do
  check "$scene.svg is committed" test -s "$SRC/docs/screens/$scene.svg"
  check "$scene.svg comes out the same twice" cmp -s "$first/$scene.svg" "$second/$scene.svg"
  if ! check "docs/screens/$scene.svg is what the screens draw now" \
    cmp -s "$first/$scene.svg" "$SRC/docs/screens/$scene.svg"; then
    diff "$SRC/docs/screens/$scene.svg" "$first/$scene.svg" | head -20 >&2 || true
  fi
done
# Each picture is taken at its moment of the run.
shows() {  # shows SCENE TEXT: the scene's screen contains TEXT
  "$build/zelt_pictures" --text "$1" "$SRC/examples" | grep -qF "$2"
}
check "main: the three names" shows main "Current NodeDiff:    NODEDIFF.352"
check "main: the status" shows main "Processing NodeDiff"
check "error: the box" shows error "Nodelist already exists, continuing to next pass"
check "help: the help screen" shows help "Help Screen"
check "crc: the values" shows crc "Computed CRC:"
check "crc: the box" shows crc "CRC mismatch"
check "diskerror: the box" shows diskerror "Disk Write Error."
check "docs/screens/ holds only the pictures scripts/screenshots makes" \
  test "$(cd "$SRC/docs/screens" && echo *)" = "crc.svg diskerror.svg error.svg help.svg main.svg"
finish
