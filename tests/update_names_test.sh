#!/usr/bin/env bash
# Nodelist update with the real binary: file names, case-blind lookup, the
# new list's bytes, /Z, /K, and a pass skipped because its list exists.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

# Default names: NODELIST.345 + NODEDIFF.352 give NODELIST.352.
d="$(new_scratch)"
put_example "$d"
run_headless "$d"
check "default names: exit 0" [ "$status" -eq 0 ]
check "default names: NODELIST.352 is the new list" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)
check "default names: inputs unchanged" cmp -s "$d/NODELIST.345" "$SRC/examples/NODELIST.345"
check "default names: nothing else left" [ "$(listing "$d")" = "$(printf 'NODEDIFF.352\nNODELIST.345\nNODELIST.352')" ]

# /Z: the new list ends in CR LF and one Ctrl-Z.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /Z
check "/Z: exit 0" [ "$status" -eq 0 ]
check "/Z: byte for byte the expected list" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"

# Lowercase files on disk are found; the new list gets the name as resolved.
d="$(new_scratch)"
cp "$SRC/examples/NODELIST.345" "$d/nodelist.345"
cp "$SRC/examples/NODEDIFF.352" "$d/nodediff.352"
run_headless "$d"
check "lowercase inputs: exit 0" [ "$status" -eq 0 ]
check "lowercase inputs: NODELIST.352 written" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# Given paths in other directories, in lower case, with POSIX separators.
# The scratch directory's name holds a dot, so the fields say where the day
# digits go: the nodelist fields end in a dot, the nodediff field carries its
# wild card.
d="$(new_scratch)"
mkdir -p "$d/in" "$d/diffs" "$d/out" "$d/run"
cp "$SRC/examples/NODELIST.345" "$d/in/zone99.345"
cp "$SRC/examples/NODEDIFF.352" "$d/diffs/ZONEDIFF.352"
run_headless "$d/run" "/I$d/in/zone99." "/N$d/diffs/zonediff.*" "/O$d/out/zone99."
check "given paths: exit 0" [ "$status" -eq 0 ]
check "given paths: out/zone99.352 written" cmp -s "$d/out/zone99.352" <(expected_without_ctrl_z)
check "given paths: nothing in the current directory" [ -z "$(listing "$d/run")" ]

# A field whose only dot is in a directory gets no dot: the digits follow the
# name directly.
d="$(new_scratch)"
mkdir -p "$d/nl.dir"
cp "$SRC/examples/NODELIST.345" "$d/nl.dir/NODELIST345"
cp "$SRC/examples/NODEDIFF.352" "$d/"
run_headless "$d" "/Inl.dir/NODELIST" "/Onl.dir/NEW"
check "dot in a directory: exit 0" [ "$status" -eq 0 ]
check "dot in a directory: nl.dir/NEW352 written" cmp -s "$d/nl.dir/NEW352" <(expected_without_ctrl_z)

# A given nodediff with a dot: the pattern as written, the file found opened.
d="$(new_scratch)"
put_example "$d"
cp "$SRC/examples/NODEDIFF.352" "$d/nodediff.txt"
run_headless "$d" "/Nnodediff.3?2"
check "dotted nodediff field: exit 0" [ "$status" -eq 0 ]
check "dotted nodediff field: NODELIST.352 written" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# /K: the used files go once the new list is in place.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /K
check "/K: exit 0" [ "$status" -eq 0 ]
check "/K: only the new list is left" [ "$(listing "$d")" = "NODELIST.352" ]
check "/K: the new list is whole" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# Three passes: the list of pass 1 exists already, so pass 1 is skipped
# (nothing of it changed or erased, even under /K) and passes 2 and 3 run.
d="$(new_scratch)"
mkdir -p "$d/a" "$d/b" "$d/c"
put_example "$d/a"
put_example "$d/b"
put_example "$d/c"
echo "last week's run" >"$d/a/nodelist.352"
run_on_terminal "$d" /K "/I1a/NODELIST" "/N1a/NODEDIFF" "/O1a/NODELIST" \
  "/I2b/NODELIST" "/N2b/NODEDIFF" "/O2b/NODELIST" "/I3c/NODELIST" "/N3c/NODEDIFF" "/O3c/NODELIST"
check "skipped pass: exit 0" [ "$status" -eq 0 ]
check_shown "skipped pass: its message" "Nodelist already exists, continuing to next pass"
check "skipped pass: its list untouched" [ "$(cat "$d/a/nodelist.352")" = "last week's run" ]
check "skipped pass: its inputs not erased" [ -e "$d/a/NODELIST.345" -a -e "$d/a/NODEDIFF.352" ]
check "skipped pass: nothing else in its directory" [ "$(listing "$d/a" | wc -l)" -eq 3 ]
check "pass 2 ran" cmp -s "$d/b/NODELIST.352" <(expected_without_ctrl_z)
check "pass 3 ran" cmp -s "$d/c/NODELIST.352" <(expected_without_ctrl_z)
check "passes 2 and 3 erased their inputs" [ "$(listing "$d/b")$(listing "$d/c")" = "NODELIST.352NODELIST.352" ]

finish
