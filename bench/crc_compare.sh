#!/usr/bin/env bash
# Compares, on one generated 80 MB nodelist, the speed of zelt's CRC check
# with Python's binascii.crc_hqx over the same bytes (the same CRC-16/XMODEM)
# and with reading the file by `cat FILE >/dev/null`.
#
#   bench/crc_compare.sh [BUILD_DIR]     (default: build-release, made when missing)
#
# Every figure is the best of five runs with the file in the page cache.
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

def best(run, times=5):
    return min(run() for _ in range(times))

def process_seconds(argv, **kw):
    def run():
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **kw)
        return time.perf_counter() - start
    return best(run)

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
verdict = subprocess.run([bench, "--verify", path], capture_output=True, text=True)
print(f"zelt verification of the same file: {verdict.stdout.strip()}")
if verdict.returncode != 0:
    sys.exit("zelt does not agree with crc_hqx")

def hqx_once():
    start = time.perf_counter()
    binascii.crc_hqx(body, 0)
    return time.perf_counter() - start
t_hqx = best(hqx_once)

env = dict(os.environ, ZELT_CRC_BENCH_FILE=path)
out = subprocess.run([bench, "--benchmark_filter=BM_BlockCrc/83886080|BM_VerifyFile",
                      "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                      "--benchmark_format=json"],
                     check=True, capture_output=True, text=True, env=env).stdout
results = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        results[b["run_name"]] = b["bytes_per_second"] / 1e6
zelt_block = results["BM_BlockCrc/83886080"]
zelt_verify = results["BM_VerifyFile"]

t_zelt_proc = process_seconds([bench, "--verify", path])
t_hqx_proc = process_seconds([sys.executable, "-c",
    "import binascii,sys; d=open(sys.argv[1],'rb').read(); h,_,b=d.partition(b'\\n'); "
    "binascii.crc_hqx(b[:-1] if b.endswith(b'\\x1a') else b, 0)", path])
t_cat = process_seconds(["cat", path])

print()
print(f"{'what':52} {'MB/s':>8} {'seconds':>8}")
rows = [
    ("zelt block CRC, in memory (crc_bench)", zelt_block, mb / zelt_block),
    ("zelt verification: open, read, CRC (crc_bench)", zelt_verify, mb / zelt_verify),
    ("zelt verification, whole process (--verify)", mb / t_zelt_proc, t_zelt_proc),
    ("Python binascii.crc_hqx, in memory", mb / t_hqx, t_hqx),
    ("Python read + crc_hqx, whole process", mb / t_hqx_proc, t_hqx_proc),
    ("cat FILE >/dev/null", mb / t_cat, t_cat),
]
for name, rate, seconds in rows:
    print(f"{name:52} {rate:8.0f} {seconds:8.3f}")
print()
print(f"zelt block CRC / crc_hqx:            {zelt_block / (mb / t_hqx):.1f}x")
print(f"zelt verification / crc_hqx:         {zelt_verify / (mb / t_hqx):.1f}x")
print(f"whole process, zelt / Python:        {t_hqx_proc / t_zelt_proc:.1f}x faster")
PY
