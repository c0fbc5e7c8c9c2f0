#!/usr/bin/env bash
# The Debian package: cpack builds zelt_<version>_<arch>.deb from the build
# directory; it holds exactly the program, the gzip-compressed manual page,
# the README and its pictures, depends on the libraries the program links,
# and the program it carries runs the bundled example.  Skipped without
# cpack, dpkg-deb and gzip, and for the sanitizer build.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

for tool in cpack dpkg-deb dpkg gzip; do
  command -v "$tool" >/dev/null || skip_all "$tool is not installed"
done
# A package carries the program as it ships, never the sanitizer build.
sanitized && skip_all "no package is made from the sanitizer build"
build="$(dirname "$ZELT")"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
arch="$(dpkg --print-architecture)"

out="$(new_scratch)"
if ! (cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1); then
  cat "$out/cpack.log" >&2
  check "cpack builds the package" false
  finish
fi
deb="$out/zelt_${version}_${arch}.deb"
check "cpack makes zelt_${version}_${arch}.deb" test -s "$deb"
check "the package's version is the project's" \
  grep -q "^project(zelt VERSION $version " "$SRC/CMakeLists.txt"

dpkg-deb -c "$deb" >"$out/contents"
files="$(awk '$1 !~ /^d/ {print $6}' "$out/contents" | LC_ALL=C sort | tr '\n' ' ')"
wanted="$( (printf '%s\n' ./usr/bin/zelt ./usr/share/man/man1/zelt.1.gz ./usr/share/doc/zelt/README.md
  cd "$SRC" && ls docs/screens/*.svg | sed 's|^|./usr/share/doc/zelt/|') | LC_ALL=C sort | tr '\n' ' ')"
check "the package holds the program, the manual page, the README and its pictures, nothing else" \
  test "$files" = "$wanted"
check "the program is installed executable" \
  grep -q '^-rwxr-xr-x root/root .* ./usr/bin/zelt$' "$out/contents"
check "the package is named zelt" test "$(dpkg-deb -f "$deb" Package)" = zelt
check "the package depends on the C and C++ libraries" \
  bash -c "depends=\"\$(dpkg-deb -f '$deb' Depends)\"; [[ \$depends == *libc6* && \$depends == *libstdc++6* ]]"
# libarchive is linked shared, so the package must pull it in.
check "the package depends on libarchive13" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -Eq '(^|, )libarchive13( |,|\$)'"
# The Depends line is dpkg-shlibdeps' own and may run longer (the control
# syntax allows any length); every other line stays within 80 characters.
check "no other line of the control file is longer than 80 characters" \
  bash -c "dpkg-deb -f '$deb' | awk '!/^Depends:/ && length > 80 {bad = 1} END {exit bad}'"

root="$(new_scratch)"
dpkg-deb -x "$deb" "$root"
check "the packaged program links libarchive shared" \
  bash -c "readelf -d '$root/usr/bin/zelt' | grep -q 'NEEDED.*libarchive\\.so\\.13'"
check "the manual page in the package is doc/zelt.1" \
  bash -c "gzip -dc '$root/usr/share/man/man1/zelt.1.gz' | cmp -s - '$SRC/doc/zelt.1'"
d="$(new_scratch)"
put_example "$d"
ZELT="$root/usr/bin/zelt" run_headless "$d" /Q /C /Z
check "the packaged zelt exits 0 on the example" [ "$status" -eq 0 ]
check "the packaged zelt writes the expected list" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
finish
