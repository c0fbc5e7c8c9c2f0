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
