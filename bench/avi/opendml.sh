#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes uncompressed 1920 x 1080 AVI files past 1 GiB and past 4 GiB through cAVICreator and
# checks them with ffprobe (every frame indexed and readable, the last one decodable) and
# mediainfo (frame count), that the file carries its OpenDML extensions (RIFF AVIX), and that
# the header fields readers size buffers and rates by agree with a walk through the file's
# chunks (avi_header_check: the most bytes in a second, the largest chunk, the frame's size,
# the first RIFF's frame count in the main header).
# Too big and slow for the test suite; run by hand:
#
#   bash bench/avi/opendml.sh               past 1 GiB and past 4 GiB
#   GIBS=1 bash bench/avi/opendml.sh        past 1 GiB only
#
# Uses the pictures and the build of run.sh (run it first, or set BUILD_DIR and WORK_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/bench-avi}
work=${WORK_DIR:-$root/build/bench-avi-run}
pictures=$(ls -d "$work"/testsrc-* | head -1)
count=$(ls "$pictures"/*.bmp | wc -l)
frame_bytes=$((1920 * 3 * 1080))
ninja -C "$build" -j2 avi_header_check >/dev/null || { echo "avi_header_check does not build" >&2; exit 1; }

for gib in ${GIBS:-1 4}; do
  passes=$(( (gib * 1024 * 1024 * 1024 / frame_bytes) / count + 1 ))
  frames=$((passes * count))
  file=$work/opendml-$gib.avi
  "$build/bench/avi/avi_bench" "$pictures" "$file" "DIB " "$passes"
  size=$(stat -c %s "$file")
  packets=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
            -of csv=p=0 "$file")
  info=$(mediainfo --Inform='Video;%FrameCount%' "$file")
  avix=$(grep -c -a -o 'AVIX' "$file" || true)
  last=$(ffmpeg -v error -sseof -0.2 -i "$file" -frames:v 1 -f rawvideo -pix_fmt bgr24 - | wc -c)
  echo "past $gib GiB: $size bytes, $frames frames written, ffprobe $packets, mediainfo $info," \
       "AVIX extensions $avix, last frame $last bytes"
  [[ $packets == "$frames" && $info == "$frames" && $avix -ge 1 && $last == "$frame_bytes" ]] \
    || { echo "FAILED"; exit 1; }
  "$build/bench/avi/avi_header_check" "$file" || { echo "FAILED: header fields"; exit 1; }
  rm -f "$file"
done
echo "OK"
