#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix with `cmake --install` and checks the installed copy:
# every file in its place, and an installed reelkin-cli, run by root and by a user without
# privileges on a read-only picture folder, writes a bare output name into that user's video
# folder, never into the program's own folder.
#
# usage: installed_copy.sh BUILD_DIR SAMPLES_DIR APP_ID
set -euo pipefail
build="$1" samples="$2" app_id="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/install-copy-XXXXXX")"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() { echo "FAIL: $*"; status=1; }

expected=(
  bin/reelkin bin/reelkin-cli
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/reelkin.1.gz share/man/man1/reelkin-cli.1.gz
  share/doc/reelkin/copyright share/doc/reelkin/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  [[ -f "$prefix/$file" ]] || fail "$file is not installed"
done
extra="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort |
         grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)"
[[ -z "$extra" ]] || fail "unexpected files installed: $extra"

# The pictures, in a folder nobody may write.
pictures="$work/pictures"
cp -r "$samples" "$pictures"
chmod -R a+rX,a-w "$pictures"
# Every .bmp becomes a frame, and so does every .jpg when there are three or more.
pictures_count="$(find "$pictures" -name '*.bmp' -o -name '*.jpg' | wc -l)"

# Runs the installed reelkin-cli as USER (root or nobody) with HOME in the work folder, and checks
# that the AVI went into that home's video folder.
run_as() {
  local user="$1" home="$work/home-$1"
  mkdir -p "$home" && chown "$user" "$home"
  # The user's own folders follow from HOME alone (the sanitizers' settings are kept).
  local run=(env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$home"
             "$prefix/bin/reelkin-cli" -o holiday "$pictures")
  if [[ "$user" != root ]]; then
    run=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "${run[@]}")
  fi
  if ! "${run[@]}" >"$work/log-$user" 2>&1; then
    fail "reelkin-cli run by $user failed: $(cat "$work/log-$user")"
    return
  fi
  local avi="$home/Videos/VaneAvi/holiday.avi"
  local frames
  if ! frames="$(ffprobe -v error -count_frames -select_streams v:0 \
                 -show_entries stream=nb_read_frames -of csv=p=0 "$avi" 2>&1)"; then
    fail "no readable AVI at $avi (run by $user): $frames"
    return
  fi
  [[ "$frames" == "$pictures_count" ]] ||
    fail "$avi holds $frames frames instead of $pictures_count"
}

if [[ $(id -u) -eq 0 ]]; then
  run_as root
  run_as nobody
else
  run_as "$(id -un)"
fi
[[ ! -e "$prefix/bin/VaneAvi" ]] || fail "the installed copy wrote VaneAvi into its program folder"

exit $status
