# Helpers for the end-to-end tests.  Source it after setting ZELT and SRC:
#   ZELT=$1 SRC=$2; . "$SRC/tests/lib.sh"
set -euo pipefail

# The build directory of the program under test, and the same program built
# with the allocation-failure hook.
ZELT_BUILD="$(dirname "$ZELT")"
ZELT_FAULT="$ZELT_BUILD/zelt_fault_injection"

failures=0
skipped=0
# A fresh scratch directory, removed when the script ends, with every file
# system mounted by mount_small and the tmpfs scratch of new_listed_scratch.
scratch_root="$(mktemp -d)"
mounts=()
listed_root=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  listed_root="$(mktemp -d /dev/shm/zelt-test.XXXXXX 2>/dev/null)" || listed_root=""
fi
cleanup_scratch() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$scratch_root"
  [ -z "$listed_root" ] || rm -rf "$listed_root"
}
trap cleanup_scratch EXIT

# ZELT_RUNNER, when set (CTest sets it for a cross build, for example to
# "qemu-aarch64-static -cpu max"), is the command put before every program of
# the build under test.  $ZELT and $ZELT_FAULT then name small scripts that
# exec the runner with the real program, so that every way a script starts
# them (setsid, timeout, env, a background job, pty_run.py) runs them under
# it; the process is the runner's, which hands signals on to the program and
# ends with the program's status or signal.  run_built runs another program
# of the build the same way.
runner=()
if [ -n "${ZELT_RUNNER:-}" ]; then
  read -r -a runner <<<"$ZELT_RUNNER"
  # By its full path, for the scripts that run zelt with another PATH.
  runner[0]="$(command -v "${runner[0]}")" || skip_all "the runner ${runner[0]} is not installed"
fi
# The path by which a script runs program $1: $1 itself, or under a runner a
# script in the scratch that execs the runner with it.
under_runner() {
  if [ "${#runner[@]}" -eq 0 ]; then
    echo "$1"
    return
  fi
  local wrapper
  wrapper="$(mktemp -d "$scratch_root/runner.XXXXXX")/$(basename "$1")"
  { printf '#!%s\nexec' "$BASH"; printf ' %q' "${runner[@]}" "$1"; printf ' "$@"\n'; } >"$wrapper"
  # Its directory too: a test may run zelt as another user (nobody).
  chmod 755 "$wrapper" "$(dirname "$wrapper")"
  echo "$wrapper"
}
ZELT="$(under_runner "$ZELT")"
ZELT_FAULT="$(under_runner "$ZELT_FAULT")"
run_built() {  # run_built PROGRAM ARGS...: $ZELT_BUILD/PROGRAM under the runner
  local program="$1"
  shift
  "${runner[@]}" "$ZELT_BUILD/$program" "$@"
}
# True when the programs under test run under an emulator (a cross build).
emulated() { [ "${#runner[@]}" -ne 0 ]; }

new_scratch() {
  local d
  d="$(mktemp -d "$scratch_root/case.XXXXXX")"
  echo "$d"
}

# Mounts a tmpfs of $2 (for example 64k) on directory $1, unmounted when the
# script ends; false when this machine does not allow it (not root, or no
# mount rights in a container).
mount_small() {
  [ "$(id -u)" -eq 0 ] || return 1
  mount -t tmpfs -o "size=$2" zelt-test "$1" 2>/dev/null || return 1
  mounts+=("$1")
}

# Makes directory $1 read-only for everyone: as root a read-only bind mount
# of itself (unmounted when the script ends), otherwise its permission bits;
# false when neither can be made here, or a file can still be made in it.
make_read_only() {
  if [ "$(id -u)" -eq 0 ]; then
    mount --bind "$1" "$1" 2>/dev/null && mounts+=("$1") &&
      mount -o remount,bind,ro "$1" 2>/dev/null || return 1
  else
    chmod 555 "$1" || return 1
  fi
  ! touch "$1/probe" 2>/dev/null
}

# A scratch directory on /dev/shm, whose tmpfs lists a directory's entries
# newest first, so that the order in which files are made decides the
# directory order; in the ordinary scratch when /dev/shm cannot be used.
new_listed_scratch() {
  mktemp -d "${listed_root:-$scratch_root}/case.XXXXXX"
}

# Copies the bundled example (NODELIST.345, NODEDIFF.352) into directory $1.
put_example() {
  cp "$SRC/examples/NODELIST.345" "$SRC/examples/NODEDIFF.352" "$1/"
}

# Runs zelt headless (no controlling terminal) in directory $1 with the
# remaining arguments; sets $status, and $out to stdout+stderr.
run_headless() {
  local dir="$1"
  shift
  status=0
  out="$(cd "$dir" && setsid -w "$ZELT" "$@" </dev/null 2>&1)" || status=$?
}

# Like run_headless, with the two outputs apart: sets $status, $stdout_text
# and $stderr_text.
run_headless_apart() {
  local dir="$1" err
  shift
  status=0
  err="$(mktemp "$scratch_root/stderr.XXXXXX")"
  stdout_text="$(cd "$dir" && setsid -w "$ZELT" "$@" </dev/null 2>"$err")" || status=$?
  stderr_text="$(cat "$err")"
  rm -f "$err"
}

check() {  # check DESCRIPTION COMMAND...
  require "$@" || true
}

# Like check, but also gives the result, so that checks that need it can be
# left out when it failed.
require() {  # require DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    echo "ok   - $what"
  else
    echo "FAIL - $what" >&2
    failures=$((failures + 1))
    return 1
  fi
}

# The sanitizer build of zelt (AddressSanitizer, UndefinedBehaviorSanitizer)
# is under test: CTest says so in ZELT_SANITIZED.
sanitized() { [ "${ZELT_SANITIZED:-0}" = 1 ]; }

# skip_all REASON: nothing of this script can run here.  Exit code 77 makes
# CTest report the test as skipped, never as passed.
skip_all() {
  echo "skip - $1"
  exit 77
}

# Sets $data to the real nodelists (their fsxnet/ and cfido/ folders), found
# beside the source tree or beside the directory of a git worktree of it;
# the script is skipped when they are not there (they are never committed).
find_real_data() {
  local candidate
  data=""
  for candidate in "$SRC/../shared/realdata" "$SRC/../../shared/realdata"; do
    if [ -d "$candidate/fsxnet" ]; then
      data="$candidate"
      return 0
    fi
  done
  skip_all "no real nodelists beside the source tree (../shared/realdata)"
}

# skip_part REASON: a part of this script cannot run here; the rest runs,
# and the script ends as skipped unless a check failed.
skip_part() {
  echo "skip - $1"
  skipped=$((skipped + 1))
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  if [ "$skipped" -ne 0 ]; then
    echo "$skipped part(s) skipped; every check that ran passed"
    exit 77
  fi
}
