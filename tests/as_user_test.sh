#!/usr/bin/env bash
# The host tests that permission bits decide (an unreadable directory or configuration, a file
# in a directory without write permission) skip as root, whom the bits do not stop; CI runs as
# root. Run as root, this script runs them once more as an ordinary user: in a scratch copy of
# the sources and a check build that the user owns, with CTest filtered to those tests, and it
# fails unless every one of them ran and passed (a skipped test counts as a failure here).
#
#   bash tests/as_user_test.sh [USER]      (as root; USER defaults to nobody)
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
user="${1:-nobody}"

# Each of these skips, or leaves a case out, for root.
tests=(
  WalkerOnDisk.AnUnreadableDirectoryIsListedWithoutChildren
  HostileTree.ADirectoryThatCannotBeReadIsPassedOver
  HostileTree.AFileThatCannotBeDeletedStaysAndTheRestGoes
  HostileTree.AConfigurationThatIsNoReadableFileIsMissing
)

if [ "$(id -u)" -ne 0 ]; then
  echo "as-user test: not root; the check workflow runs these tests as this user already" >&2
  exit 0
fi
if ! id -u "$user" > /dev/null 2>&1; then
  echo "as-user test: no user $user" >&2
  exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
source_copy="$scratch/source"
mkdir -p "$source_copy" "$scratch/tmp"
bash "$root/scripts/copy-sources.sh" "$root" "$source_copy" || exit 1
chown -R "$user:" "$source_copy" "$scratch/tmp"

# The user's own identity and nothing of root's: no supplementary groups, no capabilities,
# a HOME and a TMPDIR of its own.
as_user() {
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --inh-caps=-all \
    --reset-env env HOME="$scratch/tmp" TMPDIR="$scratch/tmp" PATH="$PATH" \
    CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" "$@"
}

if [ "$(as_user id -u)" = 0 ]; then
  echo "as-user test: setpriv left the user root" >&2
  exit 1
fi

log="$scratch/ctest.log"
filter="^($(IFS='|'; echo "${tests[*]}"))\$"
if ! (cd "$source_copy" && as_user cmake --preset check > "$scratch/build.log" 2>&1 &&
      as_user cmake --build --preset check --target morvastel_tests >> "$scratch/build.log" 2>&1); then
  cat "$scratch/build.log" >&2
  echo "as-user test: the check build as $user failed" >&2
  exit 1
fi
(cd "$source_copy" && as_user ctest --preset check -R "$filter") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

failures=0
if [ "$status" -ne 0 ]; then
  echo "FAIL: CTest exited with status $status" >&2
  failures=$((failures + 1))
fi
for t in "${tests[@]}"; do
  if ! grep -qE "Test +#[0-9]+: $t \.+ +Passed" "$log"; then
    echo "FAIL: $t did not run and pass as $user" >&2
    failures=$((failures + 1))
  fi
done
if grep -q 'Skipped' "$log"; then
  echo "FAIL: a test skipped as $user" >&2
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  echo "as-user test: $failures failure(s)" >&2
  exit 1
fi
echo "as-user test: all ${#tests[@]} tests ran and passed as $user"
