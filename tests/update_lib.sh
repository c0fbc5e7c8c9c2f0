# Helpers for the end-to-end tests of the nodelist update.  Source it after
# lib.sh.

EXAMPLE_NEW="$SRC/examples/expected/NODELIST.352"

# The bundled example's new list without its final Ctrl-Z (what a run
# without /Z writes).
expected_without_ctrl_z() {
  head -c -1 "$EXAMPLE_NEW"
}

# Runs zelt on a new pseudo-terminal in directory $1 with the remaining
# arguments, typing a space now and then so that error boxes go at once; sets
# $status, and $screen to the file of the terminal's bytes.
run_on_terminal() {
  local dir="$1"
  shift
  screen="$dir.screen"
  status=0
  (cd "$dir" && python3 "$SRC/tests/pty_run.py" --keys "                    " "$screen" \
    "$ZELT" "$@") >/dev/null 2>&1 || status=$?
}

# check_shown DESCRIPTION TEXT: TEXT appeared on the terminal of the last
# run_on_terminal.
check_shown() {
  check "$1" grep -aqF -- "$2" "$screen"
}

# The files of directory $1, one name a line, sorted (hidden ones too).
listing() {
  (cd "$1" && LC_ALL=C ls -A)
}

# pack FORMAT ARCHIVE MEMBER_FILE: packs MEMBER_FILE (under its own name)
# into ARCHIVE with the archiver of FORMAT; false when that archiver is not
# installed.
pack() {
  local format="$1" archive="$2" member="$3" dir name
  dir="$(dirname "$member")" name="$(basename "$member")"
  case "$format" in
    zip) command -v zip >/dev/null && (cd "$dir" && zip -q -X -9 "$archive" "$name") ;;
    stored-zip) command -v zip >/dev/null && (cd "$dir" && zip -q -X -0 "$archive" "$name") ;;
    arc) command -v arc >/dev/null && (cd "$dir" && arc a "$archive" "$name" >/dev/null) ;;
    7z) command -v 7z >/dev/null && (cd "$dir" && 7z a -bd "$archive" "$name" >/dev/null) ;;
    lha) command -v jlha >/dev/null && (cd "$dir" && jlha a "$archive" "$name" >/dev/null) ;;
  esac
}
