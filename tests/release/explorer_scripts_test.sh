#!/usr/bin/env bash
# The context-menu scripts of the Windows zip, end to end under wine, as a user runs them:
# from a folder whose name holds blanks, cmd's special characters and a letter outside ASCII,
# add-to-explorer.cmd twice, the four registry entries read back with reg query, each command
# run as Explorer runs it (its %1 or %V replaced by a folder), then remove-from-explorer.cmd
# twice, after which no key of theirs is left.
#
#   explorer_scripts_test.sh WINE_RUN PREFIX TOOL FILE...
#
# FILE... are the zip's files (the two programs, morvastel.txt and the two scripts); TOOL is
# the tests' command_line_tool.exe, which hands a command line to process creation as it is.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 WINE_RUN PREFIX TOOL FILE..." >&2
  exit 2
fi
wine_run="$(realpath "$1")"
prefix="$(realpath -m "$2")"
tool="$(realpath "$3")"
shift 3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

wine() {
  "$wine_run" "$prefix" "$@" < /dev/null
}

# The Windows spelling of a Unix path: wine's drive Z: is the Unix root.
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

folder="$scratch/Outils é & (x) de build"
mkdir -p "$folder"
cp "$@" "$folder/"
here="$(windows_path "$folder")\\"
classes='HKCU\Software\Classes\Directory'
entries=(shell\\morvastel.clean shell\\morvastel.preview
  Background\\shell\\morvastel.clean Background\\shell\\morvastel.preview)

# What reg query shows as KEY's default value (its console output is in the OEM code page).
default_value() {
  wine reg query "$1" /ve 2>/dev/null | iconv -f CP437 -t UTF-8 | tr -d '\r' |
    sed -n 's/^ *([^)]*) *REG_SZ *//p'
}

had_classes=0
if wine reg query "$classes" > /dev/null 2>&1; then
  had_classes=1
fi

# Runs SCRIPT from the folder twice, as a user who runs it again would; each run succeeds.
run_twice() {
  local script=$1 round out status
  for round in 1 2; do
    out="$(cd "$folder" && wine cmd /c "$script" 2>&1)"
    status=$?
    if [ "$status" -ne 0 ]; then
      fail "$script, run $round: status $status: $out"
    fi
  done
}

run_twice add-to-explorer.cmd

declare -A title=([clean]="Clean build outputs with morvastel"
  [preview]="Preview what morvastel deletes")
declare -A program=([clean]=morvastel.exe [preview]=morvastel-preview.exe)
for entry in "${entries[@]}"; do
  kind=${entry##*.}
  placeholder='%1'
  case $entry in Background*) placeholder='%V' ;; esac
  got="$(default_value "$classes\\$entry")"
  if [ "$got" != "${title[$kind]}" ]; then
    fail "$entry shows [$got], not [${title[$kind]}]"
  fi
  expected="\"$here${program[$kind]}\" \"$placeholder\""
  got="$(default_value "$classes\\$entry\\command")"
  if [ "$got" != "$expected" ]; then
    fail "$entry runs [$got], not [$expected]"
  fi
done

# Runs an entry's command with the folder DIR put in for its placeholder, as Explorer does;
# sets `out` and `status`.
run_entry() {
  local entry=$1 dir=$2 seconds=$3 command
  command="$(default_value "$classes\\$entry\\command")"
  command="${command//%1/$dir}"
  command="${command//%V/$dir}"
  printf '%s' "$command" > "$scratch/command.txt"
  out="$(wine "$tool" run "$seconds" "$(windows_path "$scratch/command.txt")" 2>&1 | tr -d '\r')"
  status=${PIPESTATUS[0]}
}

make_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/sub"
  : > "$scratch/tree/a.obj"
  : > "$scratch/tree/sub/b.obj"
  : > "$scratch/tree/main.cpp"
}

make_tree
tree="$(windows_path "$scratch/tree")"
for entry in shell\\morvastel.preview Background\\shell\\morvastel.preview; do
  run_entry "$entry" "$tree" 60
  if [ "$status" -ne 0 ] || ! grep -qxF "$tree\\a.obj" <<<"$out" ||
    ! grep -qxF "$tree\\sub\\b.obj" <<<"$out" || grep -q 'main.cpp' <<<"$out"; then
    fail "$entry on $tree: status $status: $out"
  fi
done
if [ ! -e "$scratch/tree/a.obj" ]; then
  fail "the preview deleted a.obj"
fi

for entry in shell\\morvastel.clean Background\\shell\\morvastel.clean; do
  make_tree
  # The cleaner never ends by itself; the tool ends it.
  run_entry "$entry" "$tree" 6
  if [ "$status" -ne 124 ] || ! grep -q 'morvastel : ' <<<"$out"; then
    fail "$entry on $tree: status $status: $out"
  fi
  if [ -e "$scratch/tree/a.obj" ] || [ -e "$scratch/tree/sub/b.obj" ]; then
    fail "$entry on $tree: the .obj files are still there"
  fi
  if [ ! -e "$scratch/tree/main.cpp" ]; then
    fail "$entry on $tree: main.cpp was deleted"
  fi
done

run_twice remove-from-explorer.cmd
for entry in "${entries[@]}"; do
  if wine reg query "$classes\\$entry" > /dev/null 2>&1; then
    fail "$entry is still in the registry"
  fi
done
if [ "$had_classes" -eq 0 ] && wine reg query "$classes" > /dev/null 2>&1; then
  fail "$classes is left behind: $(wine reg query "$classes" /s 2>&1)"
fi

if [ "$failures" -ne 0 ]; then
  echo "explorer scripts: $failures failure(s)" >&2
  exit 1
fi
echo "explorer scripts: as expected"
