#!/usr/bin/env bash
# zelt --check over every real list beside the source tree: the fsxNet, CFido
# and tqwNet full lists, plain and zipped (the tqwNet nodediffs are no lists
# and are left out).  The header's CRC holds for each but
# cfido/1998/NODELIST.093, whose header is another week's; a zipped list
# gives the same problems and summary as its plain twin; the JSON is JSON;
# and the classes of problems the real lists have are those they are known
# to have (the counts per class are printed).  Skipped when the shared real
# data is absent.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

find_real_data
for network in fsxnet cfido tqwnet; do
  [ -d "$data/$network" ] || skip_all "no $network lists in $data"
done

d="$(new_scratch)"
# Every list, by its path below $data: NAME.nnn and the zips.
(cd "$data" && find fsxnet cfido tqwnet -type f \( -name '*.[0-9][0-9][0-9]' -o -path '*/zip/*' \) |
  LC_ALL=C sort) >"$d/lists"
count=$(wc -l <"$d/lists")
check "the real lists are there ($count)" [ "$count" -gt 800 ]

# Each list alone: its exit code, its output and its errors.
bad=0
while IFS= read -r list; do
  status=0
  (cd "$data" && "$ZELT" --check "$list" </dev/null >"$d/out" 2>"$d/err") || status=$?
  summaries=$(grep -c ': CRC header ' "$d/out" || true)
  if [ -s "$d/err" ] || [ "$summaries" -lt 1 ]; then
    echo "FAIL - $list was not checked: $(cat "$d/err")" >&2
    bad=$((bad + 1))
    continue
  fi
  cat "$d/out" >>"$d/all"
  if [ "$list" = cfido/1998/NODELIST.093 ]; then
    check "$list: its CRC differs, exit 7" [ "$status" -eq 7 ]
    check "$list: both values are shown" \
      grep -q '^cfido/1998/NODELIST.093: CRC header 43182, computed 47808 (differs);' "$d/out"
    check "$list: the crc line names them too" \
      grep -q '^cfido/1998/NODELIST.093:1: crc: error: header CRC 43182, computed 47808$' "$d/out"
    continue
  fi
  if grep -q -e ' (differs); ' -e ' (none); ' "$d/out"; then
    echo "FAIL - $list: the CRC differs: $(grep ': CRC header ' "$d/out")" >&2
    bad=$((bad + 1))
    continue
  fi
  # 9 exactly when a summary counts errors, else 0.
  expected=0
  grep -Eq '; [1-9][0-9]* errors?, ' "$d/out" && expected=9
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL - $list: exit $status, its summary asks for $expected" >&2
    bad=$((bad + 1))
  fi
done <"$d/lists"
check "every other list checked, its CRC holding, its exit code its summary's" [ "$bad" -eq 0 ]

# LF-only lists whose CRC holds as CR LF: one line-end error each, no CRC
# failure; the one without a Ctrl-Z says so.
cfido_lf=$(grep -c '^cfido/[0-9]*/NODELIST\.[0-9]*:1: line-end: error: ' "$d/all" || true)
check "each CFido list (all LF alone) has its one line-end error ($cfido_lf)" \
  [ "$cfido_lf" -eq "$(grep -c '^cfido/' "$d/lists")" ]
check "and no other line-end error is there" \
  [ "$(grep -c ': line-end: ' "$d/all")" -eq "$cfido_lf" ]
check "cfido/1998/NODELIST.030 has no Ctrl-Z" grep -q '^cfido/1998/NODELIST.030:[0-9]*: no-eof: ' "$d/all"

# A zipped tqwNet list whose member is also stored plain in its year folder
# gives the same problems and summary, the names aside.
twins=0
differ=0
while IFS= read -r zip; do
  year="${zip#tqwnet/}"
  year="${year%%/*}"
  for member in $(unzip -Z1 "$data/$zip" 2>/dev/null | grep -E '\.[0-9]{3}$'); do
    plain="tqwnet/$year/$member"
    [ -f "$data/$plain" ] || continue
    unzip -p "$data/$zip" "$member" | cmp -s - "$data/$plain" || continue
    twins=$((twins + 1))
    (cd "$data" && "$ZELT" --check "$zip" 2>/dev/null) | grep "^$zip($member)" |
      sed "s|^$zip($member)||" >"$d/zipped" || true
    (cd "$data" && "$ZELT" --check "$plain" 2>/dev/null) | sed "s|^$plain||" >"$d/plain" || true
    if ! grep -q '^: CRC header ' "$d/plain" || ! cmp -s "$d/zipped" "$d/plain"; then
      echo "FAIL - $zip($member) and $plain differ" >&2
      differ=$((differ + 1))
    fi
  done
done < <(grep '/zip/' "$d/lists")
check "zipped tqwNet lists with a plain twin were found ($twins)" [ "$twins" -gt 50 ]
check "each gives what its plain twin gives" [ "$differ" -eq 0 ]

# All of them at once as JSON: every line an object, one summary per list
# checked, and the exit code of the worst (NODELIST.093's 7).
mapfile -t lists <"$d/lists"
status=0
(cd "$data" && "$ZELT" --check --json "${lists[@]}" </dev/null >"$d/json" 2>"$d/err") || status=$?
check "all at once: exit 7, nothing on standard error" [ "$status" -eq 7 -a ! -s "$d/err" ]
check "the JSON lines are JSON, as many summaries and problems as the text lines" python3 -c '
import json, sys
counts = {"summary": 0, "problem": 0}
for line in open(sys.argv[1]):
    counts[json.loads(line)["kind"]] += 1
text = {"summary": 0, "problem": 0}
for line in open(sys.argv[2]):
    text["summary" if ": CRC header " in line else "problem"] += 1
sys.exit(0 if counts == text and counts["summary"] >= int(sys.argv[3]) else 1)
' "$d/json" "$d/all" "$count"

# The classes of problems in the real lists, with their counts.
echo "# problems in $count real lists, by class:"
python3 -c '
import collections, json, sys
counts = collections.Counter()
for line in open(sys.argv[1]):
    o = json.loads(line)
    if o["kind"] == "problem":
        counts[(o["code"], o["severity"])] += 1
for (code, severity), n in sorted(counts.items(), key=lambda kv: -kv[1]):
    print("#   %-15s %-8s %6d" % (code, severity, n))
print(" ".join(sorted(code for code, _ in counts)), file=open(sys.argv[2], "w"))
' "$d/json" "$d/classes"
# The rules these lists are known to break; a class missing or a new one
# means a rule now reads the lists otherwise.
check "the classes found are the known ones ($(cat "$d/classes"))" [ "$(cat "$d/classes")" = \
  "crc flag header-name inet line-end long-line no-eof phone place region-zone space speed-unlisted user-flag" ]

finish
