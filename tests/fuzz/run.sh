#!/usr/bin/env bash
# Fuzzes the configuration reader and parser for SECONDS seconds (default 60): builds the
# libFuzzer target with clang in build/fuzz and runs it on a scratch copy of the seed corpus,
# so that a run never grows the committed one. Exits non-zero on any finding; the input that
# found it is kept under build/fuzz/findings/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVASTEL_FUZZ=ON -DMORVASTEL_TESTS=OFF -DMORVASTEL_BENCH=OFF -DMORVASTEL_WERROR=ON
cmake --build "$build" --target config_fuzz -j "$(nproc)"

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
