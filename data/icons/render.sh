#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the icon's PNG sizes for the hicolor theme from reelkin.svg (needs rsvg-convert, from
# librsvg2-bin). The PNGs are kept in the repository, so building needs no renderer; run this
# again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "reelkin-$size.png" reelkin.svg
done
