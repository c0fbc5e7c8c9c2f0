#!/usr/bin/env bash
# The Debian package: cpack builds zelt_<version>-<revision>_<arch>.deb from
# the build directory; it holds exactly the program, the gzip-compressed
# manual page, the README with its pictures and the pages of doc/, the
# machine-readable copyright file, both changelogs and the systemd units of
# the weekly run, depends on
# the libraries the program links, passes lintian (when installed) with no
# error and no warning but the one HACKING.md explains, and the program it
# carries runs the bundled example.  Skipped without cpack, dpkg-deb and
# gzip, and for the sanitizer build.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"

for tool in cpack dpkg-deb dpkg gzip; do
  command -v "$tool" >/dev/null || skip_all "$tool is not installed"
done
# A package carries the program as it ships, never the sanitizer build.
sanitized && skip_all "no package is made from the sanitizer build"
build="$ZELT_BUILD"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
revision="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
# The package's architecture: the build machine's, or the target's in a
# cross build.
arch="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ -n "$arch" ] || arch="$(dpkg --print-architecture)"

out="$(new_scratch)"
if ! (cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1); then
  cat "$out/cpack.log" >&2
  check "cpack builds the package" false
  finish
fi
deb="$out/zelt_${version}-${revision}_${arch}.deb"
check "cpack makes zelt_${version}-${revision}_${arch}.deb" test -s "$deb"
check "the package's Architecture is $arch" test "$(dpkg-deb -f "$deb" Architecture)" = "$arch"
check "the package's version is the project's" \
  grep -q "^project(zelt VERSION $version " "$SRC/CMakeLists.txt"
check "the package's Version is ${version}-${revision}" \
  test "$(dpkg-deb -f "$deb" Version)" = "${version}-${revision}"

dpkg-deb -c "$deb" >"$out/contents"
files="$(awk '$1 !~ /^d/ {print $6}' "$out/contents" | LC_ALL=C sort | tr '\n' ' ')"
doc=./usr/share/doc/zelt
wanted="$( (printf '%s\n' ./usr/bin/zelt ./usr/share/man/man1/zelt.1.gz $doc/README.md $doc/copyright \
  $doc/changelog.gz $doc/changelog.Debian.gz $doc/examples/zelt-weekly@.service \
  $doc/examples/zelt-weekly@.timer
  cd "$SRC" && ls docs/screens/*.svg doc/*.md | sed "s|^|$doc/|") | LC_ALL=C sort | tr '\n' ' ')"
check "the package holds the program, the manual page, the README with its pictures and pages, the copyright, changelogs and systemd units, nothing else" \
  test "$files" = "$wanted"
check "the program is installed executable" \
  grep -q '^-rwxr-xr-x root/root .* ./usr/bin/zelt$' "$out/contents"
check "the package is named zelt" test "$(dpkg-deb -f "$deb" Package)" = zelt
check "the package depends on the C library" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -Eq '(^|, )libc6( |,|\$)'"
# libarchive is loaded at run time, so no NEEDED entry pulls it in: the
# package must name it itself.
check "the package depends on libarchive13" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -Eq '(^|, )libarchive13( |,|\$)'"
# The Depends line is dpkg-shlibdeps' own and may run longer (the control
# syntax allows any length); every other line stays within 80 characters.
check "no other line of the control file is longer than 80 characters" \
  bash -c "dpkg-deb -f '$deb' | awk '!/^Depends:/ && length > 80 {bad = 1} END {exit bad}'"

root="$(new_scratch)"
dpkg-deb -x "$deb" "$root"
# The program is built for the package's architecture (readelf's name of
# the ELF machine, and the class: 32 bits for armhf and i386).
case "$arch" in
  amd64) machine="X86-64" class=ELF64 ;;
  arm64) machine="AArch64" class=ELF64 ;;
  armhf) machine="ARM" class=ELF32 ;;
  i386) machine="80386" class=ELF32 ;;
  *) machine="" class="" ;;
esac
if [ -n "$machine" ]; then
  check "the packaged program is a $class ELF for $arch ($machine)" \
    bash -c "readelf -h '$root/usr/bin/zelt' | grep -Eq 'Machine: +(Advanced Micro Devices |Intel )?$machine\$' &&
      readelf -h '$root/usr/bin/zelt' | grep -Eq 'Class: +$class\$'"
else
  skip_part "no ELF machine known for the architecture $arch"
fi
check "the packaged program loads libarchive only when an archive is read (no NEEDED entry)" \
  bash -c "! readelf -d '$root/usr/bin/zelt' | grep -q 'NEEDED.*libarchive'"
# The C++ runtime is linked into the program unless the build asked for the
# shared one: either way, the package depends on libstdc++6 exactly when the
# program needs the shared library.
if readelf -d "$root/usr/bin/zelt" | grep -q 'NEEDED.*libstdc++'; then
  check "the program needs the shared C++ library and the package depends on libstdc++6" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -Eq '(^|, )libstdc\+\+6( |,|\$)'"
else
  check "the program carries its C++ runtime and the package does not depend on libstdc++6" \
    bash -c "! dpkg-deb -f '$deb' Depends | grep -q 'libstdc++'"
fi
check "the packaged program names the libarchive soname it loads" \
  grep -q 'libarchive\.so\.13' "$root/usr/bin/zelt"
check "the manual page in the package is doc/zelt.1" \
  bash -c "gzip -dc '$root/usr/share/man/man1/zelt.1.gz' | cmp -s - '$SRC/doc/zelt.1'"
# The systemd units, for the sysop to copy: as packaging/systemd has them,
# readable by everyone.
for unit in zelt-weekly@.service zelt-weekly@.timer; do
  check "examples/$unit in the package is packaging/systemd/$unit" \
    cmp -s "$root/usr/share/doc/zelt/examples/$unit" "$SRC/packaging/systemd/$unit"
  check "examples/$unit is installed -rw-r--r--" \
    grep -q "^-rw-r--r-- root/root .* \./usr/share/doc/zelt/examples/$unit\$" "$out/contents"
done

# The copyright file in Debian's machine-readable format: its Format line, a
# Files: * paragraph under the Expat (MIT) licence, and that licence's text
# as LICENSE has it.
copyright="$root/usr/share/doc/zelt/copyright"
check "the copyright file is in the machine-readable format" \
  test "$(head -n 1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "the copyright file covers every file under the Expat licence" \
  bash -c 'grep -A2 -x "Files: \*" "$1" | grep -qx "License: Expat"' _ "$copyright"
check "the copyright file's licence text is LICENSE's" \
  bash -c 'diff <(awk "p; prev == \"\" && \$0 == \"License: Expat\" {p = 1} {prev = \$0}" "$1" |
    sed "s/^ //; s/^\.\$//") <(tail -n +5 "$2") >&2' _ "$copyright" "$SRC/LICENSE"
check "LICENSE is the MIT licence" grep -qx "MIT License" "$SRC/LICENSE"

# Both changelogs, compressed at the best level with no name or time stamp;
# the Debian one names this package's version in its first entry.
for name in changelog changelog.Debian; do
  file="$root/usr/share/doc/zelt/$name.gz"
  check "$name.gz holds packaging/$name" bash -c "gzip -dc '$file' | cmp -s - '$SRC/packaging/$name'"
  check "$name.gz carries no file name or time stamp" \
    bash -c "[ \"\$(od -An -tx1 -j3 -N5 '$file' | tr -d ' ')\" = 0000000000 ]"
done
check "changelog.Debian's first entry is zelt (${version}-${revision})" \
  bash -c "gzip -dc '$root/usr/share/doc/zelt/changelog.Debian.gz' | head -n 1 |
    grep -q '^zelt (${version}-${revision}) '"
if command -v dpkg-parsechangelog >/dev/null; then
  check "changelog.Debian parses, with the package's version" \
    test "$(dpkg-parsechangelog -l "$SRC/packaging/changelog.Debian" -S Version)" = "${version}-${revision}"
fi

# lintian: no error, and no warning but initial-upload-closes-no-bugs (there
# is no Debian bug to close; see HACKING.md, "The package").
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian "$deb" >"$out/lintian" 2>"$out/lintian.err" || lintian_status=$?
  check "lintian exits 0: no error" [ "$lintian_status" -eq 0 ]
  check "lintian reports no error" bash -c "! grep -q '^E:' '$out/lintian'"
  check "lintian reports no warning but initial-upload-closes-no-bugs" \
    bash -c "! grep '^W:' '$out/lintian' | grep -v ' initial-upload-closes-no-bugs '"
  grep -E '^[EW]:' "$out/lintian" >&2 || true
else
  skip_part "lintian is not installed"
fi
d="$(new_scratch)"
put_example "$d"
ZELT="$(under_runner "$root/usr/bin/zelt")" run_headless "$d" /Q /C /Z
check "the packaged zelt exits 0 on the example" [ "$status" -eq 0 ]
check "the packaged zelt writes the expected list" \
  cmp -s "$d/NODELIST.352" "$SRC/examples/expected/NODELIST.352"
finish
