#!/usr/bin/env bash
# Renders the maker's word mark into resources/tessvale-logo.png (242 x 63, transparent),
# in the display typeface and the gold accent, with a small diamond mark in front of it.
set -euo pipefail
cd "$(dirname "$0")/.."

font=resources/Michroma-Regular.ttf
out=resources/tessvale-logo.png

convert -size 242x63 xc:none \
    -fill '#e1b062' -draw "polygon 14,31 26,19 38,31 26,43" \
    -fill '#0a0d12' -draw "polygon 21,31 26,26 31,31 26,36" \
    -font "$font" -pointsize 38 -fill "#eee6d3" -kerning 1.5 \
    -gravity West -annotate +48+1 'TESSVALE' \
    -strip "PNG32:$out"

identify "$out"
