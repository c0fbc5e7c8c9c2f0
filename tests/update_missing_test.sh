#!/usr/bin/env bash
# Nodelist update with the real binary: inputs that are missing or read-only
# end their pass and the run goes on; no usable nodediff ends the run with 1.
# Whatever happens, the pass that could not run changes none of its inputs
# (not even under /K) and leaves no new list and no temporary behind.  These
# are the end-to-end cases of missing and read-only inputs.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"
. "$SRC/tests/update_lib.sh"

# Two passes with /C /K; pass 1 in DIR/a, pass 2 in DIR/b.
two_passes() {  # DIR
  run_on_terminal "$1" /C /K "/I1a/NODELIST" "/N1a/NODEDIFF" "/O1a/NODELIST" \
    "/I2b/NODELIST" "/N2b/NODEDIFF" "/O2b/NODELIST"
}

for case in "missing previous" "read-only previous" "read-only nodediff"; do
  d="$(new_scratch)"
  mkdir -p "$d/a" "$d/b"
  put_example "$d/a"
  put_example "$d/b"
  case "$case" in
    "missing previous")
      rm "$d/a/NODELIST.345"
      message="Error loading Previous NodeList, continuing to next pass" ;;
    "read-only previous")
      chmod a-w "$d/a/NODELIST.345"
      message="Error loading Previous NodeList, continuing to next pass" ;;
    "read-only nodediff")
      chmod a-w "$d/a/NODEDIFF.352"
      message="Error loading NodeDiff, continuing to next pass" ;;
  esac
  remember_inputs "$d/a"
  two_passes "$d"
  check "$case: exit 0" [ "$status" -eq 0 ]
  check_shown "$case: its message" "$message"
  check_nothing_lost "$d/a" "$case"
  check "$case: pass 2 ran" cmp -s "$d/b/NODELIST.352" <(expected_without_ctrl_z)
  check "$case: pass 2 erased its used files" [ ! -e "$d/b/NODELIST.345" ]
done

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
