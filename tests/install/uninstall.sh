#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix that already holds some of the folders (one with a
# file of its own), then uninstalls it with scripts/uninstall.sh: the prefix must be as it was,
# folder for folder and file for file. A second installation over the first is removed as
# wholly, and a folder the installation made that another program has since put a file into
# stays, with that file. A manifest that cpack has since rewritten removes nothing, and neither
# does cpack's manifest when nothing was installed.
#
# usage: uninstall.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/uninstall-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
status=0
fail() { echo "FAIL: $*"; status=1; }

# What a prefix such as /usr/local holds before: some shared folders, one with a file in it.
mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/icons/hicolor"
echo "another program's page" >"$prefix/share/man/other.1"
snapshot() { (cd "$prefix" && find . | sort); }
before="$(snapshot)"

install_and_uninstall() {  # DESCRIPTION [BETWEEN-COMMAND...]
  local description="$1"; shift
  cmake --install "$build" --strip --prefix "$prefix" >/dev/null
  cmake --install "$build" --strip --prefix "$prefix" >/dev/null  # again, over the first
  [[ -x "$prefix/bin/reelkin-cli" ]] || fail "$description: nothing was installed"
  if [[ $# -gt 0 ]]; then "$@"; fi
  bash "$source/scripts/uninstall.sh" "$build" >"$work/log" || fail "$description: $(cat "$work/log")"
}

install_and_uninstall "plain"
[[ "$(snapshot)" == "$before" ]] ||
  fail "the prefix differs after uninstalling: $(diff <(echo "$before") <(snapshot))"

foreign() { echo "a note" >"$prefix/share/doc/reelkin/notes.txt"; }
install_and_uninstall "a foreign file" foreign
[[ -f "$prefix/share/doc/reelkin/notes.txt" ]] || fail "another program's file was removed"
grep -q "kept $prefix/share/doc/reelkin" "$work/log" || fail "the kept folder is not reported"
rm -r "$prefix/share/doc"
[[ "$(snapshot)" == "$before" ]] ||
  fail "more than the foreign file is left: $(diff <(echo "$before") <(snapshot))"

# cpack after the installation rewrites the manifest with the files of its staging folder:
# uninstalling then removes nothing and says why; installing again puts it right.
cmake --install "$build" --strip --prefix "$prefix" >/dev/null
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
if bash "$source/scripts/uninstall.sh" "$build" >"$work/log" 2>&1; then
  fail "uninstalling after cpack went ahead with cpack's manifest"
fi
grep -q "Nothing was removed" "$work/log" || fail "no reason given: $(cat "$work/log")"
find "$work/package" -name reelkin-cli -path '*/usr/bin/*' | grep -q . ||
  fail "the staging folder's files were removed"
[[ -x "$prefix/bin/reelkin-cli" ]] || fail "the installation was removed after cpack"
install_and_uninstall "again after cpack"
[[ "$(snapshot)" == "$before" ]] ||
  fail "the prefix differs after installing again and uninstalling: $(diff <(echo "$before") <(snapshot))"

# cpack's manifest with no installation recorded names the paths of its package (/usr/bin/...):
# never followed.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
if bash "$source/scripts/uninstall.sh" "$build" >"$work/log" 2>&1; then
  fail "uninstalling followed cpack's manifest with no installation recorded: $(cat "$work/log")"
fi

exit $status
