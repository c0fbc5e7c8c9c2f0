#!/usr/bin/env bash
# The fault-injection sweep: whole runs under strace, each with one system
# call failing once (EIO, ENOSPC, EACCES, EINTR as fits it) or SIGKILL at
# it, over a plain week, /K, a zipped nodediff, a zipped full list, a
# catch-up of three weeks, /R and a file system without hard links
# (tests/faults_sweep.py says what each run must end with).  Then the
# improper-CRC marker: it is flushed to disk before the box says so, and a
# flush that fails is told.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

command -v strace >/dev/null || skip_all "strace is not installed (scripts/install-deps test)"
# The emulator's own calls are what strace would see; the sanitizer's leak
# check does not run under ptrace.
emulated && skip_all "strace sees the emulator's calls, not the program's"
sanitized && skip_all "LeakSanitizer does not run under strace"
strace -qq -o /dev/null true 2>/dev/null || skip_all "strace cannot trace here (no ptrace)"

shim="$ZELT_BUILD/no_link_shim.so"
sweep_args=()
[ -e "$shim" ] && sweep_args=(--shim "$shim")
sweep_dir="$(new_scratch)"
if python3 "$SRC/tests/faults_sweep.py" "$ZELT" "$SRC" "$sweep_dir" "${sweep_args[@]}"; then
  echo "ok   - the sweep: every run ended honestly"
else
  echo "FAIL - the sweep found runs that did not end honestly (above)" >&2
  failures=$((failures + 1))
fi
[ -e "$shim" ] || skip_part "the sweep without hard links: $shim was not built"

# A list whose CRC is wrong gets the marker, and the marked list is flushed
# to disk (fsync of its descriptor) before the line of the box is written.
mismatch_dir() {
  local d
  d="$(new_scratch)"
  put_example "$d"
  sed -i 's/Day number 352 : 21642/Day number 352 : 21643/' "$d/NODEDIFF.352"
  echo "$d"
}
d="$(mismatch_dir)"
status=0
(cd "$d" && exec setsid -w strace -qq -s 200 -o "$d.trace" -e trace=openat,write,fsync,close "$ZELT" /C \
  </dev/null >/dev/null 2>"$d.err") || status=$?
check "a wrong CRC: exit 7" [ "$status" -eq 7 ]
check "a wrong CRC: the marker is flushed to disk before the box's line" python3 - "$d.trace" <<'PY'
import re, sys
marker_fd = None
synced = False
for line in open(sys.argv[1]):
    m = re.match(r'write\((\d+), ";A This NODELIST file has an improper CRC!"', line)
    if m:
        marker_fd = m.group(1)
    elif marker_fd and re.match(r"fsync\(%s\)\s+= 0" % marker_fd, line):
        synced = True
    elif line.startswith('write(2, "zelt: CRC mismatch'):
        sys.exit(0 if synced else 1)
sys.exit(1)
PY
# The flush of the marked list fails (the last fsync of the run): the line
# says the marker may not be on disk, and why.
fsyncs="$(grep -c '^fsync(' "$d.trace")"
d="$(mismatch_dir)"
status=0
(cd "$d" && exec setsid -w strace -qq -o /dev/null -e trace=fsync \
  -e inject=fsync:error=EIO:when="$fsyncs" "$ZELT" /C </dev/null >/dev/null 2>"$d.err") || status=$?
check "a marked list that cannot be flushed: exit 7" [ "$status" -eq 7 ]
check "a marked list that cannot be flushed: the line says so" [ "$(cat "$d.err")" = \
  "zelt: CRC mismatch (NODELIST.352: header 21643, computed 21642; the marker may not be on disk: input/output error)" ]

finish
