#!/usr/bin/env bash
# A file system without hard links and without RENAME_NOREPLACE (some FUSE and
# network mounts), made by a preloaded library: the new nodelist still gets
# its name (by rename once the name is seen to be free), the run ends with 0
# and /K erases the inputs.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

shim="$ZELT_BUILD/no_link_shim.so"
require "the no-link library is built" test -f "$shim" || finish

# The library really takes the operations away.
d="$(new_scratch)"
touch "$d/a"
if emulated; then
  # The library is built for the target, so no program of this machine
  # loads it; the target's dynamic loader reports that zelt's run does.
  check "the emulated zelt loads the library" \
    bash -c "LD_PRELOAD='$shim' LD_DEBUG=files '$ZELT' --version 2>&1 | grep -q 'init: $shim'"
else
  check "under the library link(2) fails" bash -c "! LD_PRELOAD='$shim' ln '$d/a' '$d/b' 2>/dev/null"
fi

d="$(new_scratch)"
put_example "$d"
status=0
(cd "$d" && LD_PRELOAD="$shim" exec setsid -w "$ZELT" /Q /C /Z /K </dev/null >/dev/null 2>&1) || status=$?
check "no hard links: exit 0" [ "$status" -eq 0 ]
check "no hard links: the new list is the expected one" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
check "no hard links: /K erased the inputs" test ! -e "$d/NODELIST.345" -a ! -e "$d/NODEDIFF.352"
check "no hard links: no temporary is left" test -z "$(find "$d" -name '.*zelt*')"
finish
