#!/usr/bin/env bash
# The user's morvastel.txt survives a rebuild and an install over it, as a new user meets
# them: in a scratch copy of the source tree built with the release preset,
#   - an edit of build/release/morvastel.txt outlives a rebuild after the sample changed,
#     and morvastel.txt.sample beside it is the changed sample;
#   - a deleted build/release/morvastel.txt comes back as the sample;
#   - the first install into a prefix puts the sample in as PREFIX/bin/morvastel.txt;
#   - an edit of PREFIX/bin/morvastel.txt outlives a second install of a changed sample, the
#     install's output says the file was kept, and PREFIX/bin/morvastel.txt.sample is current.
#
#   bash tests/release/config_kept_test.sh
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
source_copy="$scratch/source"
build="$source_copy/build/release"
prefix="$scratch/prefix with space"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Stops at once where a later step would only repeat the failure.
run() {
  if ! "$@" > "$scratch/step.log" 2>&1; then
    cat "$scratch/step.log" >&2
    echo "config kept test: \`$*\` failed" >&2
    exit 1
  fi
}

expect_file() {
  local what=$1 file=$2 expected=$3
  if [ ! -f "$file" ]; then
    fail "$what: $file is missing"
  elif ! cmp -s "$file" "$expected"; then
    fail "$what: $file is not what it should be:"$'\n'"$(diff "$expected" "$file")"
  fi
}

bash "$root/scripts/copy-sources.sh" "$root" "$source_copy" || exit 1

sample="$source_copy/morvastel.txt"
mine="$scratch/mine.txt"
printf '// my own lines\n.tmp\n' > "$mine"
# A new release of the sample. CMake's install takes two files whose times differ by a second
# or less for the same (and copies nothing), so the change comes well after the last install
# and the user's last edit, as a real one does.
change_sample() {
  sleep 2
  printf '%s\n' "$1" >> "$sample"
}

echo "== build"
run cmake --preset release -S "$source_copy"
run cmake --build "$build"
expect_file "a fresh build" "$build/morvastel.txt" "$sample"
expect_file "a fresh build" "$build/morvastel.txt.sample" "$sample"

echo "== rebuild after editing build/release/morvastel.txt"
cp "$mine" "$build/morvastel.txt"
change_sample ".changed-before-the-rebuild"
run cmake --build "$build"
expect_file "the rebuild" "$build/morvastel.txt" "$mine"
expect_file "the rebuild" "$build/morvastel.txt.sample" "$sample"

echo "== rebuild after deleting build/release/morvastel.txt"
rm "$build/morvastel.txt"
run cmake --build "$build"
expect_file "the rebuild" "$build/morvastel.txt" "$sample"

echo "== first install"
run cmake --install "$build" --prefix "$prefix"
expect_file "the first install" "$prefix/bin/morvastel.txt" "$sample"
expect_file "the first install" "$prefix/bin/morvastel.txt.sample" "$sample"
if ! grep -qF -- "-- Installing: $prefix/bin/morvastel.txt" "$scratch/step.log"; then
  fail "the first install does not say it installed $prefix/bin/morvastel.txt"
fi

echo "== install over an edited PREFIX/bin/morvastel.txt"
cp "$mine" "$prefix/bin/morvastel.txt"
change_sample ".changed-before-the-second-install"
run cmake --build "$build"
run cmake --install "$build" --prefix "$prefix"
expect_file "the second install" "$prefix/bin/morvastel.txt" "$mine"
expect_file "the second install" "$prefix/bin/morvastel.txt.sample" "$sample"
if ! grep -qF -- "-- Kept: $prefix/bin/morvastel.txt" "$scratch/step.log"; then
  fail "the second install does not say it kept $prefix/bin/morvastel.txt:"$'\n'"$(
    cat "$scratch/step.log")"
fi

if [ "$failures" -ne 0 ]; then
  echo "config kept test: $failures failure(s)" >&2
  exit 1
fi
echo "config kept test: the user's configuration survived every rebuild and install"
