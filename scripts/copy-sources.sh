#!/usr/bin/env bash
# Copies the files git knows in ROOT (committed or not, never ignored ones), as they are in the
# work tree, into DEST: the sources as a fresh clone would have them, with the edits not yet
# committed, and without any build tree.
#
#   bash scripts/copy-sources.sh ROOT DEST
set -euo pipefail

root=$1
dest=$2
mkdir -p "$dest"
(
  cd "$root" &&
    git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [ -e "$f" ]; then
        printf '%s\0' "$f"
      fi
    done |
    tar --null -T - -cf -
) | tar -C "$dest" -xf -
if [ ! -f "$dest/CMakePresets.json" ]; then
  echo "copy-sources: could not copy the source tree of $root" >&2
  exit 1
fi
