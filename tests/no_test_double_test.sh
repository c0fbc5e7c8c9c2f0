#!/usr/bin/env bash
# zelt links no test double: no symbol of a class that src/testing/ defines
# (its header-only classes too, whose code lands in the object that uses
# them) and no function or data that the testing library defines is in the
# built program.  The same check over zelt_fault_injection, which links the
# failing allocator by design, must find it there, so that a check that
# cannot see a double fails instead of passing.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

# The nm of the build's toolchain (a cross build's own); CTest names it.
nm_tool="${ZELT_NM:-nm}"
command -v "$nm_tool" >/dev/null || skip_all "no $nm_tool to list the symbols"

# The classes and structs that src/testing/ defines at namespace scope (a
# forward declaration is no definition).
mapfile -t doubles < <(sed -n 's/^\(class\|struct\) \([A-Za-z_][A-Za-z0-9_]*\)\( \|$\|:\).*[^;]$/\2/p' \
  "$SRC"/src/testing/*.h "$SRC"/src/testing/*.cc | sort -u)
is_double() {
  local name
  for name in "${doubles[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
finds_classes() { is_double FailingAllocator && is_double MemoryDisk && is_double ByteSink; }
check "the classes of src/testing/ are found (FailingAllocator, MemoryDisk, ByteSink)" finds_classes

# The defined symbols of program $1, demangled, one name a line, into file $2
# (read whole, so that no reader ends the listing early).
list_names() { "$nm_tool" -C --defined-only "$1" | sed 's/^[0-9a-fA-F]* *[A-Za-z] //' >"$2"; }
# The names of file $1 that belong to a class of src/testing/: its members,
# its vtable and type information, in or out of an anonymous namespace.
double_symbols() {
  local alternatives
  alternatives="$(IFS='|'; echo "${doubles[*]}")"
  grep -E "^((vtable|VTT|typeinfo|typeinfo name) for )?zelt::(\(anonymous namespace\)::)?($alternatives)(::|$)" "$1" || true
}
# The functions and data that the testing library itself defines (strong
# symbols only: a weak one may be a template or inline function that the
# program instantiates as well).
testing_library_symbols() {
  "$nm_tool" -C --defined-only "$ZELT_BUILD/libzelt_testing.a" 2>/dev/null |
    sed -n 's/^[0-9a-fA-F]* *[TDBR] //p' | sort -u
}

names="$(new_scratch)/zelt.names"
list_names "$ZELT_BUILD/zelt" "$names"
require "nm lists zelt's own functions (run_zelt)" grep -q '^zelt::run_zelt(' "$names" || finish

found="$(double_symbols "$names")"
check "zelt holds no symbol of a class from src/testing/" [ -z "$found" ]
[ -z "$found" ] || sed "s/^/  /" <<<"$found" >&2

if [ -f "$ZELT_BUILD/libzelt_testing.a" ]; then
  shared="$(comm -12 <(testing_library_symbols) <(sort -u "$names"))"
  check "zelt holds no function or data of the testing library" [ -z "$shared" ]
  [ -z "$shared" ] || sed "s/^/  /" <<<"$shared" >&2
else
  skip_part "no libzelt_testing.a in $ZELT_BUILD"
fi

if [ -f "$ZELT_BUILD/zelt_fault_injection" ]; then
  fault_names="$(new_scratch)/zelt_fault_injection.names"
  list_names "$ZELT_BUILD/zelt_fault_injection" "$fault_names"
  check "the check finds the failing allocator in zelt_fault_injection" \
    grep -q '^zelt::FailingAllocator::' <(double_symbols "$fault_names")
else
  skip_part "no zelt_fault_injection in $ZELT_BUILD"
fi

finish
