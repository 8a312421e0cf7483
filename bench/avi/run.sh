#!/usr/bin/env bash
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

# Runs a command `runs` times; prints the best wall time and the peak memory (KiB) of that run.
measure() {
  local best="" best_rss=""
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null
    local out wall rss
    out=$(tail -1 "$work/time.txt")
    wall=${out% *} rss=${out#* }
    if [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$wall best_rss=$rss
    fi
  done
  echo "$best $best_rss"
}

printf '%-14s %10s %10s %12s %12s %8s\n' compressor reelkin_s ffmpeg_s reelkin_MiB ffmpeg_MiB ratio
for handler in MJPG "DIB "; do
  if [[ $handler == MJPG ]]; then
    codec=(-c:v mjpeg -q:v 2 -pix_fmt yuvj422p -threads 0)
  else
    codec=(-c:v rawvideo -pix_fmt bgr24)
  fi
  ours=$(measure "$build/bench/avi/avi_bench" "$pictures" "$work/reelkin.avi" "$handler")
  theirs=$(measure ffmpeg -v error -y -framerate 20 -start_number 1 -i "$pictures/frame%03d.bmp" \
                   "${codec[@]}" "$work/ffmpeg.avi")
  read -r our_s our_kb <<<"$ours"
  read -r their_s their_kb <<<"$theirs"
  awk -v h="$handler" -v a="$our_s" -v b="$their_s" -v c="$our_kb" -v d="$their_kb" 'BEGIN {
    printf "%-14s %10.2f %10.2f %12.1f %12.1f %8.2f\n", h, a, b, c / 1024, d / 1024, a / b }'
done
