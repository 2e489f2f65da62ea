#!/usr/bin/env bash
# Checks a built module's dynamic symbol table: it exports exactly the seven names of the host
# contract, and it imports no untracked allocator (every heap request goes through __kel_*).
set -euo pipefail
lib=$1
nm=${NM:-nm}

exported=$("$nm" -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
expected="__curr_memory_usage __fuel_remaining __max_memory_usage __runtime_signature __total_memory_usage entry_point help "
if [ "$exported" != "$expected" ]; then
  echo "FAIL: $lib exports: $exported"
  echo "      expected:     $expected"
  exit 1
fi

imported=$("$nm" -D --undefined-only "$lib" | awk '{print $2}')
untracked=$(grep -E '^(malloc|calloc|realloc|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup|_Znwm|_Znam|_ZdlPv|_ZdaPv|_Znw|_Zna|_Zdl|_Zda)(@|$)|^_Zn[wa]|^_Zd[la]' <<<"$imported" || true)
if [ -n "$untracked" ]; then
  echo "FAIL: $lib imports untracked allocation: $untracked"
  exit 1
fi
for name in __kel_alloc __kel_alloc_zeroed __kel_realloc __kel_dealloc __kel_alloc_error; do
  if ! grep -qx "$name" <<<"$imported"; then
    echo "FAIL: $lib does not import $name"
    exit 1
  fi
done
echo "ok: $lib exports exactly the contract and allocates only through the host"
