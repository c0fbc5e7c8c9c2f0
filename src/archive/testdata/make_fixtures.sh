#!/usr/bin/env bash
# Regenerates the archive fixtures of the archive reader's unit tests, every
# one made by a real archiver from the plain members in plain/:
#   arc 5.21q   ARC methods 2 (stored), 3 (packed), 4 (squeezed), 8 (crunched),
#               9 (squashed); it chooses the method from the data, so each
#               plain member is shaped for one (make_inputs.py)
#   arc_reference_encoder.py   ARC methods 1, 5, 6, 7, which ARC 5.21q reads
#               but never writes; each archive is kept only once ARC 5.21q
#               itself, nomarch and lsar have all tested it without error
#   zip, 7z (p7zip-full), jlha (jlha-utils), arj
# RAR archives cannot be made with free tools, so there is no RAR fixture.
#
#   src/archive/testdata/make_fixtures.sh     (needs: scripts/install-deps fixtures)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TZ=UTC LC_ALL=C
stamp=202412171200

mkdir -p "$here/plain"
python3 "$here/make_inputs.py" "$here/plain"
rm -rf "$here/arc" "$here/other"
mkdir -p "$here/arc" "$here/other"

# A member named NODEDIFF.352 holding the plain file $1, in a fresh directory.
member() {
  rm -rf "$work/m"
  mkdir -p "$work/m"
  cp "$here/plain/$1" "$work/m/NODEDIFF.352"
  touch -t "$stamp" "$work/m/NODEDIFF.352"
}

# ARC made by ARC 5.21q: arc_by_arc OUT OPTIONS PLAIN EXPECTED_METHOD_WORD
arc_by_arc() {
  member "$3"
  (cd "$work/m" && arc "a$2" out.arc NODEDIFF.352 >log 2>&1)
  grep -q "$4" "$work/m/log" || { echo "arc did not choose $4 for $1" >&2; cat "$work/m/log" >&2; exit 1; }
  mv "$work/m/out.arc" "$here/arc/$1"
}
arc_by_arc m2_stored.arc s skewed.352 storing
arc_by_arc m3_packed.arc "" runs.352 packing
arc_by_arc m4_squeezed.arc "" skewed.352 squeezing
arc_by_arc m8_crunched.arc "" text.352 crunched
arc_by_arc m9_squashed.arc q text.352 squashed

# ARC made by the reference encoder, tested by three readers.
arc_by_encoder() {
  member "$3"
  python3 "$here/arc_reference_encoder.py" "$work/m/out.arc" "$2" NODEDIFF.352 "$work/m/NODEDIFF.352"
  (cd "$work/m" && arc t out.arc) | grep -q "No errors detected" || { echo "arc rejects $1" >&2; exit 1; }
  lsar -t "$work/m/out.arc" | grep -q "1 passed, 0 failed" || { echo "lsar rejects $1" >&2; exit 1; }
  # nomarch does not know method 7.
  if [ "$2" != 7 ]; then
    nomarch -t "$work/m/out.arc" | grep -q "ok$" || { echo "nomarch rejects $1" >&2; exit 1; }
  fi
  mv "$work/m/out.arc" "$here/arc/$1"
}
arc_by_encoder m1_old_stored.arc 1 runs.352
arc_by_encoder m5_crunched_old.arc 5 text.352
arc_by_encoder m6_crunched_old_rle.arc 6 text.352
arc_by_encoder m7_crunched_new_hash.arc 7 text.352

# ARC with a member far past the size limit: 65 MiB of zero bytes, which
# ARC 5.21q crunches to a few kilobytes.
rm -rf "$work/m" && mkdir -p "$work/m"
head -c $((65 * 1024 * 1024)) /dev/zero >"$work/m/NODEDIFF.352"
touch -t "$stamp" "$work/m/NODEDIFF.352"
(cd "$work/m" && arc a out.arc NODEDIFF.352 >/dev/null && mv out.arc "$here/arc/too_big.arc")
# The same member in 7z, for the libarchive path.
(cd "$work/m" && 7z a -bd -mx=9 out.7z NODEDIFF.352 >/dev/null && mv out.7z "$here/other/too_big.7z")

# ZIP, 7z, LHA and ARJ made by their archivers.  The stored forms hold the
# short member, the packed ones the long.
member skewed.352
(cd "$work/m" && zip -q -X -0 out.zip NODEDIFF.352 && mv out.zip "$here/other/stored.zip")
(cd "$work/m" && 7z a -bd -m0=Copy out.7z NODEDIFF.352 >/dev/null && mv out.7z "$here/other/copy.7z")
# LHA header levels 0, 1 and 2 are all used.
(cd "$work/m" && jlha a0z out.lzh NODEDIFF.352 >/dev/null && mv out.lzh "$here/other/lh0.lzh")
member text.352
(cd "$work/m" && zip -q -X -9 out.zip NODEDIFF.352 && mv out.zip "$here/other/deflated.zip")
(cd "$work/m" && 7z a -bd out.7z NODEDIFF.352 >/dev/null && mv out.7z "$here/other/lzma2.7z")
(cd "$work/m" && jlha a1o5 out.lzh NODEDIFF.352 >/dev/null && mv out.lzh "$here/other/lh5.lzh")
(cd "$work/m" && jlha a2o6 out.lzh NODEDIFF.352 >/dev/null && mv out.lzh "$here/other/lh6.lzh")
(cd "$work/m" && jlha a2o7 out.lzh NODEDIFF.352 >/dev/null && mv out.lzh "$here/other/lh7.lzh")
# (ARJ stores the time the archive was made: text.arj differs on each run.)
(cd "$work/m" && arj a -y out.arj NODEDIFF.352 >/dev/null && mv out.arj "$here/other/text.arj")
for f in lh0:0:0 lh5:5:1 lh6:6:2 lh7:7:2; do
  IFS=: read -r name method level <<<"$f"
  [ "$(head -c 7 "$here/other/$name.lzh" | tail -c 5)" = "-lh$method-" ] &&
    [ "$(od -An -tu1 -j20 -N1 "$here/other/$name.lzh" | tr -d ' ')" = "$level" ] ||
    { echo "jlha did not write $name.lzh as asked" >&2; exit 1; }
done

# ZIP archives for choosing the member: a directory, a path inside the
# archive in lower case, another file and an empty candidate beside the one
# that fits; and one with two that fit.
rm -rf "$work/z" && mkdir -p "$work/z/nodelist"
cp "$here/plain/skewed.352" "$work/z/nodelist/nodediff.352"
printf 'Weekly nodediff of the example net.\r\n' >"$work/z/README.TXT"
: >"$work/z/NODEDIFF.052"
find "$work/z" -exec touch -t "$stamp" {} +
(cd "$work/z" && zip -q -X out.zip nodelist/ nodelist/nodediff.352 README.TXT NODEDIFF.052 &&
  mv out.zip "$here/other/members.zip")
rm -rf "$work/z" && mkdir -p "$work/z"
cp "$here/plain/skewed.352" "$work/z/NODEDIFF.352"
cp "$here/plain/runs.352" "$work/z/NODEDIFF.052"
find "$work/z" -exec touch -t "$stamp" {} +
(cd "$work/z" && zip -q -X out.zip NODEDIFF.352 NODEDIFF.052 && mv out.zip "$here/other/two_fit.zip")

ls -l "$here/arc" "$here/other"

# The seed corpus of fuzz/archive_fuzz.cc: small archives of the example
# nodediff in every format, each behind the mode byte that the fuzz target
# reads first (see there), whole and with its signature taken off.
# Seeds named regress-* are findings of earlier runs and stay.
seeds="$here/../../../fuzz/corpus/archive"
mkdir -p "$seeds"
rm -rf "$work/s" "$seeds"/whole-* "$seeds"/method-* "$seeds"/signed-*
mkdir -p "$work/s"
cp "$here/../../../examples/NODEDIFF.352" "$work/s/NODEDIFF.352"
touch -t "$stamp" "$work/s/NODEDIFF.352"
(
  cd "$work/s"
  arc a crunched.arc NODEDIFF.352 >/dev/null
  arc aq squashed.arc NODEDIFF.352 >/dev/null
  for m in 5 6 7; do
    python3 "$here/arc_reference_encoder.py" "m$m.arc" "$m" NODEDIFF.352 NODEDIFF.352
  done
  zip -q -X -9 deflated.zip NODEDIFF.352
  7z a -bd lzma2.7z NODEDIFF.352 >/dev/null
  for m in 5 6 7; do jlha "ao$m" "lh$m.lzh" NODEDIFF.352 >/dev/null; done
  arj a -y text.arj NODEDIFF.352 >/dev/null
)
python3 - "$work/s" "$here" "$seeds" <<'PY'
import os, sys
work, here, seeds = sys.argv[1:]
def read(path):
    return open(path, "rb").read()
def seed(name, mode, data):
    open(os.path.join(seeds, name), "wb").write(bytes([mode]) + data)
made = {f: read(os.path.join(work, f)) for f in os.listdir(work) if f != "NODEDIFF.352"}
for f in ["arc/m1_old_stored.arc", "arc/m3_packed.arc", "arc/m4_squeezed.arc",
          "other/members.zip", "other/stored.zip", "other/lh0.lzh", "other/copy.7z"]:
    made[os.path.basename(f)] = read(os.path.join(here, f))
for name, data in sorted(made.items()):
    seed("whole-" + name, 0, data)
    if name.endswith(".arc"):
        header = 25 if data[1] == 1 else 29
        seed("method-" + name, 1, bytes([data[1] - 1]) + data[header:-2])
        seed("signed-" + name, 7, data[1:])
    elif name.endswith(".zip"):
        seed("signed-" + name, 2, data[4:])
    elif name.endswith(".lzh"):
        seed("signed-" + name, 3, data[:2] + data[7:])
    elif name.endswith(".7z"):
        seed("signed-" + name, 6, data[6:])
PY
