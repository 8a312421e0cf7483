#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Reelkin (Release, in build/release) and turns a picture folder (default: samples/) into
# an AVI: on a desktop it starts the wizard on that folder; with no display (neither DISPLAY nor
# WAYLAND_DISPLAY set) it runs reelkin-cli on it and tells where the AVI went.
set -euo pipefail
cd "$(dirname "$0")/.."

# The picture folder is only read: the samples are used where they are.
folder="${1:-samples}"
folder="$(cd "$folder" && pwd)"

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
