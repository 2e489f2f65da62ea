#!/usr/bin/env bash
# The installed kit, used out of tree: `cmake --install` into a temporary prefix, the installed
# kel on its own modules, examples/module-template configured against the prefix and built into
# a metered module that passes `kel check-module`, and the package's refusal of a compiler that
# is not the pass's clang.
# Usage: module_template_test.sh BUILD_DIR SOURCE_DIR GENERATOR CXX_COMPILER
set -euo pipefail
build=$1 source=$2 generator=$3 cxx=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}
for file in bin/kel lib/libvelunder.so lib/libvelunder_plain.so lib/libbreakweight.so \
  lib/libbreakweight_plain.so include/kel/host.h \
  include/kel-kit/kel-binary/include/kel/module.h lib/kel/kel-meter.so \
  lib/cmake/Kel/KelConfig.cmake share/kel/kit/kel-binary/src/entry_point.cpp; do
  [ -e "$prefix/$file" ] || fail "the prefix lacks $file"
done
# The installed kel finds its module beside it.
[ "$("$prefix/bin/kel" help)" = "No help information available." ] || fail "installed kel help"

# Out of tree, against the prefix alone.
cp -r "$source/examples/module-template" "$work/template"
cmake -S "$work/template" -B "$work/template-build" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  fail "configuring the template"
}
cmake --build "$work/template-build" >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "building the template"
}
module=$work/template-build/libwalksat.so
nm -D --defined-only "$module" | grep -q ' entry_point$' || fail "libwalksat.so exports no entry_point"
"$prefix/bin/kel" check-module "$module" || fail "kel check-module on the template's module"
# Metered: a call charges fuel.
fuel=$("$prefix/bin/kel" solve --module "$module" --seed "$(printf '%064d' 7)" \
  --track num_variables=50,clauses_to_variables_ratio=3000 --format json |
  sed -n 's/.*"fuel_used":\([0-9]*\).*/\1/p')
[ -n "$fuel" ] && [ "$fuel" -gt 0 ] || fail "the template's module charged no fuel ($fuel)"

# Another compiler is refused in one line when the package is found.
if command -v g++ >/dev/null; then
  if cmake -S "$work/template" -B "$work/template-gcc" -G "$generator" -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/gcc.log" 2>&1; then
    fail "the package accepted g++"
  fi
  grep -Eq "^ +kel modules are compiled by clang [0-9]+, the LLVM of the metering pass, not GNU .*: configure with -DCMAKE_CXX_COMPILER=clang\+\+-[0-9]+$" \
    "$work/gcc.log" || {
    cat "$work/gcc.log"
    fail "g++ was not refused with the one line"
  }
fi
echo "ok: installed, the template built out of tree and passed kel check-module"
