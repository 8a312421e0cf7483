#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix that already holds some of the folders (one with a
# file of its own), then uninstalls it with scripts/uninstall.sh: the prefix must be as it was,
# folder for folder and file for file. A second installation over the first is removed as
# wholly, and a folder the installation made that another program has since put a file into
# stays, with that file.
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

exit $status
