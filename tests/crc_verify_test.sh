#!/usr/bin/env bash
# The CRC check of a new nodelist (/C) with the real binary: a correct list
# passes untouched; a wrong one is marked (with and without /Z), ends the
# run with 7, and stops the erase step, later passes and the compilers.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

MARKER=';A This NODELIST file has an improper CRC!'

# The example's new list as a run without /Z writes it (no final Ctrl-Z).
expected_plain() { head -c -1 "$EXAMPLE_NEW"; }

# The example with a nodediff whose new header line claims a wrong CRC.
put_bad_example() {
  put_example "$1"
  sed -i 's/Day number 352 : 21642/Day number 352 : 21643/' "$1/NODEDIFF.352"
}
bad_plain() { expected_plain | sed 's/Day number 352 : 21642/Day number 352 : 21643/'; }

size_of() { stat -c %s "$1"; }

# A correct new list: exit 0, not one byte changed.
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /C
check "/C on a correct list exits 0" [ "$status" -eq 0 ]
check "/C leaves a correct list unchanged" cmp -s "$d/NODELIST.352" <(expected_plain)
d="$(new_scratch)"
put_example "$d"
run_headless "$d" /C /Z
check "/C /Z on a correct list exits 0" [ "$status" -eq 0 ]
check "/C /Z leaves a correct list (final Ctrl-Z) unchanged" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"

# A wrong new list without /Z: exit 7, the marker appended, 42 bytes more.
d="$(new_scratch)"
put_bad_example "$d"
run_headless "$d" /C /K
check "/C on a wrong list exits 7" [ "$status" -eq 7 ]
check "the wrong list grows by exactly 42 bytes" \
  [ "$(size_of "$d/NODELIST.352")" -eq $(($(bad_plain | wc -c) + 42)) ]
check "the wrong list is its old bytes, then the marker" \
  cmp -s "$d/NODELIST.352" <(bad_plain; printf '%s' "$MARKER")
check "/K erases nothing after a mismatch" test -e "$d/NODELIST.345" -a -e "$d/NODEDIFF.352"

# With /Z: the marker takes the final Ctrl-Z's place, one Ctrl-Z follows.
d="$(new_scratch)"
put_bad_example "$d"
run_headless "$d" /C /Z /K
check "/C /Z on a wrong list exits 7" [ "$status" -eq 7 ]
check "/Z: the wrong list grows by exactly 42 bytes" \
  [ "$(size_of "$d/NODELIST.352")" -eq $(($(bad_plain | wc -c) + 1 + 42)) ]
check "/Z: the wrong list ends with the marker and one Ctrl-Z" \
  cmp -s "$d/NODELIST.352" <(bad_plain; printf '%s\032' "$MARKER")
check "/Z: /K erases nothing after a mismatch" test -e "$d/NODELIST.345" -a -e "$d/NODEDIFF.352"

# A umask without the owner's write bit creates the new list read-only: it is
# still checked.  Wrong: exit 7, unmarked, both inputs kept under /K.  Right:
# exit 0, inputs erased.
d="$(new_scratch)"
put_bad_example "$d"
umask 0277
run_headless "$d" /C /K
umask 0022
check "umask 0277, wrong list: /C exits 7" [ "$status" -eq 7 ]
check "umask 0277, wrong list: the list is left as written (it cannot be marked)" \
  cmp -s "$d/NODELIST.352" <(bad_plain)
check "umask 0277, wrong list: /K erases nothing" test -e "$d/NODELIST.345" -a -e "$d/NODEDIFF.352"
d="$(new_scratch)"
put_example "$d"
umask 0277
run_headless "$d" /C /K /Z
umask 0022
check "umask 0277, right list: /C /K exits 0" [ "$status" -eq 0 ]
check "umask 0277, right list: the new list is the expected one" cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
check "umask 0277, right list: /K erased both inputs" test ! -e "$d/NODELIST.345" -a ! -e "$d/NODEDIFF.352"

# On a terminal the mismatch shows both values and its error box.
d="$(new_scratch)"
put_bad_example "$d"
run_on_terminal "$d" /C
check "/C on a terminal, wrong list: exits 7" [ "$status" -eq 7 ]
check_shown "the CRC window says the CRC is being calculated" "being calculated."
check_shown "the header's value is shown" "21643"
check_shown "the computed value is shown" "21642"
check_shown "the error box says CRC mismatch" "CRC mismatch"

# A mismatch in pass 1 of 2: pass 2 and the compiler never run.
d="$(new_scratch)"
mkdir "$d/one" "$d/two" "$d/bin"
put_bad_example "$d/one"
put_example "$d/two"
cat >"$d/bin/IMNC.EXE" <<'SH'
#!/bin/sh
touch "$(dirname "$0")/../imnc-ran"
SH
chmod +x "$d/bin/IMNC.EXE"
status=0
(cd "$d" && PATH="$d/bin:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /C /K /T \
  /I1one/NODELIST /N1one/NODEDIFF /O1one/NODELIST \
  /I2two/NODELIST /N2two/NODEDIFF /O2two/NODELIST </dev/null >/dev/null 2>&1) || status=$?
check "a mismatch in pass 1 of 2 exits 7" [ "$status" -eq 7 ]
check "pass 2 does not run after a mismatch" [ ! -e "$d/two/NODELIST.352" ]
check "pass 2 erases nothing after a mismatch" [ -e "$d/two/NODELIST.345" ]
check "the compiler does not run after a mismatch" [ ! -e "$d/imnc-ran" ]

# Both passes correct: each is verified from a fresh start, the used files go
# only after their verification, and the compiler runs.
rm -rf "$d/one" && mkdir "$d/one" && put_example "$d/one"
status=0
(cd "$d" && PATH="$d/bin:$PATH" COMSPEC=/bin/sh setsid -w "$ZELT" /C /K /T \
  /I1one/NODELIST /N1one/NODEDIFF /O1one/NODELIST \
  /I2two/NODELIST /N2two/NODEDIFF /O2two/NODELIST </dev/null >/dev/null 2>&1) || status=$?
check "two correct passes exit 0" [ "$status" -eq 0 ]
check "pass 1's new list verified and unchanged" cmp -s "$d/one/NODELIST.352" <(expected_plain)
check "pass 2's new list verified and unchanged" cmp -s "$d/two/NODELIST.352" <(expected_plain)
check "after the verification /K erased the used files" \
  test ! -e "$d/one/NODELIST.345" -a ! -e "$d/one/NODEDIFF.352" -a ! -e "$d/two/NODELIST.345"
check "the compiler ran after two correct passes" [ -e "$d/imnc-ran" ]

finish
