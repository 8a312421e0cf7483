#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the sample pictures of this folder with ffmpeg's test sources: eight 320x240 pictures,
# six JPEG and two BMP (one 24-bit, one 8-bit), each a different moment of a moving test card,
# so that the AVI made from them visibly plays in name order.
# Run again only to remake them; the pictures themselves are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"

make_picture() {  # index, output file, extra output options...
  local index=$1 file=$2; shift 2
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=320x240:rate=1,hue=h=$((index * 45))" \
    -ss "$index" -frames:v 1 "$@" "$file"
}

for i in 1 2 4 5 7 8; do make_picture "$i" "picture$i.jpg" -q:v 4; done
make_picture 3 picture3.bmp -pix_fmt bgr24
make_picture 6 picture6.bmp -pix_fmt pal8
