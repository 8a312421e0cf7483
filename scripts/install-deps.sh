#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and testing Reelkin need, when any is missing.
# Non-interactive; runs apt-get as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev libfontconfig-dev
  libgtest-dev libbenchmark-dev
  ffmpeg mediainfo
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-base-apps
  clang libclang-rt-14-dev libjpeg-turbo-progs python3
  fonts-dejavu-core
  python3-pil imagemagick
)
if [[ "${1:-}" == "--gui" ]]; then packages+=(xvfb); fi
# Independent readers of Motion JPEG files: GStreamer's AVI demuxer and JPEG decoder, and mplayer.
packages+=(gstreamer1.0-tools gstreamer1.0-plugins-good mplayer)
# pdftoppm renders the PDF files that the printer tests print.
packages+=(poppler-utils)
# The validators of the installed files: desktop entry, AppStream record, manual pages; gio
# launches the desktop entry as a desktop does; lintian checks the Debian package.
packages+=(desktop-file-utils appstream man-db libglib2.0-bin lintian)
# A compiler cache: the builds of the test script reuse what an earlier build compiled.
packages+=(ccache)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
