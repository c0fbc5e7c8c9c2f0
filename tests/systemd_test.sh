#!/usr/bin/env bash
# The systemd units of the weekly run (packaging/systemd/, shipped in
# /usr/share/doc/zelt/examples/): systemd-analyze verify accepts both with
# no warning; the service runs the README's cron recipe (the same switches,
# COMSPEC, directory) and may write that directory; the timer fires when the
# recipe's cron line does; and the service's command, run as systemd starts
# it (a clean environment, standard input /dev/null, no terminal), makes the
# week's list and calls the compiler silently, or fails with a line for the
# journal.  The example of OnFailure= in doc/weekly.md verifies too.  Skipped (77)
# without systemd-analyze.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

command -v systemd-analyze >/dev/null || skip_all "systemd-analyze is not installed (package systemd)"

units="$SRC/packaging/systemd"
service="$units/zelt-weekly@.service"
timer="$units/zelt-weekly@.timer"
value() {  # value KEY FILE: the values of KEY= in FILE, one a line
  sed -n "s/^$1=//p" "$2"
}

# systemd-analyze verify checks that ExecStart='s program exists and is
# executable: it checks a copy whose ExecStart runs the built zelt instead of
# /usr/bin/zelt, the shipped units being otherwise as they are.  Its
# messages go to standard error at the level asked for here (warning: an
# unknown key or a value that does not parse is only a warning, and the exit
# code stays 0), never to the journal, which it would write to when standard
# error is a journal stream.
copy="$(new_scratch)"
cp "$service" "$timer" "$copy/"
built="$(cd "$ZELT_BUILD" && pwd)/zelt"
sed -i "s|^ExecStart=/usr/bin/zelt |ExecStart=$built |" "$copy/zelt-weekly@.service"
require "the copy's ExecStart runs the built zelt" \
  grep -q "^ExecStart=$built /" "$copy/zelt-weekly@.service" || finish
# It also loads the units of this machine that they depend on (timers.target
# and what that pulls in): a warning about one of those is this machine's,
# shown but not counted.
verify() {  # verify UNIT...: sets $status, and $messages to the warnings about these units
  local all
  status=0
  all="$(cd "$copy" && SYSTEMD_LOG_LEVEL=warning SYSTEMD_LOG_TARGET=console \
    systemd-analyze verify "${man_switch[@]}" "$@" 2>&1)" || status=$?
  messages="$(grep -F -e "$copy/" -e zelt- <<<"$all" || true)"
  grep -v -F -e "$copy/" -e zelt- <<<"$all" | sed 's/^/note: this machine: /' | grep -v '^note: this machine: $' || true
}
# Documentation=man:zelt(1): verify runs man for it, which finds the page
# in a manual directory of the scratch.
man_switch=()
if command -v man >/dev/null; then
  mkdir -p "$copy/man/man1"
  cp "$SRC/doc/zelt.1" "$copy/man/man1/zelt.1"
  export MANPATH="$copy/man"
else
  man_switch=(--man=no)
  skip_part "man is not installed: the units' Documentation= is not looked up"
fi
verify ./zelt-weekly@.service ./zelt-weekly@.timer
[ -z "$messages" ] || printf '%s\n' "$messages" >&2
check "systemd-analyze verify accepts both units (exit code 0)" [ "$status" -eq 0 ]
check "systemd-analyze verify has no warning for either unit" [ -z "$messages" ]
# The checks above would see a warning: a key spelt wrong draws one.
cp "$copy/zelt-weekly@.timer" "$copy/zelt-weekly@bad.timer"
sed -i 's/^Persistent=/Persistant=/' "$copy/zelt-weekly@bad.timer"
verify ./zelt-weekly@bad.timer
check "a unit with a key spelt wrong draws a warning that names the key" \
  grep -q "Unknown key 'Persistant'" <<<"$messages"

# The example of OnFailure= in doc/weekly.md: a unit that mails the failed unit's
# status, and the drop-in that has the service start it.
block() {  # block FIRST-LINE: doc/weekly.md's indented code block that starts with it
  awk -v first="  $1" '$0 == first {p = 1} p && /^  ```/ {exit} p {sub(/^  /, ""); print}' \
    "$SRC/doc/weekly.md"
}
mkdir -p "$copy/zelt-weekly@.service.d"
block "# /etc/systemd/system/zelt-alert@.service: mails fido the status of unit %i" \
  >"$copy/zelt-alert@.service"
block "# /etc/systemd/system/zelt-weekly@.service.d/alert.conf, or: sudo systemctl edit zelt-weekly@.service" \
  >"$copy/zelt-weekly@.service.d/alert.conf"
require "doc/weekly.md has the alert unit and the drop-in that starts it" \
  test -s "$copy/zelt-alert@.service" -a -s "$copy/zelt-weekly@.service.d/alert.conf" || finish
verify ./zelt-weekly@.service ./zelt-alert@.service
[ -z "$messages" ] || printf '%s\n' "$messages" >&2
check "systemd-analyze verify accepts doc/weekly.md's alert unit and the service with its drop-in" \
  test "$status" -eq 0 -a -z "$messages"
# OnFailure=NAME@%N.service: the template NAME@.service, whose instance is
# the failed unit's name (%i in its command).
on_failure="$(value OnFailure "$copy/zelt-weekly@.service.d/alert.conf")"
check "the drop-in's OnFailure= starts doc/weekly.md's alert unit with the failed unit's name" \
  test "${on_failure%%@*}@.service" = zelt-alert@.service -a "${on_failure#*@}" = "%N.service"
alert_command="$(value ExecStart "$copy/zelt-alert@.service" |
  sed -n "s|^/bin/sh -c '\(.*\)'\$|\1|p" | sed 's/%i/zelt-weekly@fido/g')"
check "the alert unit's shell command parses" \
  bash -c '[ -n "$1" ] && sh -n -c "$1"' _ "$alert_command"
rm -r "$copy/zelt-weekly@.service.d" "$copy/zelt-alert@.service"

# The cron recipe of the README: its command line and directory.
readme="$SRC/README.md"
recipe_switches="$(sed -n 's|^COMSPEC=/bin/sh /usr/bin/zelt \(/[^>]*[^ >]\) *>>.*|\1|p' "$readme")"
recipe_dir="$(sed -n 's/^cd \(\/[^ ]*\) || .*no directory.*/\1/p' "$readme")"
cron_line="$(sed -n 's|^\([0-9].*\)  fido  /usr/local/bin/zelt-weekly$|\1|p' "$readme")"
require "the README has the cron recipe's command, directory and cron line" \
  test -n "$recipe_switches" -a -n "$recipe_dir" -a -n "$cron_line" || finish
check "the service runs /usr/bin/zelt with the cron recipe's switches ($recipe_switches)" \
  test "$(value ExecStart "$service")" = "/usr/bin/zelt $recipe_switches"
check "the service sets COMSPEC=/bin/sh, as the recipe does, for /F" \
  test "$(value Environment "$service")" = "COMSPEC=/bin/sh"
check "the service runs in the recipe's directory ($recipe_dir)" \
  test "$(value WorkingDirectory "$service")" = "$recipe_dir"
# ProtectSystem=strict makes every other directory read-only.
check "the service may write its working directory" \
  test "$(value ReadWritePaths "$service")" = "$(value WorkingDirectory "$service")"
check "the service runs as the user its instance names" test "$(value User "$service")" = "%i"

# The timer fires when the cron line does: "30 6 * * 6" is Saturday 06:30.
read -r minute hour day month weekday <<<"$cron_line"
check "the README's cron line is Saturday 06:30" \
  test "$minute $hour $day $month $weekday" = "30 6 * * 6"
calendar="$(value OnCalendar "$timer")"
elapses="$(TZ=UTC systemd-analyze calendar --iterations=5 "$calendar" 2>&1)" || true
printf '%s\n' "$elapses" | sed -n 's/^ *\(Next elapse\|Iter\. #[0-9]*\): //p' >"$copy/elapses"
check "the timer's OnCalendar ($calendar) gives five elapses" test "$(wc -l <"$copy/elapses")" -eq 5
check "every elapse of the timer is a Saturday at 06:30:00" \
  bash -c '! grep -v "^Sat [0-9-]* 06:30:00 UTC\$" "$1"' _ "$copy/elapses"
check "the timer's elapses are a week apart" bash -c '
  prev=""
  while read -r _ day _ _; do
    now="$(date -u -d "$day" +%s)"
    [ -z "$prev" ] || [ $((now - prev)) -eq 604800 ] || exit 1
    prev="$now"
  done <"$1"' _ "$copy/elapses"

# The service's command as systemd runs it: no variables but the service
# manager's PATH and the unit's Environment=, standard input /dev/null, no
# controlling terminal, in the nodelist directory; FDNC.EXE there is the
# compiler of /F.
read -r -a command <<<"$(value ExecStart "$service")"
read -r -a environment <<<"$(value Environment "$service")"
d="$(new_scratch)"
put_example "$d"
cat >"$d/FDNC.EXE" <<'EOF'
#!/bin/sh
echo "compiled with $*" >compiled.txt
echo "FDNC: compiled"
EOF
chmod +x "$d/FDNC.EXE"
# The sanitizer build keeps its options (a finding ends the run with 99).
sanitizer=()
for name in ASAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!name:-}" ] || sanitizer+=("$name=${!name}")
done
unit_run() {  # sets $status, $stdout_text, $stderr_text
  status=0
  stdout_text="$(cd "$d" && env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin \
    "${sanitizer[@]}" "${environment[@]}" setsid -w "$ZELT" "${command[@]:1}" \
    </dev/null 2>"$copy/stderr")" || status=$?
  stderr_text="$(cat "$copy/stderr")"
}
unit_run
check "the service's command exits 0 in a good week (the unit succeeds)" [ "$status" -eq 0 ]
check "the service's command makes the week's list" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
check "the service's command erases last week's list and the nodediff (/K)" \
  bash -c "[ ! -e '$d/NODELIST.345' ] && [ ! -e '$d/NODEDIFF.352' ]"
check "the service's command runs the compiler with /F" \
  grep -qx "compiled with /F" "$d/compiled.txt"
check "the compiler's output goes to the journal with ZELT's (standard output)" \
  test "$stdout_text" = "FDNC: compiled"
check "a good week writes nothing on standard error (nothing in the journal from ZELT)" \
  test -z "$stderr_text"
# Run again: the nodediff was used and erased, as before next week's arrives.
unit_run
check "a week without its nodediff exits 1 (the unit is marked failed)" [ "$status" -eq 1 ]
check "a week without its nodediff writes ZELT's line for the journal" \
  grep -q '^zelt: ERROR Finding NodeDiff' <<<"$stderr_text"
finish
