#!/usr/bin/env bash
# Fuzzes the configuration reader and parser for SECONDS seconds (default 60): builds the
# libFuzzer target with the fuzz preset (clang, build/fuzz) and runs it on a scratch copy of the
# seed corpus, so that a run never grows the committed one. Given BUILD, a tree in which the
# target is built already (the fuzz preset's own test passes its tree), it only runs it. Exits
# non-zero on any finding; the input that found it is kept under BUILD/findings/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ] || [ "$#" -gt 2 ]; then
  echo "usage: $0 SECONDS [BUILD]" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "$#" -eq 2 ]; then
  build="$2"
else
  build="$root/build/fuzz"
  (cd "$root" && cmake --preset fuzz && cmake --build --preset fuzz)
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp -R "$root/tests/fuzz/corpus/." "$scratch/"
findings="$build/findings"
rm -rf "$findings"  # what is there belongs to an earlier run
mkdir -p "$findings"

# Inputs up to 16 KiB: several 4096-byte blocks, so that every kind of block edge is reached.
status=0
"$build/tests/fuzz/config_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" || status=$?

if [ "$status" -ne 0 ]; then
  echo "config_fuzz: finding (status $status); input kept in $findings" >&2
  exit 1
fi
echo "config_fuzz: no finding in ${seconds} s"
