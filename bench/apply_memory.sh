#!/usr/bin/env bash
# Peak memory (maximum resident set) and wall time of the real zelt binary
# applying a nodediff to generated 40 000- and 1 000 000-line nodelists,
# beside apply_bench's minimal baseline copy of the same list (one read
# buffer, one write per line, one fsync) run the same way.
#
#   bench/apply_memory.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
zelt="$build/zelt"
bench="$build/bench/apply_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_inputs() {  # DIR LINES
  python3 - "$1" "$2" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
node = lambda i, f: ",%d,Generated_BBS_%d,Testville_XX,Sysop_%d,-Unpublished-,300,%s" % (i, i, i % 977, f)
old = [";A Generated Nodelist -- Day number 123 : 00000"]
diff = [old[0], "D1", "A1", ";A Generated Nodelist -- Day number 130 : 00000"]
run = 0
for i in range(1, n):
    old.append(node(i, "CM,IBN"))
    if i % 100 == 0:
        if run:
            diff.append("C%d" % run)
        run = 0
        diff += ["D1", "A1", node(i, "CM,IBN,ITN")]
    else:
        run += 1
if run:
    diff.append("C%d" % run)
open(d + "/NODELIST.123", "w", newline="").write("".join(l + "\r\n" for l in old) + "\x1a")
open(d + "/NODEDIFF.130", "w", newline="").write("".join(l + "\r\n" for l in diff) + "\x1a")
PY
}

printf '%-10s %-9s %10s %12s\n' lines program wall_s peak_rss_kb
for lines in 40000 1000000; do
  d="$work/$lines"
  mkdir -p "$d"
  make_inputs "$d" "$lines"
  for round in 1 2 3; do
    rm -f "$d/NODELIST.130" "$d/copy"
    (cd "$d" && /usr/bin/time -f "%e %M" -o "$d/t.zelt" setsid -w "$zelt" </dev/null >/dev/null 2>&1)
    /usr/bin/time -f "%e %M" -o "$d/t.base" "$bench" --baseline "$d/NODELIST.123" "$d/copy"
    read -r zt zm <"$d/t.zelt"
    read -r bt bm <"$d/t.base"
    printf '%-10s %-9s %10s %12s\n' "$lines" zelt "$zt" "$zm" "$lines" baseline "$bt" "$bm"
  done
  test -s "$d/NODELIST.130" || { echo "zelt wrote no list" >&2; exit 1; }
done
