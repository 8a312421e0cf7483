#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the palette benchmark, prepares 1920x1080 photographs (Debian's mate-backgrounds, scaled
# by ffmpeg) as JPEG and 24-bit BMP files, and runs it.
# Usage: [BUILD_DIR=folder] bench/palette/run.sh [frames]
set -euo pipefail
cd "$(dirname "$0")/../.."
frames=${1:-12}

if ! dpkg-query -W -f='${Status}' mate-backgrounds 2>/dev/null | grep -q "install ok installed"; then
  sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mate-backgrounds
fi

build=${BUILD_DIR:-build/bench-palette}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_BENCH=ON -DREELKIN_TESTS=OFF >/dev/null
cmake --build "$build" --target palette_bench -j 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Distinct photographs: the package also ships some at several sizes ("name_3840x2160.jpg").
mapfile -t photos < <(find /usr/share/backgrounds/mate -iname '*.jpg' ! -name '*_[0-9]*x[0-9]*.*' | sort | head -n "$frames")
i=0
for photo in "${photos[@]}"; do
  name=$(printf 'frame%03d' "$i")
  ffmpeg -v error -y -i "$photo" -vf scale=1920:1080 -q:v 2 "$work/$name.jpg"
  ffmpeg -v error -y -i "$work/$name.jpg" -pix_fmt bgr24 "$work/$name.bmp"
  i=$((i + 1))
done
QT_QPA_PLATFORM=offscreen "$build/bench/palette/palette_bench" "$work"
