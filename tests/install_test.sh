#!/usr/bin/env bash
# Installs zelt into a staging directory and runs the installed program on
# the bundled example: it must behave as the one in the build tree.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

build="$(dirname "$ZELT")"
stage="$(new_scratch)"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
check "the binary is installed" test -x "$stage/usr/bin/zelt"
check "the manual page is installed" test -s "$stage/usr/share/man/man1/zelt.1"
if command -v man >/dev/null; then
  check "the manual page formats without warnings" \
    bash -c "MANWIDTH=80 man --warnings -l '$stage/usr/share/man/man1/zelt.1' 2>&1 >/dev/null | (! grep -q .)"
fi

d="$(new_scratch)"
put_example "$d"
ZELT="$stage/usr/bin/zelt" run_headless "$d" /Q /C /Z
check "the installed zelt exits 0 on the example" [ "$status" -eq 0 ]
check "the installed zelt writes the expected list" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
finish
