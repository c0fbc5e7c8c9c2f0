#!/usr/bin/env bash
# Compares, on one generated 80 MB nodelist, the speed of zelt's CRC check
# with Python's binascii.crc_hqx over the same bytes (the same CRC-16/XMODEM)
# and with reading the file by `cat FILE >/dev/null`, for every CRC engine
# this processor runs: the slice-by-16 table routine (the fallback, and the
# only engine before the carry-less ones) beside the carry-less engines.
#
#   bench/crc_compare.sh [BUILD_DIR]     (default: build-release, made when missing)
#
# Whole-process figures are the best of nine rounds, each round running every
# command once, so that a slow moment of the machine hits all of them alike;
# the in-process figures are the medians of five Google Benchmark runs.  The
# file is in the page cache throughout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
bench="$build/bench/crc_bench"
if [ ! -x "$bench" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 8 --target crc_bench >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
list="$work/NODELIST.002"
"$bench" --generate "$list"

python3 - "$bench" "$list" <<'PY'
import binascii, json, os, subprocess, sys, time

bench, path = sys.argv[1], sys.argv[2]
size = os.path.getsize(path)
mb = size / 1e6
engines = subprocess.run([bench, "--engines"], check=True, capture_output=True,
                         text=True).stdout.split()
chosen = engines[-1]  # the program's own choice comes last
slow = "slice-by-16"

# The CRC as a nodelist defines it: every byte after the first line feed,
# a final Ctrl-Z left out.  crc_hqx with start value 0 is CRC-16/XMODEM.
data = open(path, "rb").read()
header, _, body = data.partition(b"\n")
if body.endswith(b"\x1a"):
    body = body[:-1]
claimed = int(header[-7:].strip())
crc = binascii.crc_hqx(body, 0)
print(f"file: {size} bytes ({mb:.1f} MB), header CRC {claimed}, crc_hqx {crc}")
if crc != claimed:
    sys.exit("crc_hqx does not agree with the header written by zelt's engine")
for engine in engines:
    verdict = subprocess.run([bench, "--verify", path, engine], capture_output=True, text=True)
    print(f"zelt verification with {engine}: {verdict.stdout.strip()}")
    if verdict.returncode != 0:
        sys.exit(f"zelt with {engine} does not agree with crc_hqx")
print(f"engines on this processor: {' '.join(engines)}; the program uses {chosen}")

def hqx_once():
    start = time.perf_counter()
    binascii.crc_hqx(body, 0)
    return time.perf_counter() - start
t_hqx = min(hqx_once() for _ in range(5))

env = dict(os.environ, ZELT_CRC_BENCH_FILE=path)
out = subprocess.run([bench, "--benchmark_filter=BM_BlockCrc/.*/83886080|BM_VerifyFile",
                      "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                      "--benchmark_format=json"],
                     check=True, capture_output=True, text=True, env=env).stdout
results = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        results[b["run_name"]] = b["bytes_per_second"] / 1e6
block = {e: results[f"BM_BlockCrc/{e}/83886080"] for e in engines}
verify = {e: results[f"BM_VerifyFile/{e}"] for e in engines}

# Whole processes, interleaved round by round.
hqx_script = ("import binascii,sys; d=open(sys.argv[1],'rb').read(); h,_,b=d.partition(b'\\n'); "
              "binascii.crc_hqx(b[:-1] if b.endswith(b'\\x1a') else b, 0)")
commands = {f"verify/{e}": [bench, "--verify", path, e] for e in engines}
commands["python"] = [sys.executable, "-c", hqx_script, path]
commands["cat"] = ["cat", path]
commands["dd"] = ["dd", f"if={path}", "of=/dev/null", "bs=32767"]
best = {name: float("inf") for name in commands}
for _ in range(9):
    for name, argv in commands.items():
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best[name] = min(best[name], time.perf_counter() - start)

print()
print(f"{'what':66} {'MB/s':>8} {'seconds':>8}")
rows = [(f"zelt block CRC in memory, {e} (crc_bench)", block[e], mb / block[e]) for e in engines]
rows += [(f"zelt verification: open, read, CRC, {e} (crc_bench)", verify[e], mb / verify[e])
         for e in engines]
rows += [(f"zelt verification, whole process, {e} (--verify)", mb / best[f"verify/{e}"],
          best[f"verify/{e}"]) for e in engines]
rows += [
    ("Python binascii.crc_hqx, in memory", mb / t_hqx, t_hqx),
    ("Python read + crc_hqx, whole process", mb / best["python"], best["python"]),
    ("cat FILE >/dev/null", mb / best["cat"], best["cat"]),
    ("dd bs=32767 (the verification's block size) >/dev/null", mb / best["dd"], best["dd"]),
]
for name, rate, seconds in rows:
    print(f"{name:66} {rate:8.0f} {seconds:8.3f}")

cat_rate = mb / best["cat"]
hqx_rate = mb / t_hqx
print()
for e in ([slow, chosen] if chosen != slow else [slow]):
    whole = mb / best[f"verify/{e}"]
    print(f"{e}:")
    print(f"  verification / cat:                 {100 * verify[e] / cat_rate:5.0f}%"
          f"   (whole process: {100 * whole / cat_rate:.0f}%; goal 50%)")
    print(f"  block CRC / crc_hqx:                {block[e] / hqx_rate:5.1f}x   (goal 10x)")
    print(f"  verification / crc_hqx:             {verify[e] / hqx_rate:5.1f}x")
    print(f"  whole process, zelt / Python:       {best['python'] / best[f'verify/{e}']:5.1f}x faster")
PY
