#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of the build with cpack and checks it with lintian at its most
# pedantic: no error and no warning (its notes for information are printed, not counted).
#
# usage: package_lintian.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/*.deb)"
# lintian says so on its error output when it runs as root.
lintian --pedantic --info --tag-display-limit 0 "$deb" 2>/dev/null | tee "$work/tags"
if grep -qE '^[EW]: ' "$work/tags"; then
  echo "FAIL: lintian reports errors or warnings"
  exit 1
fi
