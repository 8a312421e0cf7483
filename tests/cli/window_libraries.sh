#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# reelkin-cli has no window: neither Qt Widgets nor Qt Print Support is among the libraries it
# loads (ldd), nor on the line that links it, where a library it does not use yet would show.
#
# usage: window_libraries.sh PROGRAM BUILD_DIR
set -euo pipefail
program="$1" build="$2"
window='libQt6(Widgets|PrintSupport)'

status=0
if loaded=$(ldd "$program" | grep -E "$window"); then
  echo "FAIL: $program loads $loaded"
  status=1
fi

# The link line: Ninja keeps it in build.ninja, the Makefile generators in link.txt.
name=$(basename "$program")
if [ -f "$build/build.ninja" ]; then
  line=$(awk -v target="$name" '
    $1 == "build" && $2 ~ ("(^|/)" target ":$") { inside = 1; next }
    inside && /^build / { exit }
    inside && /LINK_LIBRARIES/ { print; exit }' "$build/build.ninja")
else
  line=$(cat "$build"/cli/CMakeFiles/"$name".dir/link.txt)
fi
if [ -z "$line" ]; then
  echo "FAIL: no link line for $name under $build"
  status=1
elif linked=$(tr ' ' '\n' <<<"$line" | grep -E "$window"); then
  echo "FAIL: $name is linked with $linked"
  status=1
fi
exit $status
