#!/usr/bin/env bash
# The manual pages in doc/: groff's man macros with every warning on, and mandoc's lint down
# to its style messages, each where it is installed (Debian: groff-base, mandoc); at least one
# must be. Exits non-zero on any message.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
pages=("$root"/doc/*.1)
if [ "${#pages[@]}" -eq 0 ]; then
  echo "check-man: no manual page in doc/" >&2
  exit 1
fi

status=0
checkers=0
if command -v groff > /dev/null; then
  checkers=$((checkers + 1))
  for page in "${pages[@]}"; do
    # groff exits 0 after a warning: any output is the finding.
    messages="$(groff -man -ww -z "$page" 2>&1)"
    if [ -n "$messages" ]; then
      printf '%s\n' "$messages" >&2
      status=1
    fi
  done
fi
if command -v mandoc > /dev/null; then
  checkers=$((checkers + 1))
  if ! mandoc -Tlint -W style "${pages[@]}" >&2; then
    status=1
  fi
fi
if [ "$checkers" -eq 0 ]; then
  echo "check-man: neither groff nor mandoc is installed" >&2
  exit 1
fi

if [ "$status" -ne 0 ]; then
  echo "check-man: findings above" >&2
else
  echo "check-man: ${#pages[@]} manual pages clean"
fi
exit "$status"
