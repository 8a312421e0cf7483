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

# The record's first line names the prefix of the installation it belongs to. cpack writes the
# manifest too, with the paths its package installs (/usr/bin/reelkin, ...), but no record: a
# manifest without one is never followed.
[[ -f "$record" ]] ||
  { echo "$record: not found; install with cmake --install first, then uninstall" >&2; exit 1; }
prefix=""
IFS= read -r prefix <"$record" || true
files=()
while IFS= read -r file || [[ -n "$file" ]]; do  # the last line has no line end
  [[ -n "$file" ]] && files+=("$file")
done <"$manifest"
# A manifest that cpack, or an installation into a staging folder (DESTDIR), has written since
# names files outside the prefix: they are not this installation's, and none is removed.
for file in "${files[@]}"; do
  if [[ "$file" != "${prefix%/}"/* ]]; then
    echo "$manifest names $file, outside $prefix: it was written by cpack or an installation" \
         "elsewhere since. Nothing was removed; install again with cmake --install, then" \
         "uninstall." >&2
    exit 1
  fi
done

removed=0
for file in "${files[@]}"; do
  if [[ -f "$file" || -L "$file" ]]; then
    rm -f -- "$file" && removed=$((removed + 1))
  fi
done
echo "removed $removed files"

kept=()
{ read -r _  # the prefix
  while IFS= read -r folder; do
    [[ -d "$folder" ]] || continue
    rmdir -- "$folder" 2>/dev/null || kept+=("$folder")
  done; } <"$record"
for folder in "${kept[@]}"; do echo "kept $folder: it holds files that are not Reelkin's"; done
rm -f -- "$record" "$manifest"
