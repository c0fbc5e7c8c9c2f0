#!/usr/bin/env bash
# The disk fills while the new nodelist is written (a file-size limit, and a
# small file system when one can be mounted): exit 4, nothing lost, nothing
# left.  An output directory that cannot be written skips the pass.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

# A pair of about 2.6 MB, made once; the inputs are copied to $1.
pair=""
small_big() {
  if [ -z "$pair" ]; then
    pair="$(new_scratch)"
    python3 "$SRC/tests/make_big_list.py" "$pair" 50000
  fi
  cp "$pair/NODELIST.345" "$pair/NODEDIFF.352" "$1/"
}

# A file-size limit of 1 MB: zelt ignores SIGXFSZ, so the limit makes the
# write fail and the run ends through its write-error path.
d="$(new_scratch)"
small_big "$d"
remember_inputs "$d"
status=0
(cd "$d" && ulimit -f 1024 && exec setsid -w "$ZELT" </dev/null >/dev/null 2>&1) || status=$?
check "file-size limit reached: exit 4" [ "$status" -eq 4 ]
check_nothing_lost "$d" "file-size limit"

# A list that fills the file-size limit exactly has no room for the Ctrl-Z of
# /Z: it is complete without it, so it is kept under its name and the run
# ends with 0.
d="$(new_scratch)"
printf ';A header\r\n' >"$d/NODELIST.345"
{ printf ';A header\r\nD1\r\nA1\r\n'; head -c 1022 /dev/zero | tr '\0' y; printf '\r\n'; } >"$d/NODEDIFF.352"
status=0
(cd "$d" && ulimit -f 1 && exec setsid -w "$ZELT" /Z </dev/null >/dev/null 2>&1) || status=$?
check "no room for the Ctrl-Z: exit 0" [ "$status" -eq 0 ]
check "no room for the Ctrl-Z: the list is its 1024 bytes of lines" \
  cmp -s "$d/NODELIST.352" <(head -c 1022 /dev/zero | tr '\0' y; printf '\r\n')
check "no room for the Ctrl-Z: no temporary is left" \
  test -z "$(find "$d" -name '.*zelt*')"

# A file system that holds the inputs but not the new list beside them.
d="$(new_scratch)"
if mount_small "$d" 4m; then
  small_big "$d"
  remember_inputs "$d"
  run_headless "$d" /C /K
  check "full file system: exit 4" [ "$status" -eq 4 ]
  check_nothing_lost "$d" "full file system"
  # The space comes back: the same run now succeeds and /K erases.
  umount "$d" && mount_small "$d" 16m
  small_big "$d"
  run_headless "$d" /C /K
  check "with room on the disk the run ends with 0" [ "$status" -eq 0 ]
  check "with room on the disk the list is written" cmp -s "$d/NODELIST.352" "$pair/expected.352"
  check "with room on the disk /K erased the inputs" [ ! -e "$d/NODELIST.345" -a ! -e "$d/NODEDIFF.352" ]
else
  skip_part "a full file system: no tmpfs can be mounted here"
fi

# A 64 KB file system as the output directory (/O1), the inputs elsewhere.
d="$(new_scratch)"
mkdir "$d/out"
if mount_small "$d/out" 64k; then
  small_big "$d"
  remember_inputs "$d"
  run_headless "$d" /O1out/NODELIST
  check "full output file system: exit 4" [ "$status" -eq 4 ]
  check_nothing_lost "$d" "full output file system"
  check "full output file system: nothing left in the output directory" \
    [ -z "$(ls -A "$d/out")" ]
else
  skip_part "a full output file system: no tmpfs can be mounted here"
fi

# An output directory that cannot be written: read-only for root (a
# read-only mount), without write permission for anyone else.  The pass is
# skipped with its box and the run ends with 0.
d="$(new_scratch)"
mkdir "$d/out"
writable=1
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$d/out" && writable=0
elif mount_small "$d/out" 64k && mount -o remount,ro "$d/out" 2>/dev/null; then
  writable=0
fi
if [ "$writable" -eq 0 ]; then
  put_example "$d"
  remember_inputs "$d"
  run_headless "$d" /O1out/NODELIST
  check "unwritable output directory: exit 0 (the pass is skipped)" [ "$status" -eq 0 ]
  check_nothing_lost "$d" "unwritable output directory"
  check "unwritable output directory stays empty" [ -z "$(ls -A "$d/out")" ]
  [ "$(id -u)" -ne 0 ] && chmod u+w "$d/out"
else
  skip_part "an unwritable output directory: none can be made here"
fi

# An output directory that may be written but not read (mode 0333): the new
# list can be made and named there, but the directory cannot be opened to
# sync the name to disk, so the name may not survive a crash.  That is a
# failed write: exit 4, the name taken back, a line that names the directory
# and why, and /K erases nothing.  Root may read any directory, so as root
# the run is made as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  fi
fi
if [ "$(id -u)" -ne 0 ] || [ "${#as_user[@]}" -ne 0 ]; then
  chmod 711 "$scratch_root"
  d="$(new_scratch)"
  chmod 777 "$d"
  put_example "$d"
  chmod 666 "$d"/NODE*
  mkdir -m 333 "$d/out"
  remember_inputs "$d"
  status=0
  (cd "$d" && exec "${as_user[@]}" setsid -w "$ZELT" /O1out/NODELIST /K </dev/null >/dev/null \
    2>"$d.err") || status=$?
  require "output directory not readable: exit 4" [ "$status" -eq 4 ] ||
    echo "       exit $status, standard error: $(cat "$d.err")" >&2
  check "output directory not readable: the line names the directory and why" [ "$(cat "$d.err")" = \
    "zelt: Disk Write Error.  You might have run out of disk space. (out/NODELIST.352: opening its directory out to sync it failed: permission denied)" ]
  check "output directory not readable: /K erased nothing" inputs_untouched "$d"
  chmod 755 "$d/out"
  check "output directory not readable: no list and no temporary left in it" [ -z "$(ls -A "$d/out")" ]
else
  skip_part "an output directory that cannot be read: no other user to run as"
fi

# An output directory inside one that may not be searched (mode 0000): it
# cannot be examined, a refusal as for a directory that may not be written,
# not a failed system call: the pass is skipped with its box and, without
# /E, the run ends with 0.
if [ "$(id -u)" -ne 0 ] || [ "${#as_user[@]}" -ne 0 ]; then
  d="$(new_scratch)"
  chmod 777 "$d"
  put_example "$d"
  chmod 666 "$d"/NODE*
  mkdir -p "$d/locked/out"
  chmod 000 "$d/locked"
  remember_inputs "$d"
  status=0
  (cd "$d" && exec "${as_user[@]}" setsid -w "$ZELT" /O1locked/out/NODELIST </dev/null \
    >/dev/null 2>"$d.err") || status=$?
  check "output directory not searchable: exit 0 (the pass is skipped)" [ "$status" -eq 0 ] ||
    echo "       exit $status, standard error: $(cat "$d.err")" >&2
  check "output directory not searchable: the line says why" [ "$(cat "$d.err")" = \
    "zelt: Error Creating New NodeList, continuing to next pass (locked/out/NODELIST.352: directory: permission denied)" ]
  check "output directory not searchable: the inputs stay" inputs_untouched "$d"
  chmod 755 "$d/locked"
  check "output directory not searchable: it stays empty" [ -z "$(ls -A "$d/locked/out")" ]
else
  skip_part "an output directory that cannot be searched: no other user to run as"
fi

# An output name that is the nodediff's own (/O1NODEDIFF gives NODEDIFF.352):
# the name is taken, so the pass is skipped and the nodediff stays as it is.
d="$(new_scratch)"
put_example "$d"
remember_inputs "$d"
run_headless "$d" /O1NODEDIFF /K
check "output named like the nodediff: exit 0 (the pass is skipped)" [ "$status" -eq 0 ]
check_nothing_lost "$d" "output named like the nodediff"

finish
