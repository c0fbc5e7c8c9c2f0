#!/usr/bin/env bash
# Installs zelt into a staging directory and runs the installed program on
# the bundled example: it must behave as the one in the build tree.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

build="$ZELT_BUILD"
stage="$(new_scratch)"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
check "the binary is installed" test -x "$stage/usr/bin/zelt"
# gzip-compressed as Debian keeps them, or plain when the build had no gzip.
page="$stage/usr/share/man/man1/zelt.1.gz"
[ -e "$page" ] || page="$stage/usr/share/man/man1/zelt.1"
check "the manual page is installed" test -s "$page"
if [[ "$page" == *.gz ]]; then
  check "the installed manual page is doc/zelt.1" bash -c "gzip -dc '$page' | cmp -s - '$SRC/doc/zelt.1'"
fi
if command -v man >/dev/null; then
  check "the manual page formats without warnings" \
    bash -c "MANWIDTH=80 man --warnings -l '$page' 2>&1 >/dev/null | (! grep -q .)"
  check "the manual page shows the exit codes" \
    bash -c "MANWIDTH=80 man -l '$page' 2>/dev/null | grep -q 'EXIT STATUS'"
fi

# The manual page and the exit codes of doc/messages.md list every exit code
# of base/exit_codes.h.
for code in $(sed -n 's/^ *EXIT_[A-Z_]* = \([0-9]*\),.*/\1/p' "$SRC/src/base/exit_codes.h"); do
  check "the manual page lists exit code $code" grep -qx "\.B $code" "$SRC/doc/zelt.1"
  check "doc/messages.md's table lists exit code $code" grep -q "^| $code | \`EXIT_" "$SRC/doc/messages.md"
done

# --strip installs the program without its symbol table (the build's own
# keeps it), and it still runs the example.
if command -v readelf >/dev/null; then
  stripped="$(new_scratch)"
  cmake --install "$build" --prefix "$stripped/usr" --strip >/dev/null
  symbols() { readelf -S --wide "$1" | grep -cE ' \.(symtab|debug_[a-z]+) ' || true; }
  check "the build's zelt has a symbol table" [ "$(symbols "$build/zelt")" -ge 1 ]
  check "--strip installs zelt without symbols or debugging sections" \
    [ "$(symbols "$stripped/usr/bin/zelt")" -eq 0 ]
  d="$(new_scratch)"
  put_example "$d"
  ZELT="$(under_runner "$stripped/usr/bin/zelt")" run_headless "$d" /Q /C /Z
  check "the stripped zelt writes the expected list" \
    bash -c "[ '$status' -eq 0 ] && cmp -s '$d/NODELIST.352' '$SRC/examples/expected/NODELIST.352'"
else
  skip_part "readelf is not installed"
fi

d="$(new_scratch)"
put_example "$d"
ZELT="$(under_runner "$stage/usr/bin/zelt")" run_headless "$d" /Q /C /Z
check "the installed zelt exits 0 on the example" [ "$status" -eq 0 ]
check "the installed zelt writes the expected list" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"

# The installed program and the one in the build tree do the same: same exit
# code, same files left behind (names and bytes), same output (but for the
# free space a /D line reports, which other programs change between runs).
installed="$(under_runner "$stage/usr/bin/zelt")"
same_run() {  # same_run DESCRIPTION ARGS...
  local what="$1"
  shift
  local a b
  a="$(new_scratch)"
  b="$(new_scratch)"
  put_example "$a"
  put_example "$b"
  run_headless "$a" "$@"
  local status_a="$status" out_a="$out"
  ZELT="$installed" run_headless "$b" "$@"
  out_a="$(sed -E 's/: [0-9]+ KB free\)/: N KB free)/' <<<"$out_a")"
  out="$(sed -E 's/: [0-9]+ KB free\)/: N KB free)/' <<<"$out")"
  check "installed and build-tree zelt agree: $what" \
    bash -c "[ '$status_a' = '$status' ] && [ \"\$1\" = \"\$2\" ] && diff -r '$a' '$b' >/dev/null" \
    _ "$out_a" "$out"
}
same_run "the example with /K" /Q /C /Z /K
same_run "help" HELP
same_run "too little disk space" /D999999999999
same_run "an unknown switch" /X /C
finish
