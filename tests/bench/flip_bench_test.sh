#!/usr/bin/env bash
# flip_bench: one line on standard error and status 2 for every bad argument; without probSAT
# the comparison's targets are skipped; with one (here a stand-in that reports the flips it was
# asked for and takes its time over the long run) each size's ratio is printed beside its target.
# Usage: flip_bench_test.sh FLIP_BENCH
set -u
bench=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=tests/bench/bad_arguments.sh
source "$(dirname "$0")/bad_arguments.sh"
# The runs compare with probSAT only where a test asks for it.
unset PROBSAT

bad_cases=(
  "--bogus"
  "--variables"
  "--variables 10,,20"
  "--variables 0"
  "--variables 10,20 --flips 1,2,3"
  "--flips x"
  "--ratio 4294967296"
  "--seed 00"
  "--rounds 0"
  "--callgrind-flips 100"
  "--callgrind-flips 200,100"
  "--probsat $dir/nothing-here"
)
bad_arguments "$bench" "${bad_cases[@]}"

"$bench" --variables 300,200 --flips 3000 --rounds 1 --no-callgrind \
  > "$dir/alone" 2>&1 || fail "run without probSAT: $(cat "$dir/alone")"
[ "$(grep -c 'target at most 1.000: skipped' "$dir/alone")" -eq 2 ] ||
  fail "without probSAT: $(cat "$dir/alone")"

# The stand-in: called as `probsat --runs 1 --maxflips F FILE SEED`; it checks that FILE is the
# instance in DIMACS and reports F flips, 0.3 s of work for more than one.
cat > "$dir/probsat" <<'SH'
#!/usr/bin/env bash
[ "$1 $2 $3" = "--runs 1 --maxflips" ] && [ "$6" = 1 ] || exit 9
grep -q '^p cnf 300 1260$' "$5" || exit 9
[ "$4" -gt 1 ] && sleep 0.3
echo "c numFlips                      : $4"
SH
chmod +x "$dir/probsat"
PROBSAT="$dir/probsat" "$bench" --variables 300 --flips 3000 --rounds 1 --no-callgrind \
  > "$dir/beside" 2>&1 || fail "run beside the stand-in: $(cat "$dir/beside")"
grep -q 'plain time per flip / probSAT.s, 300 variables .* target at most 1.000: met' \
  "$dir/beside" || fail "beside the stand-in: $(cat "$dir/beside")"

[ $failures -eq 0 ] && echo "ok: flip_bench arguments and targets"
exit $((failures > 0))
