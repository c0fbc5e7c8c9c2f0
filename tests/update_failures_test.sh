#!/usr/bin/env bash
# Nodelist update with the real binary: the quick check (/Q) and a write
# failure.  Either way no new nodelist and no temporary file is left, and the
# inputs are as they were.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"

inputs_sum() { (cd "$1" && cat NODELIST.345 NODEDIFF.352 | md5sum); }
want_sum="$(cat "$SRC/examples/NODELIST.345" "$SRC/examples/NODEDIFF.352" | md5sum)"

# /Q passes when the first lines differ only in the case of letters.
d="$(new_scratch)"
put_example "$d"
{ head -n 1 "$SRC/examples/NODEDIFF.352" | tr 'a-z' 'A-Z'; tail -n +2 "$SRC/examples/NODEDIFF.352"; } >"$d/NODEDIFF.352"
run_headless "$d" /Q
check "/Q case-folded: exit 0" [ "$status" -eq 0 ]
check "/Q case-folded: the new list written" cmp -s "$d/NODELIST.352" <(expected_without_ctrl_z)

# /Q with a nodediff made for another list (one digit of the first line
# differs): exit 7, no new list, nothing erased under /K.
d="$(new_scratch)"
put_example "$d"
sed '1s/345/344/' "$SRC/examples/NODEDIFF.352" >"$d/NODEDIFF.352"
before="$(inputs_sum "$d")"
run_on_terminal "$d" /Q /K
check "/Q mismatch: exit 7" [ "$status" -eq 7 ]
check_shown "/Q mismatch: its message" "Quick CRC Failure"
check "/Q mismatch: no new list, no temporary" [ "$(listing "$d")" = "$(printf 'NODEDIFF.352\nNODELIST.345')" ]
check "/Q mismatch: inputs unchanged" [ "$(inputs_sum "$d")" = "$before" ]

# A write failure: the file-size limit (SIGXFSZ ignored, so the write comes
# short) stops the new list after its first kilobyte.  Exit 4, nothing of
# the new list left, the inputs intact and not erased under /K.
d="$(new_scratch)"
old="$d/NODELIST.345"
# The example files end in Ctrl-Z: the added lines go before it.
head -c -1 "$SRC/examples/NODELIST.345" >"$old"
head -c -1 "$SRC/examples/NODEDIFF.352" >"$d/NODEDIFF.352"
for i in $(seq 1 200); do printf ',%d,Padding_BBS,Testville_XX,Pad_Sysop,-Unpublished-,300,IBN\r\n' "$i"; done >>"$old"
printf 'C400\r\n' >>"$d/NODEDIFF.352"
before="$(inputs_sum "$d")"
# Without the limit the same pass writes a list well past it.
control="$(new_scratch)"
cp "$d"/* "$control/"
run_headless "$control"
check "write failure control: exit 0" [ "$status" -eq 0 ]
check "write failure control: the list outgrows the limit" [ "$(stat -c %s "$control/NODELIST.352")" -gt 8192 ]
status=0
(
  trap '' XFSZ
  ulimit -f 4
  cd "$d" && setsid -w "$ZELT" /K </dev/null >/dev/null 2>&1
) || status=$?
check "write failure: exit 4" [ "$status" -eq 4 ]
check "write failure: no new list, no temporary" [ "$(listing "$d")" = "$(printf 'NODEDIFF.352\nNODELIST.345')" ]
check "write failure: inputs intact" [ "$(inputs_sum "$d")" = "$before" ]

finish
