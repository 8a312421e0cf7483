#!/usr/bin/env bash
# Builds Reelkin (Release, in build/release) and starts the wizard on a picture folder
# (default: samples/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --gui

folder="${1:-samples}"
folder="$(cd "$folder" && pwd)"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target reelkin

exec build/release/app/reelkin "$folder"
