#!/usr/bin/env bash
# The dynamic symbol tables on both sides of the host contract, as the dynamic linker reads them.
#
#   check_symbols.sh module LIB  LIB exports exactly the seven names of the contract, each of its
#                                kind (entry_point and help functions, the five counters objects of
#                                8 bytes, or more in a sanitizer build, whose redzones they include),
#                                global and of default visibility; it imports the five
#                                __kel_* functions and no untracked allocator (every heap request
#                                goes through the host)
#   check_symbols.sh host EXE    EXE exports the five __kel_* functions, global and of default
#                                visibility, so that a module it loads resolves them
set -euo pipefail
kind=$1
file=$2
readelf=${READELF:-readelf}
allocator="__kel_alloc __kel_alloc_error __kel_alloc_zeroed __kel_dealloc __kel_realloc"

# "name type bind visibility size" for every defined (or, with "undefined", every imported)
# dynamic symbol, without its version, by name.
symbols() {
  "$readelf" --dyn-syms -W "$file" | awk -v want="$1" '
    $1 ~ /^[0-9]+:$/ && $8 != "" {
      name = $8
      sub(/@.*/, "", name)
      if ((want == "undefined") == ($7 == "UND")) print name, $4, $5, $6, $3
    }' | sort
}

fail() {
  echo "FAIL: $file: $*"
  exit 1
}

case "$kind" in
  module)
    exported=$(symbols defined | awk '{
      if ($2 == "FUNC") $5 = ""; else if ($5 >= 8) $5 = "64-bit"
      print }' | sed 's/ *$//')
    expected="__curr_memory_usage OBJECT GLOBAL DEFAULT 64-bit
__fuel_remaining OBJECT GLOBAL DEFAULT 64-bit
__max_memory_usage OBJECT GLOBAL DEFAULT 64-bit
__runtime_signature OBJECT GLOBAL DEFAULT 64-bit
__total_memory_usage OBJECT GLOBAL DEFAULT 64-bit
entry_point FUNC GLOBAL DEFAULT
help FUNC GLOBAL DEFAULT"
    [ "$exported" = "$expected" ] ||
      fail "exports (name, kind, binding, visibility, size):
$exported
expected:
$expected"
    imported=$(symbols undefined | awk '{print $1}')
    untracked=$(grep -E '^(malloc|calloc|realloc|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup)$|^_Zn[wa]|^_Zd[la]' <<<"$imported" || true)
    [ -z "$untracked" ] || fail "imports untracked allocation: $untracked"
    for name in $allocator; do
      grep -qx "$name" <<<"$imported" || fail "does not import $name"
    done
    echo "ok: $file exports exactly the contract and allocates only through the host"
    ;;
  host)
    exported=$(symbols defined)
    for name in $allocator; do
      grep -qx "$name FUNC GLOBAL DEFAULT [0-9a-fx]*" <<<"$exported" ||
        fail "does not export $name as a global function of default visibility"
    done
    echo "ok: $file exports the five allocator functions"
    ;;
  *)
    echo "usage: check_symbols.sh module LIB | host EXE" >&2
    exit 2
    ;;
esac
