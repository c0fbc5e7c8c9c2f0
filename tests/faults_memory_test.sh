#!/usr/bin/env bash
# Allocations that fail, through the allocator's failure hook of the
# fault-injection build: the two input-stream buffers (1, 2), the new
# list's output buffer (3), the CRC verification's read buffer (4, with /C).  Each ends the run with exit
# 3 and "MEMORY ALLOCATION ERROR"; nothing is lost, and on a terminal the
# terminal is given back.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

for n in 1 2 3 4; do
  d="$(new_scratch)"
  put_example "$d"
  remember_inputs "$d"
  status=0
  (cd "$d" && ZELT_FAIL_ALLOCATION=$n exec timeout -s KILL 120 setsid -w "$ZELT_FAULT" /C /Z /K \
    </dev/null >/dev/null 2>&1) || status=$?
  check "allocation $n fails: exit 3" [ "$status" -eq 3 ]
  check "allocation $n fails: the inputs are kept unchanged (no /K)" inputs_untouched "$d"
  check "allocation $n fails: no temporary file left" no_temp_left "$d"
  if [ "$n" -lt 4 ]; then
    check "allocation $n fails: no list is written" no_new_list "$d"
  else
    # The list was complete before its verification could not start.
    check "allocation 4 fails: the list under the new name is whole" \
      cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
  fi

  # The same on a terminal: the box shows its message, and the terminal
  # comes back in its own mode.
  d="$(new_scratch)"
  put_example "$d"
  remember_inputs "$d"
  status=0
  (cd "$d" && ZELT_FAIL_ALLOCATION=$n exec python3 "$SRC/tests/pty_run.py" --keys "   " \
    "$d/terminal-bytes" "$ZELT_FAULT" /C /Z /K) || status=$?
  check "allocation $n fails on a terminal: exit 3" [ "$status" -eq 3 ]
  check "allocation $n fails on a terminal: the message is shown" \
    grep -q "MEMORY ALLOCATION ERROR" "$d/terminal-bytes"
  check "allocation $n fails on a terminal: the terminal is given back" \
    terminal_given_back "$d/terminal-bytes"
  check "allocation $n fails on a terminal: the inputs are unchanged" inputs_untouched "$d"
done

finish
