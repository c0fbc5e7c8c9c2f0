#!/usr/bin/env bash
# A previous nodelist that is a directory, a FIFO or a device: the pass is
# skipped with its box (exit 0).  No case may hang, change an input or leave
# a file behind.  (A missing or read-only one: update_missing_test.sh.)
ZELT="$1" SRC="$2"
. "$SRC/tests/lib.sh"
. "$SRC/tests/faults_lib.sh"

scenario "previous nodelist is a directory" 0 "rm NODELIST.345 && mkdir NODELIST.345"
scenario "previous nodelist is a FIFO" 0 "rm NODELIST.345 && mkfifo NODELIST.345"
scenario "previous nodelist is a device" 0 "rm NODELIST.345 && ln -s /dev/zero NODELIST.345"

finish
