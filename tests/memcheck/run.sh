#!/bin/sh
# Decodes each input with the native host tool under valgrind's memcheck and
# fails on any use of memory the decoder never wrote: a pixel block written
# out with undefined bytes ("Syscall param write(buf) points to uninitialised
# byte(s)"), or a decision or address taken from such bytes (a colour pattern
# built from stack garbage changes the picture without an undefined byte
# reaching it). Usage: run.sh VELMORA_HOST MODULE SUPPRESSIONS WORK_DIR INPUT...
set -u
host=$1 module=$2 suppressions=$3 work=$4
shift 4
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
for input in "$@"; do
  name=$(basename "$input")
  log=$work/$name.memcheck
  valgrind --tool=memcheck --suppressions="$suppressions" --log-file="$log" \
    "$host" decode "$module" "$input" -o "$work" >/dev/null 2>&1
  writes=$(grep -c 'points to uninitialised byte' "$log")
  uses=$(grep -c -e 'depends on uninitialised value' -e 'Use of uninitialised value' "$log")
  if grep -q 'ERROR SUMMARY: 0 errors' "$log"; then
    echo "ok   $name"
  else
    echo "FAIL $name: $writes writes of undefined bytes, $uses uses of undefined values (see $log)"
    failed=1
  fi
done
exit $failed
