# Sourced by the benchmarks' tests, after they define `dir` (a scratch folder) and `fail`.
# bad_arguments BENCH CASE...: for every case (a list of words), BENCH ends with status 2, one
# line on standard error and nothing on standard output.
bad_arguments() {
  local bench=$1
  shift
  for arguments in "$@"; do
    # shellcheck disable=SC2086 # each case is a list of words
    "$bench" $arguments > "$dir/out" 2> "$dir/err"
    status=$?
    [ $status -eq 2 ] || fail "$(basename "$bench") $arguments: status $status"
    [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$(basename "$bench") $arguments: not one line: $(cat "$dir/err")"
    [ -s "$dir/out" ] && fail "$(basename "$bench") $arguments: printed $(cat "$dir/out")"
  done
}
