#!/usr/bin/env bash
# Archived nodediffs through the real binary, the archives made by the real
# archivers (zip, arc, 7z of p7zip-full, jlha of jlha-utils): each format
# gives the example's list byte for byte with /Q /C /Z /K, and /K leaves only
# the new list; a plain NODEDIFF.352 beside NODEDIFF.Z52 is chosen in either
# directory order; a damaged archive and a member over the size limit are no
# usable nodediff and leave nothing behind; the member is unpacked into
# memory, so an inbound directory that may only be read serves; SIGTERM
# while unpacking leaves no temporary.  A format whose archiver is missing
# is skipped.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"
. "$SRC/tests/faults_lib.sh"

# A member file NODEDIFF.352 holding the example's nodediff, in a fresh
# directory; prints its path.
example_member() {
  local m
  m="$(new_scratch)"
  cp "$SRC/examples/NODEDIFF.352" "$m/NODEDIFF.352"
  echo "$m/NODEDIFF.352"
}

# True when directory $1 holds no temporary of this program.
no_hidden_left() {
  [ -z "$(find "$1" -maxdepth 1 -name '.*zelt-*' -print -quit)" ]
}

# Each format, each archive named as a hub names it; the letter is never
# what tells the format.
for f in zip:NODEDIFF.Z52 stored-zip:nodediff.z52 arc:NODEDIFF.A52 7z:NODEDIFF.S52 \
  lha:NODEDIFF.L52 zip:NODEDIFF.A52; do
  format="${f%%:*}" name="${f#*:}"
  d="$(new_scratch)"
  cp "$SRC/examples/NODELIST.345" "$d/"
  if ! pack "$format" "$d/$name" "$(example_member)"; then
    skip_part "$format: its archiver is not installed"
    continue
  fi
  run_headless "$d" /Q /C /Z /K
  check "$format as $name: exit 0" [ "$status" -eq 0 ]
  check "$format as $name: the list byte for byte" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
  check "$format as $name: /K leaves only the new list" [ "$(listing "$d")" = NODELIST.352 ]
done

# The main window shows the archive's name.
d="$(new_scratch)"
cp "$SRC/examples/NODELIST.345" "$d/"
if pack zip "$d/NODEDIFF.Z52" "$(example_member)" && command -v python3 >/dev/null; then
  run_on_terminal "$d" /Q
  check "on the terminal: exit 0" [ "$status" -eq 0 ]
  check_shown "the main window names the archive" "NODEDIFF.Z52"
  check "on the terminal: the list is written" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)
else
  skip_part "the main window: zip is not installed"
fi

# A plain NODEDIFF.352 beside NODEDIFF.Z52 is the one read, whichever the
# directory lists first.  tmpfs lists its entries newest first, so the two
# orders of creation give the two directory orders.  The archive holds a
# nodediff for another list, so that /Q would refuse it.
if command -v zip >/dev/null && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  other="$(new_scratch)"
  sed 's/Day number 345 : 12699/Day number 345 : 11111/' "$SRC/examples/NODEDIFF.352" \
    >"$other/NODEDIFF.352"
  (cd "$other" && zip -q -X other.zip NODEDIFF.352)
  for first in plain archive; do
    d="$(new_listed_scratch)"
    cp "$SRC/examples/NODELIST.345" "$d/"
    if [ "$first" = plain ]; then
      cp "$SRC/examples/NODEDIFF.352" "$d/" && cp "$other/other.zip" "$d/NODEDIFF.Z52"
    else
      cp "$other/other.zip" "$d/NODEDIFF.Z52" && cp "$SRC/examples/NODEDIFF.352" "$d/"
    fi
    order="$(cd "$d" && ls -U | grep NODEDIFF | tr '\n' ' ')"
    echo "# $first created first; directory order: $order"
    run_headless "$d" /Q /C /Z /K
    check "plain beside archive, $first first: exit 0" [ "$status" -eq 0 ]
    check "plain beside archive, $first first: the list byte for byte" \
      cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
    check "plain beside archive, $first first: /K erased the plain one, the archive stays" \
      [ "$(listing "$d" | tr '\n' ' ')" = "NODEDIFF.Z52 NODELIST.352 " ]
    orders+=("$order")
  done
  check "the two cases had both directory orders" [ "${orders[0]}" != "${orders[1]}" ]
else
  skip_part "plain beside archive: no zip or no /dev/shm"
fi

# Without libarchive (the fault-injection build makes loading it fail) a ZIP
# week cannot be read: a box says so and names the reason, the archive is
# passed over (no other nodediff: exit 1), nothing is written or erased; an
# ARC week, read without the library, still gives the list.
d="$(new_scratch)"
cp "$SRC/examples/NODELIST.345" "$d/"
if pack zip "$d/NODEDIFF.Z52" "$(example_member)" && command -v python3 >/dev/null; then
  before="$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)"
  ZELT="$ZELT_FAULT" ZELT_NO_LIBARCHIVE=1 run_on_terminal "$d" /Q /C /K
  check "no libarchive: exit 1, no nodediff" [ "$status" -eq 1 ]
  check_shown "no libarchive: the box says so" "Archive library missing, archive passed over"
  check "no libarchive: the inputs are as they were, nothing else written" \
    [ "$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)" = "$before" ] && \
    [ "$(listing "$d" | tr '\n' ' ')" = "NODEDIFF.Z52 NODELIST.345 " ]
else
  skip_part "no libarchive: zip is not installed"
fi
d="$(new_scratch)"
cp "$SRC/examples/NODELIST.345" "$d/"
if pack arc "$d/NODEDIFF.A52" "$(example_member)"; then
  ZELT="$ZELT_FAULT" ZELT_NO_LIBARCHIVE=1 run_headless "$d" /Q /C /Z
  check "no libarchive, ARC: exit 0" [ "$status" -eq 0 ]
  check "no libarchive, ARC: the list byte for byte" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
else
  skip_part "no libarchive, ARC: arc is not installed"
fi

# failed_unpack NAME: directory $d holds NODELIST.345 and an archive that
# cannot be unpacked; it is no usable nodediff (exit 1, its box), and
# nothing is written or erased.
failed_unpack() {
  local name="$1" before
  before="$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)"
  run_on_terminal "$d" /Q /C /K
  check "$name: exit 1" [ "$status" -eq 1 ]
  check_shown "$name: its box" "Unable to locate a valid NodeDiff!"
  check "$name: the inputs are as they were" \
    [ "$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)" = "$before" ]
  check "$name: nothing else is in the directory" \
    [ "$(listing "$d" | tr '\n' ' ')" = "NODEDIFF.Z52 NODELIST.345 " ]
}

if command -v zip >/dev/null; then
  # A byte of the packed data changed: the directory still lists the
  # member, its checksum no longer fits.
  d="$(new_scratch)"
  cp "$SRC/examples/NODELIST.345" "$d/"
  pack stored-zip "$d/NODEDIFF.Z52" "$(example_member)"
  printf 'X' | dd of="$d/NODEDIFF.Z52" bs=1 seek=150 conv=notrunc status=none
  failed_unpack "damaged archive"

  # 65 MiB of zeros pack to some 64 KB; the limit is 64 MiB.
  d="$(new_scratch)"
  cp "$SRC/examples/NODELIST.345" "$d/"
  m="$(new_scratch)"
  head -c $((65 * 1024 * 1024)) /dev/zero >"$m/NODEDIFF.352"
  pack zip "$d/NODEDIFF.Z52" "$m/NODEDIFF.352"
  rm -f "$m/NODEDIFF.352"
  failed_unpack "member over the size limit"

  # An inbound directory nobody may write (a read-only mount as root, the
  # permission bits otherwise): the member needs no room beside its archive.
  in="$(new_scratch)" d="$(new_scratch)"
  cp "$SRC/examples/NODELIST.345" "$d/"
  pack zip "$in/NODEDIFF.Z52" "$(example_member)"
  if make_read_only "$in"; then
    run_headless "$d" "/N$in/NODEDIFF.*" /C /Z
    check "a read-only inbound: exit 0" [ "$status" -eq 0 ]
    check "a read-only inbound: the list byte for byte" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
    check "a read-only inbound: nothing else in the inbound" [ "$(listing "$in")" = NODEDIFF.Z52 ]
  else
    skip_part "a read-only inbound: no read-only directory can be made here"
  fi
  chmod 755 "$in" 2>/dev/null || true
else
  skip_part "the failed unpackings: zip is not installed"
fi

# SIGTERM while the member is being unpacked: a nodediff of about 58 MB
# (the example's first line, then 900 000 varied lines to add), packed with
# bzip2 in 7z so that unpacking takes a second or more.
if command -v 7z >/dev/null; then
  d="$(new_scratch)"
  m="$(new_scratch)"
  python3 - "$SRC/examples/NODELIST.345" "$m/NODEDIFF.352" <<'PY'
import random, sys
r = random.Random(1)
header = open(sys.argv[1], "rb").readline()
n = 900000
lines = [b",%d,Node_%d,City_%d,Sysop_%d,1-%d-%d,9600,CM,XA\r\n" % (
    i, r.randrange(10**6), r.randrange(9999), r.randrange(99999), r.randrange(999),
    r.randrange(9999)) for i in range(n)]
open(sys.argv[2], "wb").write(header + b"A%d\r\n" % n + b"".join(lines))
PY
  cp "$SRC/examples/NODELIST.345" "$d/"
  (cd "$m" && 7z a -bd -mmt=on -m0=BZip2 "$d/NODEDIFF.Z52" NODEDIFF.352 >/dev/null)
  rm -f "$m/NODEDIFF.352"
  before="$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)"
  caught=no
  start_headless "$d"
  # The member is unpacked into memory before the new list is begun: a
  # signal 0.3 s in, while no new list is being written, meets the unpacking.
  for ((i = 0; i < 6000; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    writing_new_list "$pid" "$d" && break
    if [ "$i" -ge 30 ]; then
      caught=yes
      kill -s TERM "$pid"
      break
    fi
    sleep 0.01
  done
  wait_status
  if [ "$caught" = yes ]; then
    check "SIGTERM while unpacking: exit 143" [ "$status" -eq 143 ]
    check "SIGTERM while unpacking: no temporary left" no_hidden_left "$d"
    check "SIGTERM while unpacking: no new list" no_new_list "$d"
    check "SIGTERM while unpacking: the inputs are as they were" \
      [ "$(cd "$d" && sha256sum NODELIST.345 NODEDIFF.Z52)" = "$before" ]
  else
    check "SIGTERM while unpacking: the unpacking was caught" false
  fi
else
  skip_part "SIGTERM while unpacking: 7z is not installed"
fi
finish
