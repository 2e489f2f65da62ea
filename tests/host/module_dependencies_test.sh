#!/usr/bin/env bash
# The libraries the host reads compressed files and writes charts with (zlib, xz, bzip2, zstd,
# expat) link into the host alone: a module needs none of them. Checks each built module's
# dynamic section, that the host loads zlib, and that the xz, bzip2 and zstd decoders are linked
# into it from their static archives (their symbols are kel's own).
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
for decoder in lzma_stream_decoder BZ2_bzDecompress ZSTD_decompressStream; do
  nm "$kel" | grep -Eq " T $decoder\$" || {
    echo "FAIL: $kel does not have $decoder linked in"
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] && echo "modules need no host library, and kel has the decoders: $*"
exit "$failures"
