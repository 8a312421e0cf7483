#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package on a fresh Debian 12 root, as a new user's machine would get it:
# builds the package (Release, in a build folder of its own, build/check-deb, so that the README's
# build/package stays as its steps made it), installs it with apt-get into a copy of a clean
# debootstrap root, and there runs reelkin-cli --version, makes an AVI from the sample pictures
# (in a read-only folder) as root and as an ordinary user, starts the wizard headless as that
# user, and removes the package again. Prints what it does and ends with "PASSED" or "FAILED".
#
# Not part of the tests: it needs root, a few minutes and Debian's package archive.
#
# usage: bash scripts/check-deb-install.sh [ROOTS_FOLDER]
#   ROOTS_FOLDER (default build/fresh-roots) keeps the clean root made by debootstrap in base/,
#   so that later runs only copy it; each run works in a fresh copy, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "run this as root (it uses debootstrap and chroot)"; exit 2; }

roots="$(realpath -m "${1:-build/fresh-roots}")"
base="$roots/base"
root="$roots/run"

step() { echo; echo "== $*"; }
failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports and counts its outcome
  local description="$1"; shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

step "Building the package"
bash scripts/install-deps.sh
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build=build/check-deb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF "${launcher[@]}" \
  >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/reelkin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/reelkin_*.deb)"
echo "$deb: $(du -h "$deb" | cut -f1)"
dpkg-deb --field "$deb" Package Version Architecture Depends

step "Making a fresh Debian 12 root"
if [[ ! -x "$base/usr/bin/apt-get" ]]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base"
fi
unmount_all() {
  for mount in "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mount" && umount "$mount"
  done
  return 0
}
trap 'unmount_all; rm -rf "$root"' EXIT
unmount_all
rm -rf "$root"
cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The same archive sections as this machine (a fresh install has the updates and security ones).
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  : >"$root/etc/apt/sources.list"
fi
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
as_user() { in_root setpriv --reuid=alice --regid=alice --init-groups env HOME=/home/alice "$@"; }
echo "packages before: $(in_root dpkg-query -W | wc -l)"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./tmp/$(basename "$deb")" \
  >"$roots/apt-install.log" 2>&1 || { tail -20 "$roots/apt-install.log"; exit 1; }
grep -E "^(Need to get|After this operation)" "$roots/apt-install.log" || true
echo "packages after: $(in_root dpkg-query -W | wc -l)"
echo "installed files:"
in_root dpkg -L reelkin | grep -E '/(bin|applications|metainfo|man1)/|scalable' | sed 's/^/  /'

step "Running the installed programs"
in_root useradd --create-home alice
mkdir -p "$root/srv/pictures"
cp samples/*.bmp samples/*.jpg "$root/srv/pictures/"
chmod -R a+rX,a-w "$root/srv/pictures"
pictures="$(ls "$root/srv/pictures" | wc -l)"

in_root reelkin-cli --version
check "reelkin-cli --version prints the version" \
  in_root sh -c 'reelkin-cli --version | grep -q "^reelkin-cli [0-9]"'
check "root makes an AVI" in_root reelkin-cli -o /tmp/by-root.avi /srv/pictures
check "root makes an AVI of a bare name" in_root reelkin-cli -o holiday /srv/pictures
check "alice makes an AVI of a bare name" as_user reelkin-cli -o holiday /srv/pictures
check "the wizard starts and draws its window for alice" \
  as_user env QT_QPA_PLATFORM=offscreen REELKIN_SCREENSHOT=/tmp/wizard.png timeout 120 reelkin /srv/pictures

frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1" 2>/dev/null
}
alice_avi="$root/home/alice/Videos/VaneAvi/holiday.avi"
check "root's AVI holds a frame for each of the $pictures pictures" \
  test "$(frames "$root/tmp/by-root.avi")" == "$pictures"
check "root's bare name went into root's video folder" \
  test "$(frames "$root/root/Videos/VaneAvi/holiday.avi")" == "$pictures"
check "alice's AVI is in her video folder and holds $pictures frames" \
  test "$(frames "$alice_avi")" == "$pictures"
check "the wizard's screenshot was saved (kept as $roots/wizard.png)" test -s "$root/tmp/wizard.png"
cp "$root/tmp/wizard.png" "$roots/wizard.png" 2>/dev/null || true
check "nothing was written into /usr/bin" test ! -e "$root/usr/bin/VaneAvi"
in_root ls -l /tmp/by-root.avi /root/Videos/VaneAvi/holiday.avi /home/alice/Videos/VaneAvi/holiday.avi |
  sed 's/^/  /'

step "apt-get remove reelkin"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q reelkin >/dev/null
check "the programs are gone" test ! -e "$root/usr/bin/reelkin" -a ! -e "$root/usr/bin/reelkin-cli"
check "no file of the package is left" \
  bash -c "! find '$root/usr' -name '*reelkin*' -o -name 'org.mirrowen.Reelkin*' | grep -q ."
check "alice's video stays" test -s "$alice_avi"

echo
if [[ $failures -eq 0 ]]; then echo "PASSED"; else echo "FAILED: $failures checks"; exit 1; fi
