#!/usr/bin/env bash
# solver_bench: one line on standard error and status 2 for every bad argument; the JSON rows
# that make bench reads; with fixed hash keys, the same course, fuel and signature through
# restarts in every process; the host's memory limit.
# Usage: solver_bench_test.sh SOLVER_BENCH [callgrind]   (callgrind: also the counted run)
set -u
bench=$1
callgrind=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=tests/bench/bad_arguments.sh
source "$(dirname "$0")/bad_arguments.sh"

bad_cases=(
  "--bogus"
  "--variables"
  "--variables 10,,20"
  "--variables 0"
  "--variables 1x"
  "--steps 1,2,3"
  "--steps -1"
  "--ratio 4294967296"
  "--seed 00"
  "--seed 0c00000000000000000000000000000000000000000000000000000000000g"
  "--hash-keys 0123456789abcdef"
  "--hash-keys 0123456789abcdef,"
  "--hash-keys 0123456789abcdef,0123456789abcdef0"
  "--hash-keys 0x23456789abcdef,0123456789abcdef"
  "--rounds 0"
  "--callgrind-steps 100"
  "--callgrind-steps 200,100"
  "--memory-limit -1"
  "--format xml"
)
bad_arguments "$bench" "${bad_cases[@]}"

# 1000 variables at ratio 5000 restart after 35000 steps; the second size ends before it.
seed=0c00000000000000000000000000000000000000000000000000000000000000
keys=0123456789abcdef,fedcba9876543210
for process in 1 2; do
  "$bench" --variables 1000,300 --steps 40000,100 --ratio 5000 --seed "$seed" --hash-keys "$keys" \
    --rounds 1 --no-callgrind --format json > "$dir/rows$process" || fail "json run $process"
done
python3 - "$dir/rows1" "$dir/rows2" "$seed" "$keys" <<'PY' || fail "json rows"
import json, sys
first, second = ([json.loads(line) for line in open(path)] for path in sys.argv[1:3])
seed, keys = sys.argv[3:5]
fields = ["variables", "clauses", "steps", "restarts", "solved", "setup_ms", "plain_ns_per_step",
          "metered_ns_per_step", "fuel_per_step", "peak_bytes_per_clause", "hash_keys"]
assert len(first) == 2 and len(second) == 2, (first, second)
for row in first + second:
    missing = [f for f in fields if f not in row]
    assert not missing, missing
    assert row["seed"] == seed and row["hash_keys"] == keys, row
    assert "plain_instructions_per_step" not in row, row
assert [r["variables"] for r in first] == [1000, 300] and first[0]["clauses"] == 5000
assert first[0]["steps"] == 40000 and first[0]["restarts"] == 1, first[0]
# The course through the restart is the same in both processes, down to the fuel and signature.
for a, b in zip(first, second):
    for f in ["steps", "restarts", "solved", "fuel", "runtime_signature", "peak_bytes"]:
        assert a[f] == b[f], (f, a[f], b[f])
PY

"$bench" --variables 300 --steps 100 --rounds 1 --no-callgrind --memory-limit 1000 \
  > /dev/null 2> "$dir/err"
status=$?
[ $status -eq 3 ] || fail "memory limit: status $status: $(cat "$dir/err")"

if [ "$callgrind" = callgrind ]; then
  "$bench" --variables 300,200 --steps 2000,100 --rounds 1 --callgrind-steps 500,1500 \
    --format json > "$dir/counted" || fail "callgrind run"
  python3 - "$dir/counted" <<'PY' || fail "callgrind rows"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
assert len(rows) == 2, rows
plain, metered = rows[0]["plain_instructions_per_step"], rows[0]["metered_instructions_per_step"]
assert rows[0]["callgrind_steps"] == [500, 1500], rows[0]
assert 0 < plain < metered, (plain, metered)
assert "plain_instructions_per_step" not in rows[1], rows[1]
assert rows[0]["hash_keys"] is None
assert all("plain_run_instructions_per_step" not in r for r in rows), rows
PY
  # Every size counted, and each whole run, on instances past the threshold (never solved).
  "$bench" --variables 300,200 --steps 2000,3000 --ratio 5000 --rounds 1 --callgrind-steps 500,1500 \
    --callgrind-every-size --callgrind-runs --format json > "$dir/counted" || fail "callgrind runs"
  python3 - "$dir/counted" <<'PY' || fail "callgrind runs rows"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
assert [r["steps"] for r in rows] == [2000, 3000], rows
for r in rows:
    assert 0 < r["plain_instructions_per_step"] < r["metered_instructions_per_step"], r
    assert r["plain_run_instructions_per_step"] > 0, r
PY
fi

[ $failures -eq 0 ] && echo "ok: solver_bench arguments, rows and fixed keys"
exit $((failures > 0))
