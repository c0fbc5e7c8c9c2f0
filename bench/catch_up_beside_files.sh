#!/usr/bin/env bash
# A 52-week catch-up (one list, 52 nodediffs of a 2 000-line list) in an
# empty directory and beside 20 000 other files, run side by side in
# interleaved rounds; prints the median of each and their ratio.
#   bench/catch_up_beside_files.sh ZELT [ROUNDS]
set -euo pipefail
zelt="$(realpath "$1")" rounds="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/seed" <<'PY'
import os, sys
d = sys.argv[1]
os.mkdir(d)
def body(day):
    return "".join(",%d,Node_%d_%d,City,Sysop,-Unpublished-,300,CM\r\n" % (n, n, day) for n in range(2000))
def header(day):
    return ";A Nodelist of 2026 -- Day number %03d : 00000\r\n" % day
first = 3
open(os.path.join(d, "NODELIST.%03d" % first), "w", newline="").write(header(first) + body(first))
for k in range(1, 53):
    day, prev = first + 7 * k, first + 7 * (k - 1)
    diff = header(prev) + "D2001\r\nA2001\r\n" + header(day) + body(day)
    open(os.path.join(d, "NODEDIFF.%03d" % day), "w", newline="").write(diff)
PY
run_in() {  # run_in DIR: seconds of one catch-up in a fresh copy of the seed
  local dir="$1"
  rm -f "$dir"/NODELIST.* "$dir"/NODEDIFF.*
  cp "$work/seed/"* "$dir/"
  local start end
  start=$(date +%s%N)
  (cd "$dir" && "$zelt" </dev/null >/dev/null 2>&1)
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
mkdir "$work/empty" "$work/crowded"
python3 -c 'import os,sys; [open(os.path.join(sys.argv[1], "FILE%05d.TIC" % i), "w").close() for i in range(20000)]' "$work/crowded"
empty=() crowded=()
for ((r = 0; r < rounds; r++)); do
  empty+=("$(run_in "$work/empty")")
  crowded+=("$(run_in "$work/crowded")")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(((${#} + 1) / 2))p"; }
e="$(median "${empty[@]}")" c="$(median "${crowded[@]}")"
echo "52-week catch-up, median of $rounds: empty directory $((e / 1000)) ms, beside 20000 files $((c / 1000)) ms, ratio $(python3 -c "print('%.2f' % ($c / $e))")"
