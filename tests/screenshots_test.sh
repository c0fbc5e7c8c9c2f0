#!/usr/bin/env bash
# The pictures in docs/screens/ are the screens the program draws now:
# redrawing them from the current build gives the committed files byte for
# byte, twice over (nothing in them depends on the date or the machine).
# After a change to a screen, run scripts/screenshots and commit the result.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
# The pictures are drawn with the UTF-8 box characters; a machine without
# LANG (POSIX locale) would rightly get ASCII ones.
export LC_ALL=C.UTF-8

build="$ZELT_BUILD"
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
  run_built zelt_pictures --text "$1" "$SRC/examples" | grep -qF "$2"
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

# The pictures are what the program shows on a terminal: zelt itself runs in
# an 80x25 tmux window over the same files, and the window's text is the
# picture's text (colours are the same cells' attributes, checked by the
# screen tests).  Skipped without tmux.
if command -v tmux >/dev/null; then
  socket="zelt-pictures-$$"
  tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
  on_terminal() {  # on_terminal SCENE DIR ARGS...: the scene's window as zelt draws it
    local scene="$1" dir="$2"
    shift 2
    local want got i
    want="$(run_built zelt_pictures --text "$scene" "$SRC/examples" | sed 's/ *$//')"
    tmux_ new-session -d -x 80 -y 25 -s "$scene" \
      "cd '$dir' && TERM=xterm-256color '$ZELT' $*; sleep 60"
    for i in $(seq 1 300); do
      got="$(tmux_ capture-pane -p -t "$scene" | sed 's/ *$//')"
      [ "$got" = "$want" ] && break
      sleep 0.1
    done
    tmux_ kill-session -t "$scene"
    if [ "$got" != "$want" ]; then
      echo "the terminal showed:" >&2
      printf '%s\n' "$got" >&2
      diff <(echo "$want") <(echo "$got") | head -20 >&2 || true
      return 1
    fi
  }
  help_dir="$(new_scratch)"
  error_dir="$(new_scratch)"
  put_example "$error_dir"
  cp "$SRC/examples/expected/NODELIST.352" "$error_dir/"
  crc_dir="$(new_scratch)"
  cp "$SRC/examples/NODELIST.345" "$crc_dir/"
  sed 's/Night_Owl_BBS/Night_Owl_BB5/' "$SRC/examples/NODEDIFF.352" >"$crc_dir/NODEDIFF.352"
  check "help.svg is the help screen zelt shows" on_terminal help "$help_dir" HELP
  check "error.svg is the error box zelt shows" on_terminal error "$error_dir"
  check "crc.svg is the CRC checkpoint zelt shows" on_terminal crc "$crc_dir" /C
  tmux_ kill-server 2>/dev/null || true
else
  skip_part "tmux is not installed: the pictures are not compared with a terminal"
fi
finish
