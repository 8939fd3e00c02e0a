#!/usr/bin/env bash
# Static checks: no tracked file that a build or a run makes, clang-tidy (the checks of
# .clang-tidy, every finding an error) over the C++ sources of src/ and tests/, and clang-format
# over every source and header of src/, tests/ and bench/. Exits non-zero on any finding.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
format="$(command -v clang-format-14 || command -v clang-format)"
jobs="$(nproc)"

# The compile commands of the host build the check preset configures (build/check).
cmake --preset check > /dev/null
db="$root/build/check/compile_commands.json"

# The project's files, never generated ones (bench/out holds whole benchmark trees).
project_files() {
  if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$root" ls-files --cached --others --exclude-standard -- "$@"
  else
    find "$@" -path bench/out -prune -o -type f -print
  fi
}

status=0

# What builds, packaging, Python and the benchmark leave behind. Once committed, such a file
# goes stale and shows up as a change after every build; .gitignore keeps most of them out, but
# not from `git add -f` or from before the ignore rule existed.
generated_patterns=(
  '(^|/)__pycache__/' '\.py[co]$'
  '^build/' '^bench/out/'
  '(^|/)CMakeFiles/' '(^|/)_CPack_Packages/' '(^|/)Testing/Temporary/'
  '(^|/)(CMakeCache\.txt|cmake_install\.cmake|CTestTestfile\.cmake|compile_commands\.json)$'
  '(^|/)(build\.ninja|\.ninja_deps|\.ninja_log|install_manifest\.txt)$'
  '(^|/)(CPackConfig|CPackSourceConfig)\.cmake$'
  '\.(o|obj|a|so|exe|dll|gch|pch|pdb|ilk)$'
  '(^|/)morvastel-[0-9][^/]*\.(tar\.gz|zip)$'
)

echo "== tracked generated files"
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  pattern="$(IFS='|'; echo "${generated_patterns[*]}")"
  mapfile -t generated < <(git -C "$root" ls-files --cached | grep -E "$pattern" || true)
  if [ "${#generated[@]}" -gt 0 ]; then
    printf 'tracked, but made by a build or a run: %s\n' "${generated[@]}" >&2
    status=1
  fi
else
  echo "not a git checkout: nothing is tracked"
fi

echo "== clang-tidy"
mapfile -t built < <(python3 - "$db" <<'PY'
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.realpath(os.path.join(entry["directory"], entry["file"])))
PY
)
files=()
windows_files=()
while IFS= read -r f; do
  if printf '%s\n' "${built[@]}" | grep -qxF "$root/$f"; then
    files+=("$f")
  elif [[ "$f" != tests/fuzz/* ]]; then
    windows_files+=("$f")
  fi
done < <(project_files src tests | grep -E '\.cpp$' | sort -u)
if ! printf '%s\0' "${files[@]}" |
    xargs -0 -P "$jobs" -n 1 "$tidy" -p "$root/build/check" --quiet; then
  status=1
fi
# The Windows side is not part of the host build: checked as the 32-bit mingw-w64 build
# compiles it, with that toolchain's C++ library and the GoogleTest sources it is built from,
# on every core as the host files are.
mingw_cxx="$(ls -d /usr/lib/gcc/i686-w64-mingw32/*-posix/include/c++ 2>/dev/null | head -n 1)"
if [ "${#windows_files[@]}" -gt 0 ]; then
  if [ -n "$mingw_cxx" ]; then
    if ! printf '%s\0' "${windows_files[@]}" |
        xargs -0 -P "$jobs" -I '{}' "$tidy" --quiet '{}' -- --target=i686-w64-mingw32 \
          -std=c++20 -I "$root/src" -I "$root/tests" -isystem "$mingw_cxx" \
          -isystem "$mingw_cxx/i686-w64-mingw32" \
          -isystem /usr/src/googletest/googletest/include; then
      status=1
    fi
  else
    printf 'no mingw-w64 toolchain, not checked: %s\n' "${windows_files[@]}"
  fi
fi
# The fuzz target is not part of the host build: checked with the flags it is built with.
for f in $(project_files tests/fuzz | grep -E '\.cpp$'); do
  if ! "$tidy" --quiet "$f" -- -std=c++20 -I "$root/src"; then
    status=1
  fi
done

echo "== clang-format"
mapfile -t sources < <(project_files src tests bench | grep -E '\.(cpp|hpp)$' | sort -u)
if [ "${#sources[@]}" -gt 0 ] && ! "$format" --dry-run --Werror "${sources[@]}"; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "lint: findings above" >&2
else
  echo "lint: clean"
fi
exit "$status"
