#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what `cmake --install` put under its prefix from a build folder: every file that the
# installation's manifest names, then the folders that this installation made, where they are
# empty now. Folders that were there before, and files that are not the installation's, stay.
#
# usage: bash scripts/uninstall.sh [BUILD_FOLDER]   (default: build/package; run it as the user
#        who installed, root for a prefix such as /usr/local)
set -euo pipefail
build="${1:-build/package}"
manifest="$build/install_manifest.txt"
record="$build/install_folders.txt"
[[ -f "$manifest" ]] || { echo "$manifest: not found (nothing was installed from $build)" >&2; exit 1; }

removed=0
while IFS= read -r file || [[ -n "$file" ]]; do  # the last line has no line end
  [[ -n "$file" ]] || continue
  if [[ -f "$file" || -L "$file" ]]; then
    rm -f -- "$file" && removed=$((removed + 1))
  fi
done <"$manifest"
echo "removed $removed files"

if [[ -f "$record" ]]; then
  prefix=""
  kept=()
  while IFS= read -r folder; do
    if [[ -z "$prefix" ]]; then prefix="$folder"; continue; fi  # the first line names the prefix
    [[ -d "$folder" ]] || continue
    rmdir -- "$folder" 2>/dev/null || kept+=("$folder")
  done <"$record"
  for folder in "${kept[@]}"; do echo "kept $folder: it holds files that are not Reelkin's"; done
  rm -f -- "$record"
fi
rm -f -- "$manifest"
