#!/usr/bin/env bash
# kel generate: output forms, one line with status 2 for every bad input, and status 4 for an
# output that cannot be made.
# Usage: generate_cli_test.sh KEL_EXECUTABLE
set -u
kel=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
seed=000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
track=num_variables=100,clauses_to_variables_ratio=4267
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# DIMACS: the comment line, the header, 426 clauses of three literals ending in 0.
"$kel" generate --seed "$seed" --track "$track" --format dimacs -o "$dir/a.cnf" || fail "dimacs run"
head -1 "$dir/a.cnf" | grep -q "^c .*$seed.*num_variables=100.*clauses_to_variables_ratio=4267" ||
  fail "dimacs comment line: $(head -1 "$dir/a.cnf")"
[ "$(sed -n 2p "$dir/a.cnf")" = "p cnf 100 426" ] || fail "dimacs header: $(sed -n 2p "$dir/a.cnf")"
[ "$(tail -n +3 "$dir/a.cnf" | grep -cE '^-?[1-9][0-9]* -?[1-9][0-9]* -?[1-9][0-9]* 0$')" = 426 ] ||
  fail "dimacs clause lines"

# JSON (the default) on standard output: the same literals in the same order.
"$kel" generate --seed "$seed" --track "$track" > "$dir/a.json" || fail "json run"
grep -q "\"seed\": *\"$seed\"" "$dir/a.json" || fail "json seed"
grep -q '"num_variables": *100' "$dir/a.json" || fail "json num_variables"
json_literals=$(grep -o '"clauses".*' "$dir/a.json" | grep -oE -- '-?[0-9]+' | tr '\n' ' ')
cnf_literals=$(tail -n +3 "$dir/a.cnf" | sed 's/ 0$//' | tr '\n' ' ' | tr -s ' ')
[ "$json_literals" = "$cnf_literals" ] || fail "json and dimacs literals differ"

# The same inputs give the same bytes.
"$kel" generate --seed "$seed" --track "$track" --format dimacs > "$dir/b.cnf"
cmp -s "$dir/a.cnf" "$dir/b.cnf" || fail "not deterministic"

expect_error() {
  local expected=$1 what=$2
  shift 2
  "$kel" generate "$@" > "$dir/out" 2> "$dir/err"
  local status=$?
  [ $status -eq "$expected" ] || fail "$what: status $status"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$dir/err")"
  grep -q '^kel: ' "$dir/err" || fail "$what: $(cat "$dir/err")"
}
expect_error 2 "short seed" --seed 0011 --track "$track"
expect_error 2 "non-hex seed" --seed "${seed%??}zz" --track "$track"
expect_error 2 "malformed track" --seed "$seed" --track "num_variables=100"
expect_error 2 "zero variables" --seed "$seed" --track num_variables=0,clauses_to_variables_ratio=1000
expect_error 2 "too many variables" --seed "$seed" --track num_variables=2147483647,clauses_to_variables_ratio=0
expect_error 2 "unknown format" --seed "$seed" --track "$track" --format xml
expect_error 2 "missing seed" --track "$track"
expect_error 4 "unwritable output" --seed "$seed" --track "$track" -o "$dir/missing/x.cnf"

[ $failures -eq 0 ] && echo "all generate checks passed"
exit $((failures != 0))
