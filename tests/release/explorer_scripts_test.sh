#!/usr/bin/env bash
# The context-menu scripts of the Windows zip, end to end under wine, as a user runs them:
# from a folder whose name holds blanks, cmd's special characters and a letter outside ASCII,
# add-to-explorer.cmd twice, the four registry entries read back with reg query, each command
# run as Explorer runs it (its %1 or %V replaced by a folder whose name holds them too), the
# clean entries with answers typed to their question, then remove-from-explorer.cmd twice,
# after which no key of theirs is left.
#
#   explorer_scripts_test.sh WINE_RUN PREFIX TOOL FILE...
#
# FILE... are the zip's files (the two programs, morvastel.txt and the three scripts); TOOL is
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

folder="$scratch/Outils é & (x) ^ de build"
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
system_root="$(wine cmd /c echo %SystemRoot% 2>/dev/null | tr -d '\r')"
for entry in "${entries[@]}"; do
  kind=${entry##*.}
  placeholder='%1'
  case $entry in Background*) placeholder='%V' ;; esac
  got="$(default_value "$classes\\$entry")"
  if [ "$got" != "${title[$kind]}" ]; then
    fail "$entry shows [$got], not [${title[$kind]}]"
  fi
  # The clean entry's script, through cmd by its full path, without AutoRun commands.
  expected="\"${here}morvastel-preview.exe\" \"$placeholder\""
  if [ "$kind" = clean ]; then
    expected="\"$system_root\\System32\\cmd.exe\" /d /v:off /s /c \"\"${here}ask-and-clean.cmd\" \"$placeholder\"\""
  fi
  got="$(default_value "$classes\\$entry\\command")"
  if [ "$got" != "$expected" ]; then
    fail "$entry runs [$got], not [$expected]"
  fi
done

# Runs an entry's command with the folder DIR put in for its placeholder, as Explorer does,
# with the line TYPED on its standard input; sets `out` and `status`.
run_entry() {
  local entry=$1 dir=$2 seconds=$3 typed=$4 command
  command="$(default_value "$classes\\$entry\\command")"
  # Quoted, so that bash puts in a "&" of the name as it is, not as the matched text.
  command="${command//%1/"$dir"}"
  command="${command//%V/"$dir"}"
  printf '%s' "$command" > "$scratch/command.txt"
  out="$(printf '%s\r\n' "$typed" | "$wine_run" "$prefix" "$tool" run "$seconds" \
    "$(windows_path "$scratch/command.txt")" 2>&1 | tr -d '\r')"
  status=${PIPESTATUS[0]}
}

# The cleaned folder's name holds what cmd reads as syntax, outside quotes or in them.
tree_dir="$scratch/build & ^x (y) é"
tree="$(windows_path "$tree_dir")"
make_tree() {
  rm -rf "$tree_dir"
  mkdir -p "$tree_dir/sub"
  : > "$tree_dir/a.obj"
  : > "$tree_dir/sub/b.obj"
  : > "$tree_dir/main.cpp"
}

# Whether the tree is as make_tree left it (`whole`) or as the sample cleans it (`cleaned`).
check_tree() {
  local label=$1 state=$2 name
  for name in a.obj sub/b.obj; do
    if [ "$state" = whole ] && [ ! -e "$tree_dir/$name" ]; then
      fail "$label: $name was deleted"
    elif [ "$state" = cleaned ] && [ -e "$tree_dir/$name" ]; then
      fail "$label: $name is still there"
    fi
  done
  if [ ! -e "$tree_dir/main.cpp" ]; then
    fail "$label: main.cpp was deleted"
  fi
}

make_tree
for entry in shell\\morvastel.preview Background\\shell\\morvastel.preview; do
  run_entry "$entry" "$tree" 60 ""
  if [ "$status" -ne 0 ] || ! grep -qxF "$tree\\a.obj" <<<"$out" ||
    ! grep -qxF "$tree\\sub\\b.obj" <<<"$out" || grep -q 'main.cpp' <<<"$out"; then
    fail "$entry on $tree: status $status: $out"
  fi
  check_tree "$entry" whole
done

question='Delete them? [y/N]'
summary='morvastel-preview: 2 of 3 listed files would be deleted'

# Exactly y or Y cleans: the summary and the question, then the cleaner's phases; the
# cleaner never ends by itself, and the tool ends it.
for case in "shell\\morvastel.clean|y" "Background\\shell\\morvastel.clean|y" \
  "Background\\shell\\morvastel.clean|Y"; do
  entry=${case%|*} typed=${case##*|}
  make_tree
  run_entry "$entry" "$tree" 8 "$typed"
  label="$entry on $tree, answered [$typed]"
  if [ "$status" -ne 124 ] || ! grep -qF "Folder: " <<<"$out" || ! grep -qF "$summary" <<<"$out" ||
    ! grep -qF "$question" <<<"$out" || ! grep -q 'morvastel : ' <<<"$out"; then
    fail "$label: status $status: $out"
  fi
  check_tree "$label" cleaned
done

# Any other answer deletes nothing and closes the window at once: an empty line, a word, a
# blank before the y, a y in quotes, and quotes that would make a compared answer true.
for typed in n "" yes " y" "y " '"y"' 'x" == "x' 'y" == "y' 'y%' 'y^'; do
  make_tree
  run_entry "shell\\morvastel.clean" "$tree" 30 "$typed"
  label="the clean entry on $tree, answered [$typed]"
  if [ "$status" -ne 0 ] || ! grep -qF "$summary" <<<"$out" || ! grep -qF "$question" <<<"$out" ||
    grep -q 'liste des fichiers' <<<"$out"; then
    fail "$label: status $status: $out"
  fi
  check_tree "$label" whole
done

# Where the preview finds nothing or fails, nothing is asked: its message stays until a key
# is pressed (the typed line). A missing configuration is the preview's refusal too.
rm -rf "$tree_dir"
mkdir -p "$tree_dir"
: > "$tree_dir/main.cpp"
run_entry "shell\\morvastel.clean" "$tree" 30 ""
if [ "$status" -ne 0 ] || grep -qF "$question" <<<"$out" ||
  ! grep -qF 'morvastel-preview: 0 of 1 listed files would be deleted' <<<"$out" ||
  ! grep -q 'Press any key' <<<"$out" || [ ! -e "$tree_dir/main.cpp" ]; then
  fail "the clean entry on a tree with nothing to delete: status $status: $out"
fi
run_entry "shell\\morvastel.clean" "$tree\\none" 30 ""
if [ "$status" -ne 1 ] || grep -qF "$question" <<<"$out" ||
  ! grep -qF "morvastel-preview: $tree\\none: " <<<"$out" || ! grep -q 'Press any key' <<<"$out"; then
  fail "the clean entry on a folder that is not there: status $status: $out"
fi
make_tree
mv "$folder/morvastel.txt" "$folder/morvastel.txt.away"
run_entry "shell\\morvastel.clean" "$tree" 30 "y"
mv "$folder/morvastel.txt.away" "$folder/morvastel.txt"
if [ "$status" -ne 1 ] || grep -qF "$question" <<<"$out" || ! grep -q 'unable to find' <<<"$out"; then
  fail "the clean entry without morvastel.txt: status $status: $out"
fi
check_tree "the clean entry without morvastel.txt" whole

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
