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
#   GIBS= bash bench/avi/opendml.sh         only the file with a soundtrack (below)
#
# Then reelkin-cli writes 180 frames of 1920 x 1080 (past 1 GiB) over 10 s of stereo FLAC, stored
# as 16-bit PCM, and both streams are checked: the frames as above, the sound's codec, rate,
# channels and decoded length (the 7.2 s of the frames) by ffprobe, ffmpeg and mediainfo.
#
# Uses the pictures and the build of run.sh (run it first, or set BUILD_DIR and WORK_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/bench-avi}
work=${WORK_DIR:-$root/build/bench-avi-run}
frame_bytes=$((1920 * 3 * 1080))
ninja -C "$build" -j2 avi_header_check >/dev/null || { echo "avi_header_check does not build" >&2; exit 1; }

for gib in ${GIBS-1 4}; do
  pictures=$(ls -d "$work"/testsrc-* | head -1)
  count=$(ls "$pictures"/*.bmp | wc -l)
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

ninja -C "$build" -j2 reelkin-cli >/dev/null || { echo "reelkin-cli does not build" >&2; exit 1; }
large=$work/sound-pictures
if [[ ! -d $large ]]; then
  mkdir -p "$large.part"
  ffmpeg -v error -nostdin -f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 180 \
         "$large.part/f%03d.bmp"
  mv "$large.part" "$large"
fi
sound=$work/sound.flac
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
       -ac 2 -c:a flac "$sound"
file=$work/opendml-sound.avi
start=$(date +%s.%N)
"$build/cli/reelkin-cli" --overwrite -c "DIB " -d 40 --audio "$sound" -o "$file" "$large" >/dev/null
seconds=$(echo "$(date +%s.%N) - $start" | bc)
size=$(stat -c %s "$file")
packets=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
          -of csv=p=0 "$file")
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels \
        -of csv=p=0 "$file")
samples=$(( $(ffmpeg -v error -i "$file" -map 0:a -f s16le - | wc -c) / 4 ))
info=$(mediainfo --Inform='Video;%FrameCount%' "$file")
info_audio=$(mediainfo --Inform='Audio;%Format% %SamplingRate% %Channel(s)% %Duration%' "$file")
avix=$(grep -c -a -o 'AVIX' "$file" || true)
echo "with a soundtrack: $size bytes in $seconds s, 180 frames written, ffprobe $packets," \
     "mediainfo $info; sound $audio, $samples samples decoded, mediainfo $info_audio;" \
     "AVIX extensions $avix"
[[ $packets == 180 && $info == 180 && $audio == "pcm_s16le,48000,2" && $samples == 345600 &&
   $avix -ge 1 ]] || { echo "FAILED"; exit 1; }
# (avi_header_check is left out here: its most bytes in a second counts the frame chunks alone,
# while the file's own figure counts the sound's chunks too.)
rm -f "$file"
echo "OK"
