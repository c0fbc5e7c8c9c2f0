#!/usr/bin/env bash
# The run's start and end with the real binary: the free-space exit, help,
# and the nodelist compilers through COMSPEC.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

# /D asking for more than the disk has: exit 8 and nothing else done; the
# ending says why like every other: headless one line on standard error and
# nothing on standard output, on a terminal its box, the terminal given back.
d="$(new_scratch)"
put_example "$d"
run_headless_apart "$d" /D999999999999
check "/D beyond the free space exits 8" [ "$status" -eq 8 ]
check "/D beyond the free space: nothing on standard output" [ -z "$stdout_text" ]
check "/D beyond the free space: one line says so" bash -c \
  '[[ "$1" == "zelt: Not enough free disk space (the current directory'"'"'s file system: "*" KB free)" ]]' \
  _ "$stderr_text"
check "/D beyond the free space writes no nodelist" [ ! -e "$d/NODELIST.352" ]
status=0
(cd "$d" && python3 "$SRC/tests/pty_run.py" --keys " " "$d/terminal-bytes" "$ZELT" /D999999999999) ||
  status=$?
check "/D on a terminal exits 8" [ "$status" -eq 8 ]
check "/D on a terminal shows its box" grep -aqF "Not enough free disk space" "$d/terminal-bytes"
check "/D on a terminal gives the terminal back" terminal_given_back "$d/terminal-bytes"
check "/D on a terminal writes no nodelist" [ ! -e "$d/NODELIST.352" ]

# A help word: exit 0, headless it does not wait for a key.
run_headless "$d" HELP
check "help exits 0" [ "$status" -eq 0 ]
check "help writes no nodelist" [ ! -e "$d/NODELIST.352" ]

# Headless, every help word writes the help as plain lines to standard output
# (zelt HELP | less, a cron mail): the same text for each, no escape sequence.
help_text="$out"
check "headless help: the title is the first line" \
  test "$(head -n 1 <<<"$help_text")" = "ZELT v1.10 -- Help Screen"
check "headless help: the switches are listed" \
  grep -qF "   /C  --  Calculates the CRC of the new nodelist." <<<"$help_text"
check "headless help: not one escape byte or bell" \
  bash -c '! grep -q "[[:cntrl:]]" <<<"$1"' _ "$help_text"
for word in --help -h /? -? '?' help; do
  run_headless "$d" /K "$word" /C
  check "headless $word exits 0" [ "$status" -eq 0 ]
  check "headless $word writes the same help text as HELP" test "$out" = "$help_text"
done
check "the help words wrote no nodelist" [ ! -e "$d/NODELIST.352" ]

# --version: the version of the project and a licence line on standard
# output, exit 0, nothing else done.
version="$(sed -n 's/^project(zelt VERSION \([0-9.]*\) .*/\1/p' "$SRC/CMakeLists.txt")"
run_headless "$d" /C --version /K
check "--version exits 0" [ "$status" -eq 0 ]
check "--version prints 'zelt $version' first" test "$(head -n 1 <<<"$out")" = "zelt $version"
check "--version's second and last line names the licence" \
  bash -c '[ "$(wc -l <<<"$1")" -eq 2 ] && tail -n 1 <<<"$1" | grep -q "^License MIT"' _ "$out"
check "--version writes no nodelist" [ ! -e "$d/NODELIST.352" ]

# Help and version text that cannot be written (a full disk, standard output
# closed) is no success: exit 2 and one line on standard error that says so;
# headless and on a terminal alike, and never a nodelist.
lost_output() {  # lost_output WORD REDIRECTION REASON: one case of the table below
  local word="$1" redirection="$2" reason="$3" what=help err
  [ "$word" = --version ] && what=version
  err="$d/lost-stderr"
  status=0
  (cd "$d" && eval "setsid -w '$ZELT' $word </dev/null $redirection 2>'$err'") || status=$?
  check "$word $redirection exits 2" [ "$status" -eq 2 ]
  check "$word $redirection says so on standard error" \
    [ "$(cat "$err")" = "zelt: Unable to write the $what (standard output: $reason)" ]
  status=0
  (cd "$d" && python3 "$SRC/tests/pty_run.py" "$d/lost-bytes" \
    bash -c "'$ZELT' $word $redirection") || status=$?
  check "$word $redirection on a terminal exits 2" [ "$status" -eq 2 ]
  check "$word $redirection on a terminal: the line shows there" \
    grep -aqF "zelt: Unable to write the $what (standard output: $reason)" "$d/lost-bytes"
}
for word in --version HELP; do
  lost_output "$word" '>/dev/full' "No space left on device"
  lost_output "$word" '>&-' "Bad file descriptor"
done
check "lost help and version wrote no nodelist" [ ! -e "$d/NODELIST.352" ]

# On a terminal --version draws nothing: the terminal receives the two lines
# and not one escape sequence.
(cd "$d" && python3 "$SRC/tests/pty_run.py" "$d/version-bytes" "$ZELT" --version) || status=$?
check "--version on a terminal shows the version line" grep -aq "^zelt $version" "$d/version-bytes"
check "--version on a terminal writes no escape sequence" \
  bash -c "! grep -aq \$'\\x1b' '$d/version-bytes'"

# On a terminal with standard output redirected, a help word writes the plain
# help there and leaves the terminal alone; on the terminal itself -h shows
# the help screen until a key.
status=0
(cd "$d" && python3 "$SRC/tests/pty_run.py" "$d/help-bytes" \
  bash -c "'$ZELT' --help >'$d/help-out'") || status=$?
check "help piped on a terminal exits 0" [ "$status" -eq 0 ]
check "help piped on a terminal writes the plain help" \
  bash -c 'test "$(cat "$1")" = "$2"' _ "$d/help-out" "$help_text"
check "help piped on a terminal writes nothing to the terminal" \
  test -e "$d/help-bytes" -a ! -s "$d/help-bytes"
status=0
(cd "$d" && python3 "$SRC/tests/pty_run.py" --keys " " "$d/screen-bytes" "$ZELT" -h) || status=$?
check "-h on a terminal exits 0 after a key" [ "$status" -eq 0 ]
check "-h on a terminal draws the help screen" grep -aqF "ZELT v1.10 -- Help Screen" "$d/screen-bytes"
check "-h on a terminal gives the terminal back" test "$(cat "$d/screen-bytes.mode")" = restored

# Every other unknown argument is ignored: zelt --foo processes the week.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" --foo /Q -x --verbose /C /Z
check "unknown arguments: the week is processed, exit 0" [ "$status" -eq 0 ]
check "unknown arguments: the expected list is written" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"

# /T with a stand-in IMNC.EXE on PATH and COMSPEC=/bin/sh: it runs with the
# argument /F, and a failing compiler still gives exit 0.
d="$(new_scratch)"
put_example "$d"
mkdir -p "$d/bin dir"
cat >"$d/bin dir/IMNC.EXE" <<'SH'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/../imnc-args"
exit 3
SH
chmod +x "$d/bin dir/IMNC.EXE"
status=0
out="$(cd "$d" && PATH="$d/bin dir:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /T </dev/null 2>&1)" ||
  status=$?
check "/T with a failing IMNC.EXE exits 0" [ "$status" -eq 0 ]
check "IMNC.EXE got exactly the argument /F" [ "$(cat "$d/imnc-args" 2>/dev/null)" = "/F" ]

# Without COMSPEC the compiler cannot be started: exit 6.
rm -f "$d/imnc-args" "$d/NODELIST.352"
status=0
(cd "$d" && env -u COMSPEC PATH="$d/bin dir:$PATH" setsid -w "$ZELT" /T </dev/null >/dev/null 2>&1) ||
  status=$?
check "/T without COMSPEC exits 6" [ "$status" -eq 6 ]
check "without COMSPEC IMNC.EXE did not run" [ ! -e "$d/imnc-args" ]

# /F with no FDNC.EXE anywhere: the run goes on and ends with 0.
d="$(new_scratch)"
put_example "$d"
status=0
(cd "$d" && PATH=/nonexistent COMSPEC=/bin/sh /usr/bin/setsid -w "$ZELT" /F /S </dev/null >/dev/null 2>&1) ||
  status=$?
check "/F with FDNC.EXE not found exits 0" [ "$status" -eq 0 ]

# /E: a pass skipped because a file could not be opened ends the run with 5,
# after the compilers; without /E the same run ends with 0; a pass skipped
# because its list already exists is no such case.
e_run() {  # e_run DIR ARGS...: zelt /F with a stand-in FDNC.EXE that leaves a mark
  local dir="$1"
  shift
  mkdir -p "$dir/bin"
  printf '#!/bin/sh\ntouch "$(dirname "$0")/../fdnc-ran"\n' >"$dir/bin/FDNC.EXE"
  chmod +x "$dir/bin/FDNC.EXE"
  rm -f "$dir/fdnc-ran"
  status=0
  (cd "$dir" && PATH="$dir/bin:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /F /S "$@" \
    </dev/null >/dev/null 2>&1) || status=$?
}
d="$(new_scratch)"
cp "$SRC/examples/NODEDIFF.352" "$d/"  # no previous list
e_run "$d" /E
check "/E with the previous list missing exits 5" [ "$status" -eq 5 ]
check "/E with the previous list missing: the compiler still ran" test -e "$d/fdnc-ran"
e_run "$d"
check "without /E the same run exits 0" [ "$status" -eq 0 ]
check "without /E the compiler ran" test -e "$d/fdnc-ran"
d="$(new_scratch)"
put_example "$d"
cp "$SRC/examples/expected/NODELIST.352" "$d/"
e_run "$d" /E
check "/E with the new list already there exits 0" [ "$status" -eq 0 ]

finish
