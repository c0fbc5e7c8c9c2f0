#!/usr/bin/env bash
# Nodelist update with the real binary: inputs that cannot be opened end
# their pass and the run goes on; no usable nodediff ends the run with 1.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

# Two passes; pass 1 cannot open one of its inputs, pass 2 runs.
two_passes() {  # DIR: pass 1 in DIR/a, pass 2 in DIR/b
  run_on_terminal "$1" "/I1a/NODELIST" "/N1a/NODEDIFF" "/O1a/NODELIST" \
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
  before="$(cd "$d/a" && cat ./* | md5sum)"
  two_passes "$d"
  check "$case: exit 0" [ "$status" -eq 0 ]
  check_shown "$case: its message" "$message"
  check "$case: no new list, no temporary" [ "$(listing "$d/a" | grep -c 352)" -eq 1 ]
  check "$case: its inputs unchanged" [ "$(cd "$d/a" && cat ./* | md5sum)" = "$before" ]
  check "$case: pass 2 ran" cmp -s "$d/b/NODELIST.352" <(expected_without_ctrl_z)
done

# No nodediff at all, and only nodediffs without a day number: exit 1, the
# later pass does not run.
for case in "no nodediff" "no valid nodediff"; do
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
  two_passes "$d"
  check "$case: exit 1" [ "$status" -eq 1 ]
  check_shown "$case: its message" "$message"
  check "$case: pass 2 did not run" [ ! -e "$d/b/NODELIST.352" ]
done

finish
