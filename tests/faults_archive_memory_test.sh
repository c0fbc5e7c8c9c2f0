#!/usr/bin/env bash
# Allocations that fail on the archive path, through the allocator's failure
# hook of the fault-injection build: for each archive format, packed by its
# real archiver (zip, arc, 7z of p7zip-full, jlha of jlha-utils), the n-th
# allocation of a /C /Z /K run and every later one fail, for every n from 1
# until the run completes.  Each failing run ends with exit 3 and "MEMORY
# ALLOCATION ERROR" on standard error; the archive and last week's list are
# as they were (nothing erased), no temporary is left, and under the new name
# there is nothing or the whole list (when only its check could not start).
# Some of the failing runs must name the archive: the archive path itself ran
# out of memory.  The run that completes gives the list byte for byte.  On a
# terminal, the first allocation of the archive path that fails shows its box
# and gives the terminal back.  In the sanitizer build a leak on any of these
# endings ends zelt with 99, which no check accepts.
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/update_lib.sh"
. "$SRC/tests/faults_lib.sh"

# True when the files of directory $1 listed in $1/.before.sha256 are as
# they were.
kept() {
  (cd "$1" && sha256sum --quiet --status -c .before.sha256)
}

# True when directory $1 holds no NODELIST.352, or the whole list.
nothing_or_whole() {
  no_new_list "$1" || cmp -s "$1/NODELIST.352" "$EXAMPLE_NEW"
}

# The most allocations a run of these small archives makes.
most=300

for f in zip:NODEDIFF.Z52 stored-zip:NODEDIFF.Z52 arc:NODEDIFF.A52 7z:NODEDIFF.752 \
  lha:NODEDIFF.L52; do
  format="${f%%:*}" name="${f#*:}"
  template="$(new_scratch)"
  member="$(new_scratch)"
  cp "$SRC/examples/NODEDIFF.352" "$member/"
  cp "$SRC/examples/NODELIST.345" "$template/"
  if ! pack "$format" "$template/$name" "$member/NODEDIFF.352"; then
    skip_part "$format: its archiver is not installed"
    continue
  fi
  (cd "$template" && sha256sum NODELIST.345 "$name" >.before.sha256)
  completed=0 naming=0 first_naming=0
  for ((n = 1; n <= most; n++)); do
    d="$(new_scratch)"
    cp -p "$template/NODELIST.345" "$template/$name" "$template/.before.sha256" "$d/"
    status=0
    (cd "$d" && ZELT_FAIL_ALLOCATION=$n exec timeout -s KILL 120 setsid -w "$ZELT_FAULT" \
      /C /Z /K </dev/null >/dev/null 2>"$d/.stderr") || status=$?
    if [ "$status" -eq 0 ]; then
      completed=$n
      check "$format: the run with allocation $n failing completes, the list byte for byte" \
        cmp -s "$d/NODELIST.352" "$EXAMPLE_NEW"
      break
    fi
    check "$format: allocation $n fails: exit 3" [ "$status" -eq 3 ]
    check "$format: allocation $n fails: MEMORY ALLOCATION ERROR said" \
      grep -q "MEMORY ALLOCATION ERROR" "$d/.stderr"
    check "$format: allocation $n fails: the archive and last week's list are kept" kept "$d"
    check "$format: allocation $n fails: nothing or the whole list under the new name" \
      nothing_or_whole "$d"
    check "$format: allocation $n fails: no temporary file left" no_temp_left "$d"
    if grep -q "$name" "$d/.stderr"; then
      naming=$((naming + 1))
      [ "$first_naming" -ne 0 ] || first_naming=$n
    fi
  done
  check "$format: a run completes within $most failing allocations" [ "$completed" -gt 0 ]
  check "$format: the archive path itself runs out of memory ($naming runs name $name)" \
    [ "$naming" -gt 0 ]

  # On a terminal: the box, and the terminal given back.
  if [ "$first_naming" -gt 0 ] && command -v python3 >/dev/null; then
    d="$(new_scratch)"
    cp -p "$template/NODELIST.345" "$template/$name" "$template/.before.sha256" "$d/"
    status=0
    (cd "$d" && ZELT_FAIL_ALLOCATION=$first_naming exec python3 "$SRC/tests/pty_run.py" \
      --keys "   " "$d/.terminal-bytes" "$ZELT_FAULT" /C /Z /K) || status=$?
    check "$format on a terminal: exit 3" [ "$status" -eq 3 ]
    check "$format on a terminal: the message is shown" \
      grep -q "MEMORY ALLOCATION ERROR" "$d/.terminal-bytes"
    check "$format on a terminal: the terminal is given back" terminal_given_back "$d/.terminal-bytes"
    check "$format on a terminal: nothing lost" kept "$d"
    check "$format on a terminal: no list" no_new_list "$d"
  fi
done

finish
