#!/usr/bin/env bash
# Interruptions of a long pass (2 000 000 lines): SIGINT, SIGTERM and SIGHUP
# while the command loop writes the new nodelist end the run with the
# signal's status and leave nothing behind; SIGKILL at random moments may
# leave a hidden temporary but never a partial list under the new name, and
# the next run then succeeds.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"
require_big_space

for signal in INT TERM HUP; do
  d="$(new_scratch)"
  put_big "$d"
  remember_inputs "$d"
  start_headless "$d"
  if wait_for_temp "$d"; then
    kill -s "$signal" "$pid"
    wait_status
    number="$(kill -l "$signal")"
    check "SIG$signal in the command loop ends with its status $((128 + number))" \
      [ "$status" -eq $((128 + number)) ]
    check_nothing_lost "$d" "SIG$signal"
  else
    wait_status
    check "SIG$signal: the pass was still running when its temporary appeared" false
  fi
  rm -rf "$d"
done

# SIGKILL at random moments of a pass with /C: before the temporary exists,
# while it is written, while it is verified or after the list has its name.
# Whatever the moment, the new name holds nothing or the whole list, the
# inputs are untouched, and a second run finishes the job.
d="$(new_scratch)"
put_big "$d"
remember_inputs "$d"
# How long a whole pass takes here, to spread the kills over it.
start=$(date +%s%N)
run_headless "$d" /C
full_ms=$((($(date +%s%N) - start) / 1000000))
check "an uninterrupted pass succeeds" [ "$status" -eq 0 ]
check "an uninterrupted pass writes the expected list" cmp -s "$d/NODELIST.352" "$big/expected.352"
rm -f "$d/NODELIST.352"
kills=0
for round in 1 2 3 4 5 6; do
  delay_ms=$((RANDOM % (full_ms + 200)))
  start_headless "$d" /C
  sleep "$(printf '0.%03d' $((delay_ms % 1000)))"
  sleep $((delay_ms / 1000))
  kill -KILL "$pid" 2>/dev/null || true
  wait_status
  [ "$status" -eq 137 ] && kills=$((kills + 1))
  check "SIGKILL after ${delay_ms} ms: the inputs are unchanged" inputs_untouched "$d"
  if [ -e "$d/NODELIST.352" ]; then
    check "SIGKILL after ${delay_ms} ms: the list under the new name is whole" \
      cmp -s "$d/NODELIST.352" "$big/expected.352"
    rm -f "$d/NODELIST.352"
  fi
  # The next run succeeds, and removes whatever temporaries killed runs left
  # (where the new list is an unnamed file, a SIGKILL leaves none at all).
  run_headless "$d" /C
  check "after SIGKILL at ${delay_ms} ms the next run ends with 0" [ "$status" -eq 0 ]
  check "after SIGKILL at ${delay_ms} ms and a new run no temporary is left" no_temp_left "$d"
  check "after SIGKILL at ${delay_ms} ms the list is whole" cmp -s "$d/NODELIST.352" "$big/expected.352"
  rm -f "$d/NODELIST.352"
done
check "at least one SIGKILL met a running pass" [ "$kills" -ge 1 ]

finish
