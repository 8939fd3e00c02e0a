#!/usr/bin/env bash
# The release archives as a user gets them. Each one is unpacked into a temporary folder and
# checked for its exact list of files; the unpacked program is then run there on a small tree,
# which shows that it reads the morvastel.txt shipped beside it: an .obj goes, a .cpp stays.
# Both carry the sample twice, as morvastel.txt and as morvastel.txt.sample. The Linux
# programs must run on any Linux: no interpreter, no needed library, no versioned symbol. The
# Windows zip's text files must have CR LF line ends, its README.txt and morvastel.txt at most
# 78 columns, and its programs and context-menu scripts run under wine in a throwaway prefix
# (the scripts with the win32 test build's command_line_tool.exe).
#
#   bash tests/release/package_test.sh [linux] [win32]      (both when none is named)
#
# The archives must be made first: cmake --workflow --preset package (linux) and
# cmake --workflow --preset win32-package (win32).
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
platforms=("$@")
if [ "${#platforms[@]}" -eq 0 ]; then
  platforms=(linux win32)
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch="$(mktemp -d)"
wine_prefix="$scratch/wine"
cleanup() {
  if [ -d "$wine_prefix" ]; then
    "$root/cmake/wine-run.sh" "$wine_prefix" --stop
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Sets `archive` to the archive that WORKFLOW writes into build/PRESET, named by the version
# that build was configured with, and `version` to that version; fails when it is not there.
find_archive() {
  local preset=$1 system=$2 extension=$3 workflow=$4
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
    "$root/build/$preset/CMakeCache.txt" 2>/dev/null)"
  archive="$root/build/$preset/morvastel-$version-$system.$extension"
  echo "== $archive"
  if [ -z "$version" ] || [ ! -f "$archive" ]; then
    fail "no $archive: run cmake --workflow --preset $workflow"
    return 1
  fi
}

# Compares the archive's file list (one name a line, any order) with the expected one.
check_list() {
  local archive=$1 expected=$2 listed=$3
  if ! diff <(printf '%s\n' "$expected" | sort) <(printf '%s\n' "$listed" | sort); then
    fail "$archive: the files above differ (< expected, > in the archive)"
  fi
}

# What the sample deletes and what it keeps: Visual C++'s and gcc's outputs go; sources,
# documents, and what its commented-out block for make and CMake trees names, stay.
sample_deletes=(a.obj sub/b.obj sub/b.o cov/x.gcno cov/x.gcda)
sample_keeps=(main.cpp sub/c.cpp notes.md make/main.d lib/libz.a a.out CMakeCache.txt)

# A small tree of both, in $scratch/DIR.
make_tree() {
  local dir="$scratch/$1" name
  for name in "${sample_deletes[@]}" "${sample_keeps[@]}"; do
    mkdir -p "$(dirname "$dir/$name")"
    : > "$dir/$name"
  done
}

check_tree() {
  local label=$1 dir="$scratch/$2"
  for gone in "${sample_deletes[@]}"; do
    if [ -e "$dir/$gone" ]; then
      fail "$label: $gone is still there: the shipped morvastel.txt was not read"
    fi
  done
  for kept in "${sample_keeps[@]}"; do
    if [ ! -e "$dir/$kept" ]; then
      fail "$label: $kept was deleted"
    fi
  done
}

# Starts a program that never exits (COMMAND...), in $scratch, with its output in OUT; waits
# for its third line, checks that it still runs, and ends it.
run_to_third_line() {
  local label=$1 out=$2
  shift 2
  : > "$out"
  (cd "$scratch" && exec "$@") >> "$out" 2>&1 &
  local pid=$! waited=0
  while [ "$(tr -cd '\n' < "$out" | wc -c)" -lt 3 ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "$label: ended before its third line: $(cat -v "$out")"
      return
    fi
    if [ "$waited" -ge 600 ]; then
      fail "$label: no third line in 60 s: $(cat -v "$out")"
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$label: exited after its third line; it waits until it is ended"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if grep -q "unable to find" "$out"; then
    fail "$label: $(tr -d '\r' < "$out" | grep "unable to find")"
  fi
}

# The preview names itself and the version the archive is named by.
check_preview_version() {
  local label=$1 version=$2 output
  shift 2
  output="$("$@" --version 2>&1 | tr -d '\r')"
  if ! grep -q "morvastel-preview" <<<"$output" || ! grep -qF "$version" <<<"$output"; then
    fail "$label: --version printed: $output"
  fi
}

# A statically linked program: ELF, no interpreter (the dynamic loader), no needed shared
# library, and no symbol bound to a version of glibc or libstdc++.
check_static() {
  local label=$1 program=$2 headers
  if ! headers="$(readelf -W --file-header --program-headers --dynamic --dyn-syms \
      --version-info "$program" 2>&1)"; then
    fail "$label: readelf cannot read it: $headers"
    return
  fi
  if grep -q 'INTERP' <<<"$headers"; then
    fail "$label: names an interpreter: $(grep -A1 INTERP <<<"$headers" | tr -s ' ')"
  fi
  if grep -q '(NEEDED)' <<<"$headers"; then
    fail "$label: needs shared libraries: $(grep '(NEEDED)' <<<"$headers" | tr -s ' ')"
  fi
  if grep -qE 'GLIBC(XX)?_[0-9]' <<<"$headers"; then
    fail "$label: versioned symbols: $(grep -oE 'GLIBC(XX)?_[0-9.]+' <<<"$headers" |
      sort -u | tr '\n' ' ')"
  fi
}

test_linux() {
  local version archive unpacked
  find_archive release Linux tar.gz package || return
  check_list "$archive" "bin/morvastel
bin/morvastel-preview
bin/morvastel.txt
bin/morvastel.txt.sample
share/man/man1/morvastel.1
share/man/man1/morvastel-preview.1
share/doc/morvastel/README.md" "$(tar -tzf "$archive" | grep -v '/$')"

  unpacked="$scratch/linux unpacked"
  mkdir -p "$unpacked"
  tar -xzf "$archive" -C "$unpacked"
  for config in morvastel.txt morvastel.txt.sample; do
    if ! cmp -s "$unpacked/bin/$config" "$root/morvastel.txt"; then
      fail "$archive: bin/$config is not the sample"
    fi
  done
  for program in morvastel morvastel-preview; do
    check_static "$archive: bin/$program" "$unpacked/bin/$program"
  done
  make_tree linux-tree
  run_to_third_line "unpacked bin/morvastel" "$scratch/linux.out" \
    "$unpacked/bin/morvastel" linux-tree
  check_tree "unpacked bin/morvastel" linux-tree
  if [ -x "$unpacked/bin/morvastel-preview" ]; then
    check_preview_version "unpacked bin/morvastel-preview" "$version" \
      "$unpacked/bin/morvastel-preview"
  fi
}

# Every line of FILE ends with CR LF, and without the CRs it is SOURCE.
check_crlf() {
  local file=$1 source=$2 label=$3
  if [ ! -s "$file" ] || LC_ALL=C grep -qv $'\r$' "$file"; then
    fail "$label: not every line ends with CR LF"
  fi
  if ! tr -d '\r' < "$file" | cmp -s - "$source"; then
    fail "$label: its text is not that of $(basename "$source")"
  fi
}

test_win32() {
  local version archive unpacked
  find_archive win32 win32 zip win32-package || return
  check_list "$archive" "morvastel.exe
morvastel-preview.exe
morvastel.txt
morvastel.txt.sample
README.txt
README.md
add-to-explorer.cmd
remove-from-explorer.cmd
ask-and-clean.cmd" "$(unzip -Z1 "$archive" | grep -v '/$')"

  unpacked="$scratch/win32 unpacked"
  mkdir -p "$unpacked"
  unzip -q "$archive" -d "$unpacked"
  check_crlf "$unpacked/morvastel.txt" "$root/morvastel.txt" "$archive: morvastel.txt"
  check_crlf "$unpacked/morvastel.txt.sample" "$root/morvastel.txt" \
    "$archive: morvastel.txt.sample"
  local name
  for name in README.txt add-to-explorer.cmd remove-from-explorer.cmd ask-and-clean.cmd; do
    check_crlf "$unpacked/$name" "$root/windows/$name" "$archive: $name"
  done
  check_crlf "$unpacked/README.md" "$root/README.md" "$archive: README.md"
  # Notepad's and the console's width, for the texts a user reads there.
  for name in README.txt morvastel.txt; do
    if tr -d '\r' < "$unpacked/$name" | awk 'length > 78 { found = 1 } END { exit !found }'; then
      fail "$archive: $name has lines over 78 columns"
    fi
  done

  # The first program started in a prefix creates it: done beforehand, so that the wait for
  # the third line measures the program alone.
  "$root/cmake/wine-run.sh" "$wine_prefix" --start
  make_tree win32-tree
  run_to_third_line "unpacked morvastel.exe" "$scratch/win32.out" \
    "$root/cmake/wine-run.sh" "$wine_prefix" "$unpacked/morvastel.exe" win32-tree
  check_tree "unpacked morvastel.exe" win32-tree
  if [ -f "$unpacked/morvastel-preview.exe" ]; then
    check_preview_version "unpacked morvastel-preview.exe" "$version" \
      "$root/cmake/wine-run.sh" "$wine_prefix" "$unpacked/morvastel-preview.exe"
  fi

  # The context-menu scripts as unpacked, with the test build's command_line_tool.exe.
  local tool="$root/build/win32/tests/command_line_tool.exe"
  if [ ! -f "$tool" ]; then
    fail "no $tool to run the context-menu commands: run cmake --workflow --preset win32"
  elif ! bash "$root/tests/release/explorer_scripts_test.sh" "$root/cmake/wine-run.sh" \
    "$wine_prefix" "$tool" "$unpacked/morvastel.exe" "$unpacked/morvastel-preview.exe" \
    "$unpacked/morvastel.txt" "$unpacked/add-to-explorer.cmd" \
    "$unpacked/remove-from-explorer.cmd" "$unpacked/ask-and-clean.cmd"; then
    fail "$archive: the context-menu scripts"
  fi
}

for platform in "${platforms[@]}"; do
  case $platform in
    linux) test_linux ;;
    win32) test_win32 ;;
    *)
      echo "usage: $0 [linux] [win32]" >&2
      exit 2
      ;;
  esac
done

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test: every archive as expected"
