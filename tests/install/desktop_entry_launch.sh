#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Launches the desktop entry as a desktop does (gio launch) on folders with awkward names: the
# program gets the folder as its one argument, byte for byte, with nothing in the name taken as
# a field code or by a shell. And a folder opened through the desktop never goes to Reelkin: the
# entry claims no folders, so that "Explore" (which opens a folder through the desktop) opens a
# file manager rather than another wizard.
#
# usage: desktop_entry_launch.sh DESKTOP_ENTRY
set -euo pipefail
entry="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/desktop-entry-XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# A stand-in for the program on PATH: it writes one line into a pipe, how many arguments it got
# and each one, tab-separated. The test holds the pipe open both ways, so that reading it waits
# for the launched programs and no longer, however many there are.
mkdir -p "$work/bin" "$work/data/applications"
cat >"$work/bin/reelkin" <<'STUB'
#!/bin/sh
{ printf '%s' "$#"; printf '\t%s' "$@"; printf '\n'; } >"$REELKIN_ARGUMENTS"
STUB
chmod +x "$work/bin/reelkin"
mkfifo "$work/arguments"
exec 3<>"$work/arguments"
cp "$entry" "$work/data/applications/"
update-desktop-database "$work/data/applications"
desktop=(env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" XDG_DATA_HOME="$work/data"
         XDG_DATA_DIRS="$work/none" XDG_CONFIG_HOME="$work/config"
         REELKIN_ARGUMENTS="$work/arguments")
launch() {  # launch FOLDER...: gio launch of the entry; prints the programs' lines, sorted
  "${desktop[@]}" gio launch "$work/data/applications/$(basename "$entry")" "$@" ||
    { echo "gio launch failed for $*" >&2; return 1; }
  # Lines until every folder has reached a program, however the folders were shared out.
  local line folders=0
  while [[ $folders -lt $# ]] && read -r line <&3; do
    printf '%s\n' "$line"
    local count="${line%%$'\t'*}"
    folders=$((folders + (count > 0 ? count : 1)))  # a program that got none took one
  done | sort
}

names=("My Pictures" "a;b \$HOME 'single' \"double\" \`tick\` & |" "%f %u %%" "Ünïcödé 写真")
for name in "${names[@]}"; do
  mkdir -p "$work/$name"
  got="$(launch "$work/$name")"
  [[ "$got" == "$(printf '1\t%s' "$work/$name")" ]] ||
    fail "launched on '$work/$name', the program got: $got"
done
# Two folders at once (two selected in a file manager) start one program for each.
got="$(launch "$work/My Pictures" "$work/%f %u %%")"
expected="$(printf '1\t%s\n' "$work/%f %u %%" "$work/My Pictures" | sort)"
[[ "$got" == "$expected" ]] || fail "two folders launched, the programs got: $got"

handlers="$("${desktop[@]}" gio mime inode/directory 2>&1 || true)"
if grep -q "$(basename "$entry")" <<<"$handlers"; then
  fail "folders opened through the desktop would go to Reelkin: $handlers"
fi
exit $status
