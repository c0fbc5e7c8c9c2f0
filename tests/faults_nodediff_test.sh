#!/usr/bin/env bash
# Nodediffs that are wrong: one for another list (without /Q), truncated,
# with huge or negative counts, NUL bytes, lines of 100 000 characters, an
# empty file, binary noise.  The run neither crashes nor hangs; every line it
# writes ends in CR LF; /C catches a wrong result (exit 7, the list marked,
# nothing erased despite /K).
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

marker=';A This NODELIST file has an improper CRC!'

# The example in a fresh directory $d with NODEDIFF.352 replaced by the bytes
# that the Python expression $1 gives (os and the example's bytes as `diff`
# and `prev` are at hand).
put_diff() {
  d="$(new_scratch)"
  put_example "$d"
  python3 - "$d" "$1" <<'PY'
import os, sys
d, expression = sys.argv[1], sys.argv[2]
diff = open(os.path.join(d, "NODEDIFF.352"), "rb").read()
prev = open(os.path.join(d, "NODELIST.345"), "rb").read()
open(os.path.join(d, "NODEDIFF.352"), "wb").write(eval(expression))
PY
  remember_inputs "$d"
}

# A finished run that was not asked to verify: exit 0, the inputs as they
# were, a list whose every line ends in CR LF and that holds no more lines
# than the previous list and the nodediff together.
check_written() {
  local name="$1"
  check "$name: exit 0" [ "$status" -eq 0 ]
  check "$name: inputs unchanged" inputs_untouched "$d"
  check "$name: a list is written" [ -f "$d/NODELIST.352" ]
  check "$name: every line ends in CR LF" lines_end_crlf "$d/NODELIST.352"
  local most=$(($(tr -cd '\n' <"$d/NODELIST.345" | wc -c) + $(tr -cd '\n' <"$d/NODEDIFF.352" | wc -c) + 2))
  check "$name: no more lines than the inputs hold" \
    [ "$(tr -cd '\n' <"$d/NODELIST.352" | wc -c)" -le "$most" ]
  check "$name: no temporary file left" no_temp_left "$d"
}

# /C /K on a wrong result: exit 7, the list marked at its end, the inputs kept.
check_caught() {
  local name="$1"
  check "$name with /C /K: exit 7" [ "$status" -eq 7 ]
  check "$name with /C /K: the inputs are kept unchanged" inputs_untouched "$d"
  check "$name with /C /K: the list ends with the improper-CRC marker" \
    [ "$(tail -c ${#marker} "$d/NODELIST.352")" = "$marker" ]
  check "$name with /C /K: no temporary file left" no_temp_left "$d"
}

# The nodediff of another list: the commands run against the wrong lines.
put_diff 'diff'
other="$(new_scratch)"
python3 "$SRC/tests/make_big_list.py" "$other" 40
cp "$other/NODELIST.345" "$d/"
remember_inputs "$d"
run_bounded "$d"
check_written "a nodediff for another list"
rm "$d/NODELIST.352"
run_bounded "$d" /C /K
check_caught "a nodediff for another list"

# Truncated in the middle of a line inside an A command.
put_diff 'diff[:diff.index(b"Harbour") + 3]'
run_bounded "$d"
check_written "a truncated nodediff"
rm "$d/NODELIST.352"
run_bounded "$d" /C /K
check_caught "a truncated nodediff"

# Counts far beyond the list, beyond 16 and 64 bits, negative, signless.
put_diff 'diff.split(b"\r\n")[0] + b"\r\nC 32768\r\nD-5\r\nA-1\r\nC+99999999999999999999999\r\nD 2147483648\r\nC-2147483649\r\nA\r\nCx\r\nD\r\nA65536\r\n"'
run_bounded "$d"
check_written "huge and negative counts"
check "huge counts copy the whole previous list (up to its Ctrl-Z) and no more" \
  python3 -c 'import sys; a, b = (open(p, "rb").read() for p in sys.argv[1:]); sys.exit(0 if a == b.split(b"\x1a")[0] else 1)' \
  "$d/NODELIST.352" "$d/NODELIST.345"

# NUL bytes in commands and in added lines.
put_diff 'diff.split(b"\r\n")[0] + b"\r\nA2\r\nwith\0nul\r\n\0\0\0\r\nC\0003\r\nC1\0\r\n"'
run_bounded "$d"
check_written "NUL bytes"
check "NUL bytes are kept in added lines" \
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d.startswith(b"with\0nul\r\n\0\0\0\r\n") else 1)' \
  "$d/NODELIST.352"

# Lines of 100 000 characters, added and copied.
put_diff 'diff.split(b"\r\n")[0] + b"\r\nA1\r\n" + b"x" * 100000 + b"\r\nC1\r\n"'
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"y" * 100000 + b"\n")' "$d/NODELIST.345"
remember_inputs "$d"
run_bounded "$d"
check_written "lines of 100 000 characters"
check "lines of 100 000 characters are written whole" \
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d == b"x" * 100000 + b"\r\n" + b"y" * 100000 + b"\r\n" else 1)' \
  "$d/NODELIST.352"

# A line too long for the memory the run may have (40 MB under a 60 MB
# address-space limit, in which the example runs): exit 3 like any failed
# allocation, no list, no temporary, nothing erased.
# The sanitizer build reserves far more address space than that, and its
# allocator ends the process instead of failing an allocation.
if sanitized; then
  skip_part "a line too long for memory: no address-space limit under AddressSanitizer"
elif emulated; then
  # The limit holds for the emulator's process, which reserves far more
  # address space for the program it runs than 60 MB.
  skip_part "a line too long for memory: no address-space limit under the emulator"
else
  put_diff 'b"A1\r\n" + b"x" * 40000000'
  status=0
  (cd "$d" && ulimit -v 60000 && exec setsid -w "$ZELT" /K </dev/null >/dev/null 2>"$d.err") ||
    status=$?
  check "a line too long for memory: exit 3" [ "$status" -eq 3 ]
  check "a line too long for memory: its line on standard error names the files" \
    [ "$(cat "$d.err")" = \
    "zelt: MEMORY ALLOCATION ERROR (NODELIST.352: memory ran out while it was made from NODEDIFF.352)" ]
  check_nothing_lost "$d" "a line too long for memory"
  put_diff 'diff'
  status=0
  (cd "$d" && ulimit -v 60000 && exec setsid -w "$ZELT" /Z </dev/null >/dev/null 2>&1) || status=$?
  check "the example runs within the same limit" [ "$status" -eq 0 ]
fi

# An empty nodediff: an empty list, whose CRC (0) matches its missing header.
put_diff 'b""'
run_bounded "$d" /C
check_written "an empty nodediff"
check "an empty nodediff gives an empty list" [ ! -s "$d/NODELIST.352" ]

# Binary noise: 256 KB of random bytes, CRs and LFs among them.
put_diff 'os.urandom(262144)'
run_bounded "$d"
check_written "binary noise"

finish
