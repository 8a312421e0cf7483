#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the same 1920 x 1080 BMP pictures (ffmpeg's testsrc2) to an AVI with Motion JPEG and
# with uncompressed frames, once through cAVICreator (avi_bench) and once with the ffmpeg
# command line at the same settings, and prints each one's wall time and peak memory and the
# ratio of the wall times (reelkin / ffmpeg: 1.0 or less is no slower than ffmpeg).
#
#   bash bench/avi/run.sh               200 pictures, each tool run 3 times, best time kept
#   COUNT=50 RUNS=1 bash bench/avi/run.sh
#
# Environment: COUNT (pictures, 200), RUNS (3), BUILD_DIR (Release build, build/bench-avi),
# WORK_DIR (pictures and outputs, build/bench-avi-run).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
count=${COUNT:-200}
runs=${RUNS:-3}
build=${BUILD_DIR:-$root/build/bench-avi}
work=${WORK_DIR:-$root/build/bench-avi-run}
pictures=$work/testsrc-$count

if [[ ! -x $build/bench/avi/avi_bench ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_BENCH=ON \
        -DREELKIN_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 avi_bench >/dev/null || { echo "avi_bench does not build" >&2; exit 1; }

if [[ ! -f $pictures/frame$(printf %03d "$count").bmp ]]; then
  rm -rf "$pictures" && mkdir -p "$pictures"
  ffmpeg -v error -f lavfi -i testsrc2=s=1920x1080:r=20 -frames:v "$count" -pix_fmt bgr24 \
         -start_number 1 "$pictures/frame%03d.bmp"
fi

# Runs a command once; prints its wall time and peak memory (KiB). Both tools write a new file:
# the outputs of earlier runs are removed first.
measure_once() {
  rm -f "$work/reelkin.avi" "$work/ffmpeg.avi"
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null
  tail -1 "$work/time.txt"
}

# The two commands take turns `runs` times, so that a machine that slows down or speeds up
# meanwhile weighs on both alike; prints the best wall time and its peak memory of each:
# "ours_s ours_kb theirs_s theirs_kb".
measure_pair() {  # our command..., "--", their command...
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local best_ours="" best_ours_kb="" best_theirs="" best_theirs_kb="" wall rss
  for ((r = 0; r < runs; r++)); do
    read -r wall rss < <(measure_once "${ours[@]}")
    if [[ -z $best_ours ]] || awk -v a="$wall" -v b="$best_ours" 'BEGIN { exit !(a < b) }'; then
      best_ours=$wall best_ours_kb=$rss
    fi
    read -r wall rss < <(measure_once "${theirs[@]}")
    if [[ -z $best_theirs ]] || awk -v a="$wall" -v b="$best_theirs" 'BEGIN { exit !(a < b) }'; then
      best_theirs=$wall best_theirs_kb=$rss
    fi
  done
  echo "$best_ours $best_ours_kb $best_theirs $best_theirs_kb"
}

printf '%-14s %10s %10s %12s %12s %8s\n' compressor reelkin_s ffmpeg_s reelkin_MiB ffmpeg_MiB ratio
for handler in MJPG "DIB "; do
  if [[ $handler == MJPG ]]; then
    codec=(-c:v mjpeg -q:v 2 -pix_fmt yuvj422p -threads 0)
  else
    codec=(-c:v rawvideo -pix_fmt bgr24)
  fi
  read -r our_s our_kb their_s their_kb < <(measure_pair \
    "$build/bench/avi/avi_bench" "$pictures" "$work/reelkin.avi" "$handler" -- \
    ffmpeg -v error -y -framerate 20 -start_number 1 -i "$pictures/frame%03d.bmp" \
           "${codec[@]}" "$work/ffmpeg.avi")
  awk -v h="$handler" -v a="$our_s" -v b="$their_s" -v c="$our_kb" -v d="$their_kb" 'BEGIN {
    printf "%-14s %10.2f %10.2f %12.1f %12.1f %8.2f\n", h, a, b, c / 1024, d / 1024, a / b }'
done
