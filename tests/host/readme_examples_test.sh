#!/usr/bin/env bash
# The README's examples under "Using kel" run as written, as one shell session from the root of
# the repository: none of their commands is refused (status 2), runs out of memory (3) or fails
# to write (4), and they leave nothing in the root. Their /tmp files go to a folder of the test's
# own, and their build/ is the build under test.
# Usage: readme_examples_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sh blocks from the "Using kel" marker up to "## Writing a module".
sed -n '/^<!-- using-kel -->/,/^## Writing a module/p' "$source_dir/README.md" |
  awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0; next } inside' |
  sed -e "s|/tmp/|$work/|g" -e "s|build/bin/|$build_dir/bin/|g" -e "s|build/lib/|$build_dir/lib/|g" \
    > "$work/examples.sh"
[ -s "$work/examples.sh" ] || { echo "FAIL: no examples found in the README"; exit 1; }

before=$(ls -A "$source_dir")
# Every command that ends with a status other than 0, 1 (not satisfied, rows missing) or 10
# (competition: satisfied) is named.
cd "$source_dir" && bash -c '
  trap '"'"'s=$?; [ $s -eq 1 ] || [ $s -eq 10 ] || echo "FAIL: status $s: $BASH_COMMAND" >> "$0.failures"'"'"' ERR
  source "$0"' "$work/examples.sh" > "$work/out.txt" 2>&1
after=$(ls -A "$source_dir")

failures=0
if [ -s "$work/examples.sh.failures" ]; then
  cat "$work/examples.sh.failures"
  failures=1
fi
if [ "$before" != "$after" ]; then
  echo "FAIL: the examples left files in the repository's root:"
  diff <(echo "$before") <(echo "$after")
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  echo "--- what they printed:"
  tail -50 "$work/out.txt"
  exit 1
fi
echo "the README's examples ran: $(grep -c . "$work/examples.sh") lines"
