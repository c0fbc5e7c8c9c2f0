#!/usr/bin/env bash
# Memory checks of whole runs under valgrind (memcheck): a full pass with
# /C /Z /K on the example, and the endings that leave early -- a CRC
# mismatch (7), a full disk (4), a verification buffer that cannot be had
# (3).  No run may show a memory error or leak a block.  Skipped when
# valgrind is not installed, for the sanitizer build and for a cross build.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

command -v valgrind >/dev/null || skip_all "valgrind is not installed"
sanitized && skip_all "valgrind cannot run the sanitizer build of zelt"
emulated && skip_all "valgrind runs programs of this machine only, not a cross build's"

# memcheck DIR PROGRAM ARGS...: runs PROGRAM under memcheck in DIR, headless;
# sets $status (99 when valgrind found an error or a leak) and $log.
memcheck() {
  local dir="$1"
  shift
  log="$dir/memcheck.log"
  status=0
  (cd "$dir" && exec setsid -w valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --log-file="$log" "$@" </dev/null >/dev/null 2>&1) ||
    status=$?
}

clean_log() { ! grep -q -E 'Invalid|uninitialised|definitely lost|indirectly lost' "$log"; }

# The full pass.
d="$(new_scratch)"
put_example "$d"
memcheck "$d" "$ZELT" /C /Z /K
check "full pass /C /Z /K under memcheck: exit 0, no error, no leak" [ "$status" -eq 0 ]
check "full pass under memcheck: the log is clean" clean_log
check "full pass under memcheck: the list is the expected one" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
check "full pass under memcheck: /K erased the inputs" \
  [ ! -e "$d/NODELIST.345" -a ! -e "$d/NODEDIFF.352" ]

# A CRC mismatch: the nodediff's added header line claims another CRC.
d="$(new_scratch)"
put_example "$d"
sed -i 's/^\(;A ZeltNet Nodelist for Friday, December 18.*: \)[0-9]*/\100001/' "$d/NODEDIFF.352"
memcheck "$d" "$ZELT" /C /Z /K
check "CRC mismatch under memcheck: exit 7, no error, no leak" [ "$status" -eq 7 ]
check "CRC mismatch under memcheck: the log is clean" clean_log

# The disk fills (a file-size limit of 1 MB on a 2.6 MB list).
d="$(new_scratch)"
python3 "$SRC/tests/make_big_list.py" "$d" 50000
rm "$d/expected.352"
log="$scratch_root/memcheck-disk.log"
status=0
(cd "$d" && ulimit -f 1024 && exec setsid -w valgrind --quiet --error-exitcode=99 \
  --leak-check=full --errors-for-leak-kinds=definite,indirect --log-file="$log" "$ZELT" /C \
  </dev/null >/dev/null 2>&1) || status=$?
check "full disk under memcheck: exit 4, no error, no leak" [ "$status" -eq 4 ]
check "full disk under memcheck: the log is clean" clean_log

# The verification's buffer cannot be had.
d="$(new_scratch)"
put_example "$d"
ZELT_FAIL_ALLOCATION=4 memcheck "$d" "$ZELT_FAULT" /C /Z /K
check "failed verification buffer under memcheck: exit 3, no error, no leak" [ "$status" -eq 3 ]
check "failed verification buffer under memcheck: the log is clean" clean_log

finish
