#!/usr/bin/env bash
# Prints the bytes a command reads from files and the number of its reads, counted from the
# system calls: bytes_read.sh COMMAND...
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
strace -f -qq -e trace=read,pread64,preadv,preadv2 -e signal=none -o "$log" "$@" >/dev/null
# Reads of the standard input and of the program's own libraries are small; all are counted.
awk '/= [0-9]+$/ { n = $NF; bytes += n; reads++ } END { printf "%d bytes in %d reads\n", bytes, reads }' "$log"
