#!/usr/bin/env bash
# The screens on a real terminal (a private tmux server): the main window with
# its title and the pass's names, an error box that a key dismisses, the help
# screen in UTF-8 and in ASCII, a terminal smaller than 80x25 and its resize,
# and a sane terminal after every way the process ends (normal end, Ctrl-C,
# SIGTERM, SIGHUP).  Then the same runs headless: no escape sequence, the same
# files and exit codes.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
# Character positions below count characters, not bytes.
export LC_ALL=C.UTF-8

command -v tmux >/dev/null || skip_all "tmux is not installed"

runs=0
sock="zelt-screen-$$-0"
conf="$scratch_root/tmux.conf"
printf 'set -g status off\nset -g history-limit 0\nset -g default-shell /bin/sh\n' >"$conf"
T() { tmux -L "$sock" -f "$conf" "$@"; }
trap 'T kill-server 2>/dev/null; cleanup_scratch' EXIT

# run_on_terminal META DIR SIZE COMMAND: runs COMMAND (bash) in DIR on a new
# terminal of SIZE (COLSxROWS); when it ends, its exit status and the
# terminal's modes go to META/exit and META/stty.  Ctrl-C reaches the program
# (the shell only traps it, so that it survives to record the status).
run_on_terminal() {
  local meta="$1" dir="$2" size="$3" command="$4"
  # Each run gets a server of its own: a new session on the socket of a server
  # that is still shutting down can fail under load.
  T kill-server 2>/dev/null || true
  runs=$((runs + 1))
  sock="zelt-screen-$$-$runs"
  mkdir -p "$meta"
  T new-session -d -s s -x "${size%x*}" -y "${size#*x}" \
    "cd '$dir' && trap : INT && { $command; } ; echo \$? >'$meta/exit.tmp'; stty -a >'$meta/stty'; mv '$meta/exit.tmp' '$meta/exit'; sleep 600"
}
pane() { T capture-pane -p -t s; }
pane_colours() { T capture-pane -p -e -t s; }
cursor_flag() { T display -p -t s '#{cursor_flag}'; }
cursor_at() { T display -p -t s '#{cursor_x},#{cursor_y}'; }
wait_for_text() {  # TEXT [SECONDS]
  local i
  for ((i = 0; i < ${2:-8} * 10; i++)); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
wait_for_exit() {  # META [SECONDS]
  local i
  for ((i = 0; i < ${2:-15} * 10; i++)); do
    [ -e "$1/exit" ] && return 0
    sleep 0.1
  done
  return 1
}
line() { pane | sed -n "$1p"; }
part() {  # LINE FROM LENGTH: characters of a screen line, FROM counted from 0
  local l
  l="$(line "$1")"
  printf '%s' "${l:$2:$3}"
}
blank_pane() { ! pane | grep -q '[^ ]'; }
sane_after() {  # META DESCRIPTION
  check "$2: echo is back" grep -qE '(^| )echo( |$)' "$1/stty"
  check "$2: canonical mode is back" grep -qE '(^| )icanon( |$)' "$1/stty"
  check "$2: the cursor is shown" [ "$(cursor_flag)" = 1 ]
  check "$2: the screen is left empty" blank_pane
  check "$2: the cursor is at the top-left" [ "$(cursor_at)" = "0,0" ]
}

# --- a pass without its previous nodelist: main window, names, error box ---
d="$(new_scratch)"
cp "$SRC/examples/NODEDIFF.352" "$d/"
m="$d.meta"
run_on_terminal "$m" "$d" 80x25 "LC_ALL=C.UTF-8 '$ZELT' >'$m/stdout'"
if require "the error box shows" wait_for_text "[ Error ]"; then
  check "the title is centred in the top border" \
    [ "$(line 1)" = "╔══════════════════════ ZELT -- NodeDiff Processor, v1.10 ═════════════════════╗" ]
  check "the previous nodelist's name" grep -q '^║Previous NodeList:   NODELIST\.345  ' <<<"$(line 14)"
  check "the nodediff's name" grep -q '^║Current NodeDiff:    NODEDIFF\.352  ' <<<"$(line 15)"
  check "the new nodelist's name" [ "$(part 16 0 35)" = "║Current NodeList:    NODELIST.352 " ]
  # The cursor waits after the new nodelist's name (row 15, column 34); the
  # message has 56 characters, its detail (the nodediff, the list and why)
  # 64: the box is as wide as the detail and covers rows 17-20, columns 12-79.
  check "the box's top border with its title" \
    [ "$(part 18 12 68)" = "┌─────────────────────────────[ Error ]────────────────────────────┐" ]
  check "the message in the box" \
    [ "$(part 19 12 68)" = "│ Error loading Previous NodeList, continuing to next pass         │" ]
  check "the detail in the box, under the message" \
    [ "$(part 20 12 68)" = "│ NODEDIFF.352: NODELIST.345 not found; no earlier list reaches it │" ]
  check "the box's bottom border" [ "$(part 21 12 68)" = "└$(printf '─%.0s' {1..66})┘" ]
  check "the main window beside the box" [ "$(part 19 0 12)" = "║           " ]
  # tmux writes only the colours that change from one cell to the next.
  check "the box is white on red" grep -qF $'\e[97m           \e[41m┌' <<<"$(pane_colours | sed -n 18p)"
  check "the message is yellow on red" \
    grep -qF $'\e[93m Error loading Previous' <<<"$(pane_colours | sed -n 19p)"
  check "the title is black on cyan" \
    grep -qF $'\e[30m\e[46m ZELT -- NodeDiff' <<<"$(pane_colours | sed -n 1p)"
  check "the names are light green on blue" \
    grep -qF $'\e[92mNODELIST.345\e[97m' <<<"$(pane_colours | sed -n 14p)"
  check "the cursor is hidden while the run shows" [ "$(cursor_flag)" = 0 ]
  T send-keys -t s x
  require "a key dismisses the box and the run ends" wait_for_exit "$m" 5 &&
    check "the run ends with 0" [ "$(cat "$m/exit")" = 0 ]
  sane_after "$m" "after a normal end"
  check "standard output got the bell and nothing else" [ "$(od -An -c "$m/stdout" | tr -d ' ')" = '\a' ]
  check "no nodelist is written" [ ! -e "$d/NODELIST.352" ]
fi

# --- Ctrl-C, SIGTERM and SIGHUP while the box shows ---
for how in C-c TERM HUP; do
  d="$(new_scratch)"
  put_example "$d"
  cp "$SRC/examples/expected/NODELIST.352" "$d/"
  m="$d.meta"
  if [ "$how" = C-c ]; then
    # Typed at the terminal: the program must run in the foreground (a
    # background command of a shell ignores SIGINT).
    run_on_terminal "$m" "$d" 80x25 "LC_ALL=C.UTF-8 '$ZELT' /S"
  else
    run_on_terminal "$m" "$d" 80x25 "LC_ALL=C.UTF-8 '$ZELT' /S & echo \$! >'$m/pid'; wait \$! 2>/dev/null"
  fi
  if require "$how: the error box shows" wait_for_text "[ Error ]"; then
    case "$how" in
      C-c) T send-keys -t s C-c ;;
      *) kill -"$how" "$(cat "$m/pid")" ;;
    esac
    require "$how: the process ends" wait_for_exit "$m" 5 || continue
    case "$how" in
      C-c) want=130 ;;
      TERM) want=143 ;;
      HUP) want=129 ;;
    esac
    check "$how: it ends with the signal's status" [ "$(cat "$m/exit")" = "$want" ]
    sane_after "$m" "after $how"
  fi
done

# --- an external compiler gets the terminal in its own mode ---
d="$(new_scratch)"
put_example "$d"
m="$d.meta"
mkdir -p "$d/bin"
cat >"$d/bin/IMNC.EXE" <<SH
#!/bin/sh
stty -a >'$m/stty-compiler'
echo compiler was here
SH
chmod +x "$d/bin/IMNC.EXE"
run_on_terminal "$m" "$d" 80x25 "PATH='$d/bin':\$PATH COMSPEC=/bin/sh LC_ALL=C.UTF-8 '$ZELT' /T"
if require "compiler: the run ends" wait_for_exit "$m" 10; then
  check "compiler: the run ends with 0" [ "$(cat "$m/exit")" = 0 ]
  check "compiler: it ran with echo" grep -qE '(^| )echo( |$)' "$m/stty-compiler"
  check "compiler: it ran in canonical mode" grep -qE '(^| )icanon( |$)' "$m/stty-compiler"
  sane_after "$m" "after a compiler run"
fi

# --- the help screen, in UTF-8 and in ASCII, smaller and resized ---
d="$(new_scratch)"
m="$d.meta"
run_on_terminal "$m" "$d" 80x25 "LC_ALL=C '$ZELT' HELP"
if require "ASCII: the help screen shows" wait_for_text "Press any key to continue."; then
  check "ASCII: the frame is drawn in plain characters" \
    grep -q '^  +=======================* ZELT v1\.10 -- Help Screen =*+$' <<<"$(line 2)"
  check "ASCII: nothing but ASCII reaches the terminal" bash -c '! LC_ALL=C grep -qP "[^\x00-\x7F]" <<<"$1"' _ "$(pane)"
  T send-keys -t s q
  check "ASCII: a key ends the help screen" wait_for_exit "$m" 5
  check "ASCII: help exits 0" [ "$(cat "$m/exit")" = 0 ]
  sane_after "$m" "after the help screen"
fi

d="$(new_scratch)"
m="$d.meta"
run_on_terminal "$m" "$d" 60x20 "LC_ALL=C.UTF-8 '$ZELT' HELP"
if require "small terminal: the help screen shows" wait_for_text "/O[n][PathName]"; then
  check "small terminal: the top-left part, no line wrapped" \
    [ "$(line 2)" = "  ╔════════════════════════ ZELT v1.10 -- Help Screen ══════" ]
  check "small terminal: the next row is the next screen row" [ "$(part 3 0 3)" = "  ║" ]
  check "small terminal: the last row shown is screen row 19" \
    [ "$(line 20)" = "  ║   /O[n][PathName] - Output Nodelist file, upto 10." ]
  T resize-window -t s -x 80 -y 25
  check "resized: the whole screen is drawn again" wait_for_text "Press any key to continue." 3
  check "resized: the right border is there" grep -q '══╗$' <<<"$(line 2)"
  T send-keys -t s q
  check "small terminal: a key ends the help screen" wait_for_exit "$m" 5
fi

# --- headless: no escape sequence, same files and exit codes ---
for args in "/Q /C" ""; do
  dt="$(new_scratch)"
  dh="$(new_scratch)"
  put_example "$dt"
  put_example "$dh"
  m="$dt.meta"
  run_on_terminal "$m" "$dt" 80x25 "LC_ALL=C.UTF-8 '$ZELT' $args"
  wait_for_exit "$m" 20 || true
  run_headless "$dh" $args
  check "headless '$args': the same exit code" [ "$status" = "$(cat "$m/exit" 2>/dev/null)" ]
  check "headless '$args': no escape sequence written" bash -c "! grep -q \$'\\e' <<<\"\$1\"" _ "$out"
  check "headless '$args': the same files" \
    [ "$(cd "$dt" && sha256sum * | sort)" = "$(cd "$dh" && sha256sum * | sort)" ]
done

# An error box headless draws nothing: nothing on standard output (no bell
# byte: nobody hears it), its one line on standard error.
d="$(new_scratch)"
put_example "$d"
cp "$SRC/examples/expected/NODELIST.352" "$d/"
run_headless_apart "$d"
check "headless error box: exit 0" [ "$status" -eq 0 ]
check "headless error box: nothing on standard output" [ -z "$stdout_text" ]
# (with or without a detail: the detail, when there is one, names the list)
check "headless error box: its one line on standard error" bash -c \
  '[[ "$1" =~ ^"zelt: Nodelist already exists, continuing to next pass"( \(.*NODELIST\.352.*\))?$ ]]' \
  _ "$stderr_text"

finish
