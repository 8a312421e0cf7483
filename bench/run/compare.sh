#!/usr/bin/env bash
# Turns a folder of JPEG photographs of 1920 x 1080 into a Motion JPEG AVI twice, with
# reelkin-cli and with the ffmpeg command line reading the same JPEGs at the same quality
# (qscale 2, 4:2:2, full range: the settings of the MJPG entry of the compressor catalogue), and
# prints each one's wall time and peak memory and the ratio of the wall times.
#
#   bash bench/run/compare.sh            200 photographs, each tool run 3 times, best time kept
#   COUNT=50 RUNS=1 bash bench/run/compare.sh
#
# Environment: COUNT (pictures, 200), RUNS (runs of each tool, 3), BUILD_DIR (the Release build
# of reelkin-cli, build/bench), WORK_DIR (photographs and outputs, build/bench-run).
# The photographs come from Debian's mate-backgrounds package, installed here when missing,
# scaled and cropped to 1920 x 1080 and varied (crop, mirror, hue) so that no two are alike.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
count=${COUNT:-200}
runs=${RUNS:-3}
build=${BUILD_DIR:-$root/build/bench}
work=${WORK_DIR:-$root/build/bench-run}
photos=$work/photos-$count
fps=20  # 50 ms frames, the wizard's default

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$1"
}

need_package mate-backgrounds
need_package time
need_package ffmpeg

echo "== building reelkin-cli (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF >/dev/null
ninja -C "$build" -j "$(nproc)" reelkin-cli >/dev/null
cli=$build/cli/reelkin-cli

if [[ $(find "$photos" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l) -ne $count ]]; then
  echo "== making $count photographs of 1920x1080 in $photos"
  rm -rf "$photos" && mkdir -p "$photos"
  mapfile -t sources < <(find /usr/share/backgrounds -iname '*.jpg' -size +200k | sort)
  [[ ${#sources[@]} -gt 0 ]] || { echo "no photographs found under /usr/share/backgrounds"; exit 1; }
  for ((i = 0; i < count; i++)); do
    source=${sources[i % ${#sources[@]}]}
    round=$((i / ${#sources[@]}))
    # Each round takes another crop of the scaled photograph, mirrors every other one and turns
    # its hue a little.
    filters="scale=2304:1296:force_original_aspect_ratio=increase,crop=1920:1080:$(((round * 97) % 384)):$(((round * 61) % 216))"
    ((round % 2 == 1)) && filters+=",hflip"
    filters+=",hue=h=$(((round * 23) % 360))"
    ffmpeg -loglevel error -y -i "$source" -vf "$filters" -q:v 3 "$(printf '%s/photo%03d.jpg' "$photos" "$((i + 1))")"
  done
fi
echo "   $(du -sh "$photos" | cut -f1) in $count files"

# Runs a command, prints "<wall seconds> <peak KiB>".
measure() {
  local log; log=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1 || { cat "$log"; rm -f "$log"; return 1; }
  tail -n 1 "$log"; rm -f "$log"
}

need_package bc

reelkin_avi=$work/reelkin.avi
ffmpeg_avi=$work/ffmpeg.avi
# The two tools take turns, so that a machine that slows down or speeds up meanwhile weighs on
# both alike; the best run of each is kept.
reelkin_time="" ffmpeg_time=""
keep_best() {  # name, seconds, KiB
  local name=$1 seconds=$2 kib=$3
  echo "   $name: ${seconds} s, $((kib / 1024)) MiB"
  local time_var=${name}_time memory_var=${name}_memory
  if [[ -z ${!time_var} ]] || (($(echo "$seconds < ${!time_var}" | bc -l))); then
    printf -v "$time_var" %s "$seconds"
    printf -v "$memory_var" %s "$kib"
  fi
}
for ((r = 1; r <= runs; r++)); do
  echo "== run $r"
  # Each tool writes a new file: the output of its last run is removed first.
  rm -f "$reelkin_avi"
  read -r seconds kib < <(measure "$cli" --codec MJPG --frame-duration 50 --overwrite \
    --output "$reelkin_avi" "$photos")
  keep_best reelkin "$seconds" "$kib"
  rm -f "$ffmpeg_avi"
  read -r seconds kib < <(measure ffmpeg -y -loglevel error -framerate "$fps" \
    -i "$photos/photo%03d.jpg" -c:v mjpeg -q:v 2 -pix_fmt yuvj422p "$ffmpeg_avi")
  keep_best ffmpeg "$seconds" "$kib"
done

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries \
  stream=nb_read_frames -of csv=p=0 "$1"; }
echo
echo "pictures: $count JPEG photographs of 1920x1080, Motion JPEG at qscale 2, best of $runs runs"
printf "%-12s %8s s  %6d MiB peak  %s frames\n" reelkin-cli "$reelkin_time" \
  "$((reelkin_memory / 1024))" "$(frames "$reelkin_avi")"
printf "%-12s %8s s  %6d MiB peak  %s frames\n" ffmpeg "$ffmpeg_time" \
  "$((ffmpeg_memory / 1024))" "$(frames "$ffmpeg_avi")"
echo "time ratio ffmpeg / reelkin-cli: $(echo "scale=2; $ffmpeg_time / $reelkin_time" | bc -l)" \
  "(1.0 or more: reelkin-cli is as fast or faster)"
