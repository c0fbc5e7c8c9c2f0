# Helpers for the fault and interruption tests; source after tests/lib.sh.
# Each scenario works on one directory holding last week's NODELIST.345 and
# this week's NODEDIFF.352, from which zelt is to write NODELIST.352.

# Remembers the checksums and modes of the inputs in directory $1 (those of
# NODELIST.345 and NODEDIFF.352 that are ordinary files).
remember_inputs() {
  (cd "$1" && find . -maxdepth 1 -type f \( -name NODELIST.345 -o -name NODEDIFF.352 \) \
    -exec sha256sum {} + >.inputs.sha256 &&
    find . -maxdepth 1 \( -name NODELIST.345 -o -name NODEDIFF.352 \) -printf '%p %m %y\n' |
    sort >.inputs.modes)
}

# True when the inputs in directory $1 are byte-identical to those remembered
# and still have their modes (and types).
inputs_untouched() {
  (cd "$1" && sha256sum --quiet --status -c .inputs.sha256 &&
    [ "$(find . -maxdepth 1 \( -name NODELIST.345 -o -name NODEDIFF.352 \) -printf '%p %m %y\n' |
      sort)" = "$(cat .inputs.modes)" ])
}

# Runs zelt headless in directory $1 like run_headless, but gives up after
# 120 s: $status 124 then means the run hung.
run_bounded() {
  local dir="$1"
  shift
  status=0
  (cd "$dir" && exec timeout -s KILL 120 setsid -w "$ZELT" "$@" </dev/null >/dev/null 2>&1) ||
    status=$?
  [ "$status" -ne 137 ] || status=124
}

# True when every line of file $1 ends in CR LF, with no CR or LF elsewhere
# (a final Ctrl-Z allowed).
lines_end_crlf() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
if data.endswith(b"\x1a"):
    data = data[:-1]
ok = data.replace(b"\r\n", b"").count(b"\r") == 0 and data.replace(b"\r\n", b"").count(b"\n") == 0
sys.exit(0 if ok and (not data or data.endswith(b"\r\n")) else 1)
PY
}

# True when directory $1 holds no file named NODELIST.352 in any case.
no_new_list() {
  [ -z "$(find "$1" -maxdepth 1 -iname NODELIST.352 -print -quit)" ]
}

# True when directory $1 holds no temporary file of an unfinished nodelist.
no_temp_left() {
  [ -z "$(find "$1" -maxdepth 1 -name '.*.zelt-*' -print -quit)" ]
}

# The checks that hold after every failed run in directory $1; $2 names the
# scenario.
check_nothing_lost() {
  check "$2: the previous nodelist and the nodediff are unchanged" inputs_untouched "$1"
  check "$2: no nodelist under the new name" no_new_list "$1"
  check "$2: no temporary file left" no_temp_left "$1"
}

# Runs zelt headless in the background in directory $1 with the remaining
# arguments, with SIGINT and SIGQUIT at their defaults (a background job of a
# script would otherwise start with them ignored); sets $pid.
start_headless() {
  local dir="$1"
  shift
  (cd "$dir" && exec env --default-signal=INT,QUIT setsid "$ZELT" "$@" </dev/null >/dev/null 2>&1) &
  pid=$!
}

# True when process $1 writes a new list in directory $2: it holds an
# unnamed file (O_TMPFILE) open there, or the directory holds a hidden
# temporary named after the list $3 (default NODELIST.352).
writing_new_list() {
  local dir
  dir="$(cd "$2" && pwd -P)"
  [ -n "$(find "$2" -maxdepth 1 -name ".${3:-NODELIST.352}.zelt-*" -print -quit)" ] && return 0
  ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- " $dir/#"
}

# Waits (at most 60 s) until the run $pid writes the new nodelist $2
# (default NODELIST.352) in directory $1; false when it never did.
wait_for_temp() {
  local i
  for ((i = 0; i < 6000; i++)); do
    writing_new_list "$pid" "$1" "${2:-}" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.01
  done
  return 1
}

# Waits for $pid and sets $status to its exit status.
wait_status() {
  status=0
  wait "$pid" || status=$?
}

# The large-pass scenarios need about 400 MB of scratch space at a time; on a
# machine with less than 1 GB free they are skipped rather than failed by a
# full disk.
require_big_space() {
  local free_kb
  free_kb="$(df -Pk "$scratch_root" | awk 'NR == 2 { print $4 }')"
  if [ "${free_kb:-0}" -lt 1048576 ]; then
    skip_all "less than 1 GB free under $scratch_root for the large-pass scenarios"
  fi
}

# Makes the large pair of make_big_list.py once per script in $big (2 000 000
# lines, about 100 MB: a pass takes a few seconds) and copies the inputs to
# $1; the list they must give is $big/expected.352.
big=""
put_big() {
  if [ -z "$big" ]; then
    big="$(new_scratch)"
    python3 "$SRC/tests/make_big_list.py" "$big" "${ZELT_BIG_LINES:-2000000}"
  fi
  cp "$big/NODELIST.345" "$big/NODEDIFF.352" "$1/"
}

# True when the bytes a run wrote to its terminal (file $1) end with the
# terminal given back: default colours, cursor shown, screen cleared.
terminal_given_back() {
  tail -c 64 "$1" | grep -q $'\033\\[0m\033\\[?25h' && [ "$(cat "$1.mode")" = restored ]
}

# scenario NAME EXPECTED_EXIT SETUP: the example in a fresh directory, SETUP
# run there (with $d set), then zelt /C /K; the inputs that are ordinary files
# must stay as they were (a skipped pass erases nothing).
scenario() {
  local name="$1" expected="$2" setup="$3"
  d="$(new_scratch)"
  put_example "$d"
  (cd "$d" && eval "$setup")
  remember_inputs "$d"
  run_bounded "$d" /C /K
  check "$name: exit $expected" [ "$status" -eq "$expected" ]
  check_nothing_lost "$d" "$name"
}
