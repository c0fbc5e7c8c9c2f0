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

# /E: a pass skipped because a file could not be opened ends the run with 5,
# after the compilers; without /E the same run ends with 0; a pass skipped
# because its list already exists is no such case.
e_run() {  # e_run DIR ARGS...: zelt /F with a stand-in FDNC.EXE that leaves a mark
  local dir="$1"
  shift
  mkdir -p "$dir/bin"
  printf '#!/bin/sh\ntouch "$(dirname "$0")/../fdnc-ran"\n' >"$dir/bin/FDNC.EXE"
  chmod +x "$dir/bin/FDNC.EXE"
  rm -f "$dir/fdnc-ran"
  status=0
  (cd "$dir" && PATH="$dir/bin:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /F /S "$@" \
    </dev/null >/dev/null 2>&1) || status=$?
}
d="$(new_scratch)"
cp "$SRC/examples/NODEDIFF.352" "$d/"  # no previous list
e_run "$d" /E
check "/E with the previous list missing exits 5" [ "$status" -eq 5 ]
check "/E with the previous list missing: the compiler still ran" test -e "$d/fdnc-ran"
e_run "$d"
check "without /E the same run exits 0" [ "$status" -eq 0 ]
check "without /E the compiler ran" test -e "$d/fdnc-ran"
d="$(new_scratch)"
put_example "$d"
cp "$SRC/examples/expected/NODELIST.352" "$d/"
e_run "$d" /E
check "/E with the new list already there exits 0" [ "$status" -eq 0 ]

finish
