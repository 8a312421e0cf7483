#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Reelkin (Release, in build/release) and turns a picture folder (default: samples/) into
# an AVI: on a desktop it starts the wizard on that folder; with no display (neither DISPLAY nor
# WAYLAND_DISPLAY set) it runs reelkin-cli on it and tells where the AVI went.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="${1:-samples}"
folder="$(cd "$folder" && pwd)"
# A run writes temporary .bmp copies of the .jpg pictures beside them; the samples are used from
# a copy so that the repository is never written to.
if [[ "$folder" == "$(pwd)/samples" ]]; then
  rm -rf build/samples && mkdir -p build && cp -r samples build/samples
  folder="$(pwd)/build/samples"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  bash scripts/install-deps.sh --gui
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF >/dev/null
  cmake --build build/release -j "$(nproc)" --target reelkin
  exec build/release/app/reelkin "$folder"
fi

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target reelkin-cli
output="$(pwd)/build/$(basename "$folder").avi"
echo "No display: turning $folder into an AVI with reelkin-cli"
build/release/cli/reelkin-cli --overwrite --output "$output" "$folder"
echo "The AVI is $output"
