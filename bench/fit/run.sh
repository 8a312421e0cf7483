#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the frame-fitting benchmark (Release, in build/bench-fit) and prints its table.
# Usage: [BUILD_DIR=folder] bench/fit/run.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build/bench-fit}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_BENCH=ON -DREELKIN_TESTS=OFF >/dev/null
cmake --build "$build" --target fit_bench -j 2 >/dev/null
"$build/bench/fit/fit_bench" "${1:-15}"
