#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole runs of reelkin-cli against the ffmpeg command line, side by side: 200 JPEG photographs
# and the same as BMP, PNG and TIFF files, 1920 x 1080, to Motion JPEG at the MJPG entry's settings (qscale 2,
# 4:2:2, full range); time and peak memory of both (medians of alternating pairs, with their
# spread), the same with 50 pictures for memory, and the size and PSNR of both files against the
# source pictures. One command prints the table:
#
#   bash bench/run/compare.sh
#   COUNT=50 SMALL=10 PAIRS=1 bash bench/run/compare.sh      a quick look
#
# Environment: COUNT (200), SMALL (50), PAIRS (5), KINDS ("JPEG BMP PNG TIFF"), BUILD_DIR (the Release build of reelkin-cli,
# build/bench), WORK (photographs and outputs, build/bench-run), PROCESSORS (the processor
# counts of the memory table, "2 16 64"). bench/run/compare.py does the
# runs; its head says more.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/bench}

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$1"
}
for package in mate-backgrounds time ffmpeg mediainfo python3; do need_package "$package"; done

echo "== building reelkin-cli (Release) in $build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                          -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF \
      "${launcher[@]}" >/dev/null
ninja -C "$build" -j "$(nproc)" reelkin-cli >/dev/null
cc -shared -fPIC -O2 -o "$build/processors.so" "$root/bench/run/Processors.c" -ldl
PRELOAD=$build/processors.so exec python3 "$root/bench/run/compare.py" "$build/cli/reelkin-cli"
