#!/usr/bin/env bash
# The run's start and end with the real binary: the free-space exit, help,
# and the nodelist compilers through COMSPEC.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

# /D asking for more than the disk has: exit 8 and not one byte anywhere,
# neither on stdout/stderr nor on a terminal.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /D999999999999
check "/D beyond the free space exits 8" [ "$status" -eq 8 ]
check "/D beyond the free space prints nothing" [ -z "$out" ]
check "/D beyond the free space writes no nodelist" [ ! -e "$d/NODELIST.352" ]
(cd "$d" && python3 "$SRC/tests/pty_run.py" "$d/terminal-bytes" "$ZELT" /D999999999999) || true
check "/D on a terminal writes not one byte to it" test -e "$d/terminal-bytes" -a ! -s "$d/terminal-bytes"

# A help word: exit 0, headless it does not wait for a key.
run_headless "$d" HELP
check "help exits 0" [ "$status" -eq 0 ]
check "help writes no nodelist" [ ! -e "$d/NODELIST.352" ]

# /T with a stand-in IMNC.EXE on PATH and COMSPEC=/bin/sh: it runs with the
# argument /F, and a failing compiler still gives exit 0.
d="$(new_scratch)"
put_example "$d"
mkdir -p "$d/bin dir"
cat >"$d/bin dir/IMNC.EXE" <<'SH'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/../imnc-args"
exit 3
SH
chmod +x "$d/bin dir/IMNC.EXE"
status=0
out="$(cd "$d" && PATH="$d/bin dir:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /T </dev/null 2>&1)" ||
  status=$?
check "/T with a failing IMNC.EXE exits 0" [ "$status" -eq 0 ]
check "IMNC.EXE got exactly the argument /F" [ "$(cat "$d/imnc-args" 2>/dev/null)" = "/F" ]

# Without COMSPEC the compiler cannot be started: exit 6.
rm -f "$d/imnc-args" "$d/NODELIST.352"
status=0
(cd "$d" && env -u COMSPEC PATH="$d/bin dir:$PATH" setsid -w "$ZELT" /T </dev/null >/dev/null 2>&1) ||
  status=$?
check "/T without COMSPEC exits 6" [ "$status" -eq 6 ]
check "without COMSPEC IMNC.EXE did not run" [ ! -e "$d/imnc-args" ]

# /F with no FDNC.EXE anywhere: the run goes on and ends with 0.
d="$(new_scratch)"
put_example "$d"
status=0
(cd "$d" && PATH=/nonexistent COMSPEC=/bin/sh /usr/bin/setsid -w "$ZELT" /F /S </dev/null >/dev/null 2>&1) ||
  status=$?
check "/F with FDNC.EXE not found exits 0" [ "$status" -eq 0 ]

finish
