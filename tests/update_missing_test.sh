#!/usr/bin/env bash
# Nodelist update with the real binary: a missing input ends its pass and the
# run goes on; no usable nodediff ends the run with 1.  Whatever happens, the
# pass that could not run changes none of its inputs (not even under /K) and
# leaves no new list and no temporary behind.  Read-only inputs (the files,
# or their mount) are used, and /K keeps them and says so.  These are the
# end-to-end cases of missing and read-only inputs.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"
. "$SRC/tests/update_lib.sh"

# Two passes with /C /K; pass 1 in DIR/a, pass 2 in DIR/b.
two_passes() {  # DIR
  run_on_terminal "$1" /C /K "/I1a/NODELIST" "/N1a/NODEDIFF" "/O1a/NODELIST" \
    "/I2b/NODELIST" "/N2b/NODEDIFF" "/O2b/NODELIST"
}

d="$(new_scratch)"
mkdir -p "$d/a" "$d/b"
put_example "$d/a"
put_example "$d/b"
rm "$d/a/NODELIST.345"
remember_inputs "$d/a"
two_passes "$d"
check "missing previous: exit 0" [ "$status" -eq 0 ]
check_shown "missing previous: its message" "Error loading Previous NodeList, continuing to next pass"
check_nothing_lost "$d/a" "missing previous"
check "missing previous: pass 2 ran" cmp -s "$d/b/NODELIST.352" <(expected_without_ctrl_z)
check "missing previous: pass 2 erased its used files" [ ! -e "$d/b/NODELIST.345" ]

# A read-only input (no write permission, also for root) is only read, so it
# is used; /K keeps it, its owner's mark, and says so (a box on a terminal,
# a line without one), the other input goes, and the run ends with 0: the
# week's list is in place.
for kept in NODELIST.345 NODEDIFF.352; do
  case "$kept" in
    NODELIST.345) other=NODEDIFF.352 ;;
    *) other=NODELIST.345 ;;
  esac
  d="$(new_scratch)"
  mkdir -p "$d/a" "$d/b"
  put_example "$d/a"
  put_example "$d/b"
  chmod a-w "$d/a/$kept"
  sum="$(sha256sum <"$d/a/$kept") $(stat -c %a "$d/a/$kept")"
  two_passes "$d"
  check "read-only $kept: exit 0" [ "$status" -eq 0 ]
  check "read-only $kept: the list is made from it" \
    cmp -s "$d/a/NODELIST.352" <(expected_without_ctrl_z)
  check_shown "read-only $kept: /K says it is kept" "Old file kept, not erased"
  check "read-only $kept: /K kept it as it was" \
    [ "$(sha256sum <"$d/a/$kept") $(stat -c %a "$d/a/$kept")" = "$sum" ]
  check "read-only $kept: /K erased the other input" [ ! -e "$d/a/$other" ]
  check "read-only $kept: pass 2 ran" cmp -s "$d/b/NODELIST.352" <(expected_without_ctrl_z)

  # Headless: the line names the file and why.
  d="$(new_scratch)"
  put_example "$d"
  chmod a-w "$d/$kept"
  run_headless_apart "$d" /C /K
  check "read-only $kept headless: exit 0" [ "$status" -eq 0 ]
  check "read-only $kept headless: the list is made" \
    cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)
  check "read-only $kept headless: one line names the file and why" \
    [ "$stderr_text" = "zelt: Old file kept, not erased ($kept: read-only)" ]
done

# Inputs on a read-only mount (as root; without root a directory without
# write permission) are used; /K can erase neither and says so for each.
d="$(new_scratch)"
mkdir -p "$d/in" "$d/out"
put_example "$d/in"
remember_inputs "$d/in"
if make_read_only "$d/in"; then
  run_headless_apart "$d" /Iin/NODELIST /Nin/NODEDIFF /Oout/NODELIST /C /K
  check "read-only mount: exit 0" [ "$status" -eq 0 ]
  check "read-only mount: the list is made" cmp -s "$d/out/NODELIST.352" <(expected_without_ctrl_z)
  check "read-only mount: the inputs are as they were" inputs_untouched "$d/in"
  split=()
  mapfile -t split <<<"$stderr_text"
  check "read-only mount: a line for each input kept" [ "${#split[@]}" -eq 2 ]
  check "read-only mount: the lines name the files and why" \
    [ "${split[0]:-}" != "${split[0]#zelt: Old file kept, not erased (in/NODELIST.345: }" -a \
    "${split[1]:-}" != "${split[1]#zelt: Old file kept, not erased (in/NODEDIFF.352: }" ]
  chmod 755 "$d/in" 2>/dev/null || true
else
  skip_part "a read-only mount: none can be made here"
fi

# No nodediff at all, and only nodediffs without a day number: exit 1, the
# later pass does not run.
for case in "missing nodediff" "no valid nodediff"; do
  d="$(new_scratch)"
  mkdir -p "$d/a" "$d/b"
  put_example "$d/b"
  cp "$SRC/examples/NODELIST.345" "$d/a/"
  if [ "$case" = "no valid nodediff" ]; then
    cp "$SRC/examples/NODEDIFF.352" "$d/a/NODEDIFF.TXT"
    cp "$SRC/examples/NODEDIFF.352" "$d/a/NODEDIFF.3520"
    cp "$SRC/examples/NODEDIFF.352" "$d/a/NODEDIFF"
    mkdir "$d/a/NODEDIFF.353"
    message="Unable to locate a valid NodeDiff!"
  else
    message="ERROR Finding NodeDiff"
  fi
  remember_inputs "$d/a"
  two_passes "$d"
  check "$case: exit 1" [ "$status" -eq 1 ]
  check_shown "$case: its message" "$message"
  check_nothing_lost "$d/a" "$case"
  check "$case: pass 2 did not run" [ ! -e "$d/b/NODELIST.352" ]
  check "$case: pass 2 erased nothing" [ -e "$d/b/NODELIST.345" -a -e "$d/b/NODEDIFF.352" ]
done

finish
