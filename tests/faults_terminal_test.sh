#!/usr/bin/env bash
# Interruptions of a long pass (2 000 000 lines) on a terminal: Ctrl-C typed,
# SIGTERM and SIGHUP sent, the terminal closed under the run, a tmux pane
# killed.  The run ends with the signal's status, leaves nothing behind, and
# gives the terminal back when it still exists.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"
require_big_space

temp_glob() { echo "$1/.NODELIST.352.zelt-*"; }

# on_terminal NAME EXPECTED_STATUS ACTION...: the big pair in a fresh
# directory, zelt run on a pseudo-terminal, ACTION (options of
# pty_run.py) once the temporary of the new list exists.
on_terminal() {
  local name="$1" expected="$2"
  shift 2
  d="$(new_scratch)"
  put_big "$d"
  remember_inputs "$d"
  status=0
  (cd "$d" && exec python3 "$SRC/tests/pty_run.py" --when "$(temp_glob "$d")" "$@" \
    "$d/terminal-bytes" "$ZELT") || status=$?
  check "$name: exit status $expected" [ "$status" -eq "$expected" ]
  check_nothing_lost "$d" "$name"
}

on_terminal "Ctrl-C typed on the terminal" 130 --type $'\003'
check "Ctrl-C typed on the terminal: the terminal is given back" terminal_given_back "$d/terminal-bytes"
rm -rf "$d"

on_terminal "SIGTERM on a terminal" 143 --signal 15
check "SIGTERM on a terminal: the terminal is given back" terminal_given_back "$d/terminal-bytes"
rm -rf "$d"

on_terminal "SIGHUP on a terminal" 129 --signal 1
check "SIGHUP on a terminal: the terminal is given back" terminal_given_back "$d/terminal-bytes"
rm -rf "$d"

# The terminal goes away (its master side closed): the kernel hangs up.
on_terminal "the terminal disappears" 129 --hangup
rm -rf "$d"

# A tmux pane killed under the run.
if command -v tmux >/dev/null; then
  d="$(new_scratch)"
  put_big "$d"
  remember_inputs "$d"
  socket="zelt-faults-$$"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "cd '$d' && exec '$ZELT'"
  pid="$(tmux -L "$socket" list-panes -F '#{pane_pid}')"
  if wait_for_temp "$d"; then
    tmux -L "$socket" kill-server
    for ((i = 0; i < 600; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    check "tmux pane killed: the run has ended" bash -c "! kill -0 $pid 2>/dev/null"
    check_nothing_lost "$d" "tmux pane killed"
  else
    tmux -L "$socket" kill-server 2>/dev/null || true
    check "tmux pane: the pass was running when its temporary appeared" false
  fi
  rm -rf "$d"
else
  skip_part "a tmux pane killed: tmux is not installed"
fi

finish
