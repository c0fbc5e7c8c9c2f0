# Runs the cases that tests/weeks.py lays out: each case is a list directory
# (nl/) and an inbound (in/) beside it, and one or more runs of zelt in nl/,
# each at its own clock (faketime) and judged on its own.  Source it after
# lib.sh.

command -v faketime >/dev/null || skip_all "faketime is not installed"
# faketime preloads a library of this machine, which an emulated program of
# another architecture cannot load.
! emulated || skip_all "faketime cannot set the clock of a program run under an emulator"
# The fake clock must work here.
[ "$(faketime '2032-12-31 06:30:00' date +%F)" = 2032-12-31 ] ||
  skip_all "faketime does not set the clock here"

# run_week_case CASE: every step of CASE in order.  A step puts its files in
# place, runs zelt headless in nl/ with its arguments at its clock, and is
# one check: exit 0, nothing on standard error, nl/ and in/ exactly as wanted,
# byte for byte, and the report sections wanted (or no standard output when
# no report was asked for).  What differed is printed under the FAIL line.
# After a failed step the directories are set to what the step should have
# left, so that every later step is judged on its own.
run_week_case() {
  local case="$1" step status
  local -a args
  for step in "$case"/steps/*; do
    cp -R -p "$step/add_nl/." "$case/nl/"
    cp -R -p "$step/add_in/." "$case/in/"
    mapfile -t args <"$step/args"
    status=0
    (cd "$case/nl" && setsid -w faketime "$(cat "$step/clock")" "$ZELT" "${args[@]}" \
      </dev/null >"$step/stdout" 2>"$step/stderr") || status=$?
    echo "$status" >"$step/status"
    python3 "$SRC/tests/weeks.py" judge "$case" "$step" 2>"$step/problems" ||
      [ -s "$step/problems" ] || echo "       the judge failed without a word" >"$step/problems"
    if ! require "$(cat "$case/label"): $(cat "$step/label")" [ ! -s "$step/problems" ]; then
      cat "$step/problems" >&2
      echo "       (run in nl/ at $(cat "$step/clock"): zelt ${args[*]})" >&2
      python3 "$SRC/tests/weeks.py" reset "$case" "$step"
    fi
  done
}

# run_week_cases CASE...: run_week_case for each.
run_week_cases() {
  local case
  for case in "$@"; do
    run_week_case "$case"
  done
}
