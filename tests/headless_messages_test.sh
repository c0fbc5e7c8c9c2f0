#!/usr/bin/env bash
# Every message of the table of messages (doc/messages.md), headless (no terminal):
# its one line on standard error ("zelt: " the text, then the file it
# concerns and why in brackets), nothing on standard output under /S, and its
# exit code, without /E and with it.  A run with nothing to report writes
# nothing on standard error.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

# The messages of finding a pass's files (r below) carry the file they
# concern and why; the line must name the file (the wording of the reason is
# the resolution's own and is checked by its unit tests).

# Paths longer than the 79 characters of a field, in the case's directory:
# a directory of 71 characters, so that "$long/nodd" (76) is a search pattern
# that fits (".*") and a nodediff name that does not (".352").
long="$(printf 'd%.0s' $(seq 1 71))"

# --- the cases: each set_NAME fills directory $1 ---
set_finding() { :; }  # no nodediff at all
set_invalid() {       # only an ARJ archive, which is not read
  cp "$SRC/examples/NODELIST.345" "$1/"
  printf '\x60\xea\x29\x00rest of an ARJ archive' >"$1/NODEDIFF.A52"
}
set_exists() {
  put_example "$1"
  cp "$SRC/examples/expected/NODELIST.352" "$1/"
}
# Three weeks whose lists are all there, with their nodediffs left over: one
# line for this week's (the newest), none for the weeks before it, and
# (without a terminal) no box waits for its time-out.
set_chain() {
  local day
  for day in 338 345 352 359; do cp "$SRC/examples/NODELIST.345" "$1/NODELIST.$day"; done
  for day in 345 352 359; do cp "$SRC/examples/NODEDIFF.352" "$1/NODEDIFF.$day"; done
}
# A read-only nodediff is used, and /K keeps it: the week is in place.
set_kept() {
  put_example "$1"
  chmod a-w "$1/NODEDIFF.352"
}
set_nodediff_long() {
  put_example "$1"
  mkdir "$1/$long"
  cp "$SRC/examples/NODEDIFF.352" "$1/$long/nodd.352"
}
set_previous_missing() { cp "$SRC/examples/NODEDIFF.352" "$1/"; }
# Only this week's nodediff: last week's list, named by a path too long for
# its field, cannot be there.
set_previous_long() { cp "$SRC/examples/NODEDIFF.352" "$1/"; }
set_create_missing() { put_example "$1"; }
set_create_long() { put_example "$1"; }
set_quick() {
  put_example "$1"
  sed -i '1s/345/344/' "$1/NODEDIFF.352"
}
set_mismatch() {
  put_example "$1"
  sed -i 's/Day number 352 : 21642/Day number 352 : 21643/' "$1/NODEDIFF.352"
}
# A new list of exactly 1024 bytes under /Z (a header line, one line, the
# Ctrl-Z) whose CRC is wrong, under a file-size limit of 1024 bytes: the
# marker takes the place of the Ctrl-Z, and the Ctrl-Z finds no room.
set_ctrl_z() {
  printf ';A header\r\n' >"$1/NODELIST.345"
  { printf ';A header\r\nD1\r\nA2\r\n'; printf 'y%.0s' $(seq 1 1018); printf '\r\nx\r\n'; } \
    >"$1/NODEDIFF.352"
}
set_memory() { put_example "$1"; }
# A new list of about 2 KB under a file-size limit of 1 KB.
set_disk() {
  printf ';A header\r\n' >"$1/NODELIST.345"
  { printf ';A header\r\nD1\r\nA1\r\n'; printf 'y%.0s' $(seq 1 2000); printf '\r\n'; } \
    >"$1/NODEDIFF.352"
}
set_fdnc() { put_example "$1"; }
# A compiler that is there, and no COMSPEC to run it with.
set_comspec() {
  put_example "$1"
  printf '#!/bin/sh\nexit 0\n' >"$1/FDNC.EXE"
  chmod +x "$1/FDNC.EXE"
}
set_space() { put_example "$1"; }
set_success() { put_example "$1"; }

# name | message line's text ("" for none) | the file the detail names (""
# for none) | whose detail: r resolution, o own | exit | exit with /E |
# how many lines | extra: "ulimit N", "fault N", "no-comspec" or "-" | arguments
cases=(
  "finding|ERROR Finding NodeDiff|NODEDIFF|r|1|1|1|-|"
  "invalid|Unable to locate a valid NodeDiff!|NODEDIFF.A52|r|1|1|1|-|"
  "exists|Nodelist already exists, continuing to next pass|NODELIST.352|r|0|0|1|-|"
  "chain|Nodelist already exists, continuing to next pass|NODELIST.359|r|0|0|1|-|"
  "kept|Old file kept, not erased|NODEDIFF.352: read-only|o|0|0|1|-|/K"
  "nodediff_long|Error loading NodeDiff, continuing to next pass|nodd.352|r|0|5|1|-|/N$long/nodd"
  "previous_missing|Error loading Previous NodeList, continuing to next pass|NODELIST.345 not found|r|0|5|1|-|"
  "previous_long|Error loading Previous NodeList, continuing to next pass|$long/nodelist345: longer than a path field|r|0|5|1|-|/I$long/nodelist"
  "create_missing|Error Creating New NodeList, continuing to next pass|NEW/NODELIST.352: directory not found|o|0|5|1|-|/ONEW/NODELIST"
  "create_long|Error Creating New NodeList, continuing to next pass|$long/newlist.352|r|0|5|1|-|/O$long/newlist"
  "quick|Quick CRC Failure|NODEDIFF.352 and NODELIST.345: their first lines differ|o|7|7|1|-|/Q"
  "mismatch|CRC mismatch|NODELIST.352: header 21643, computed 21642|o|7|7|1|-|/C"
  "ctrl_z|Unable to place CTRL-Z in Nodelist File!|NODELIST.352: write failed|o|7|7|2|ulimit 1|/C /Z"
  "memory|MEMORY ALLOCATION ERROR|no memory for a stream buffer of 32767 bytes|o|3|3|1|fault 1|"
  "disk|Disk Write Error.  You might have run out of disk space.|NODELIST.352: file too large|o|4|4|1|ulimit 1|"
  "fdnc|FDNC.EXE Not Found|not in the current directory or on PATH|o|0|0|1|-|/F"
  "comspec|Unable to start the command processor|FDNC.EXE: COMSPEC is unset or empty|o|6|6|1|no-comspec|/F"
  "space|Not enough free disk space|the current directory's file system: |r|8|8|1|-|/D999999999999"
  "success||-|o|0|0|0|-|/Q /C /Z /K"
)

# The lines of text $1, one an element of the array `lines`.
split_lines() {
  lines=()
  [ -z "$1" ] || mapfile -t lines <<<"$1"
}

for row in "${cases[@]}"; do
  IFS='|' read -r name text file whose code code_e count extra args <<<"$row"
  for e in "" /E; do
    what="$name${e:+ with /E}"
    d="$(new_scratch)"
    "set_$name" "$d"
    program="$ZELT"
    prefix=""
    case "$extra" in
      ulimit*) prefix="ulimit -f ${extra#ulimit }; " ;;  # kilobytes
      fault*)
        program="$ZELT_FAULT"
        prefix="export ZELT_FAIL_ALLOCATION=${extra#fault }; "
        ;;
      no-comspec) prefix="unset COMSPEC; " ;;
    esac
    err="$d.stderr"
    status=0
    # shellcheck disable=SC2086  # the arguments are words
    stdout_text="$(cd "$d" && PATH=/nonexistent:/usr/bin:/bin COMSPEC=/bin/sh \
      bash -c "${prefix}exec setsid -w \"\$0\" \"\$@\"" "$program" /S $e $args </dev/null \
      2>"$err")" || status=$?
    split_lines "$(cat "$err")"
    want=$([ -n "$e" ] && echo "$code_e" || echo "$code")
    check "$what: exit $want" [ "$status" -eq "$want" ]
    check "$what: nothing on standard output under /S" [ -z "$stdout_text" ]
    check "$what: $count line(s) on standard error" [ "${#lines[@]}" -eq "$count" ]
    check "$what: every line plain ASCII" bash -c '! LC_ALL=C grep -q "[^ -~]" "$1"' _ "$err"
    [ -n "$text" ] || continue
    line="${lines[$((count - 1))]:-}"
    if [ "$whose" = r ]; then
      check "$what: the line is its text and names $file" bash -c \
        '[[ "$1" == "zelt: $2 ("*")" && "$1" == *"$3"* ]]' _ "$line" "$text" "$file"
    else
      check "$what: the line is its text, the file and why" [ "$line" = "zelt: $text ($file)" ]
    fi
  done
done

# Without /S no bell either: nobody hears it without a terminal, and cron
# would mail a lone bell byte.  The line is the same.
d="$(new_scratch)"
set_exists "$d"
run_headless_apart "$d"
check "without /S: nothing on standard output" [ -z "$stdout_text" ]
check "without /S: the line on standard error" \
  grep -q "^zelt: Nodelist already exists, continuing to next pass" <<<"$stderr_text"

finish
