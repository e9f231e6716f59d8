#!/usr/bin/env bash
# Renders the icon's PNG sizes from p_rechner.svg into hicolor/SIZExSIZE/.
# The PNGs are committed, so building needs no renderer; run this again
# (needs rsvg-convert from librsvg2-bin) after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" p_rechner.svg -o "hicolor/${size}x${size}/p_rechner.png"
done
