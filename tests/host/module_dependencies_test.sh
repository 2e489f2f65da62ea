#!/usr/bin/env bash
# The libraries the host reads compressed files and writes charts with (zlib, xz, bzip2, zstd,
# expat) link into the host alone: a module needs none of them. Checks each built module's
# dynamic section, and that the host loads zlib (the xz, bzip2 and zstd decoders are linked into
# it from their static archives).
# Usage: module_dependencies_test.sh KEL_EXECUTABLE MODULE...
set -u
kel=$1
shift
failures=0
host_only='lib(z|lzma|bz2|zstd|expat)\.so'
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

for module in "$@"; do
  if needed "$module" | grep -Eq "^$host_only"; then
    echo "FAIL: $module needs $(needed "$module" | grep -E "^$host_only" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
done
needed "$kel" | grep -q '^libz\.so' || {
  echo "FAIL: $kel does not load libz"
  failures=$((failures + 1))
}
[ "$failures" -eq 0 ] && echo "modules need no host library: $*"
exit "$failures"
