#!/usr/bin/env bash
# generation_bench and output_bench: one line on standard error and status 2 for every bad
# argument; the JSON objects that make bench and other tools read, on a small instance (no
# target applies there, so the status is 0 whatever the machine's speed).
# Usage: generation_bench_test.sh GENERATION_BENCH OUTPUT_BENCH KEL
set -u
generation=$1
output=$2
kel=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=tests/bench/bad_arguments.sh
source "$(dirname "$0")/bad_arguments.sh"
bad_arguments "$generation" "--bogus" "--variables" "--variables 1x" "--variables -5" \
  "--ratio 4294967296" "--repeats 0" "--repeats 1001" "--format xml" "4267"
bad_arguments "$output" "--bogus" "--kel" "--variables x" "--rounds 0" "--rounds 101" \
  "--format csv" "--dir"

"$generation" --variables 2000 --repeats 1 --format json > "$dir/generation" ||
  fail "generation_bench json run: status $?"
"$output" --kel "$kel" --dir "$dir" --variables 2000 --rounds 1 --format json > "$dir/output" ||
  fail "output_bench json run: status $?"
python3 - "$dir/generation" "$dir/output" <<'PY' || fail "json objects"
import json, sys
generation = json.load(open(sys.argv[1]))
for field in ["num_variables", "clauses", "ns_per_clause", "floor_ns_per_clause",
              "requests_ns_per_clause", "ratio"]:
    assert field in generation, (field, generation)
assert generation["num_variables"] == 2000 and generation["clauses"] == 8534, generation
assert generation["ns_per_clause"] > 0 and generation["floor_ns_per_clause"] > 0, generation
assert "target" not in generation, generation
output = json.load(open(sys.argv[2]))
for field in ["bytes", "generate_seconds", "copy_seconds", "ratio"]:
    assert field in output, (field, output)
assert output["bytes"] > 8534 * 6, output
PY
leftover=$(find "$dir" -name '*.cnf' | wc -l)
[ "$leftover" -eq 0 ] || fail "output_bench left $leftover files in its folder"

[ $failures -eq 0 ] && echo "generation_bench, output_bench: command lines and JSON as expected"
exit $((failures != 0))
