#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds reelkin-cli (Release, in build/bench-fit) and runs memory.py on it: the peak memory of
# fitting strips of 8192 x 8 and 1 x 8192 pixels into 1920 x 1080 frames.
# Usage: [BUILD_DIR=folder] bench/fit/memory.sh [--before OLD_CLI] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build/bench-fit}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_BENCH=ON -DREELKIN_TESTS=OFF >/dev/null
cmake --build "$build" --target reelkin-cli -j 2 >/dev/null
python3 bench/fit/memory.py "$build/cli/reelkin-cli" "$@"
