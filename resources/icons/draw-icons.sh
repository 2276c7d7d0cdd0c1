#!/bin/sh
# Draws the application icons (a rounded square with a white "T") with ImageMagick. The outputs
# are kept in the repository; run this again only to change the design.
#   32x32.rgba: the default window icon, 32 × 32 straight RGBA rows from the top, the same
#   pixels as 32x32.png and the first image of icon.ico.
set -eu
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert -size 512x512 xc:none \
  \( -size 512x512 gradient:'#1f8a8a-#3b3fb6' \) \
  \( -size 512x512 xc:black -fill white -draw 'roundrectangle 16,16 495,495 104,104' \) \
  -delete 0 -alpha off -compose CopyOpacity -composite \
  -fill white -draw 'roundrectangle 128,120 384,176 20,20' \
  -draw 'roundrectangle 228,120 284,400 20,20' \
  -define png:color-type=6 "$master"
for size in 16 24 32 48 64 128 256; do
  convert "$master" -filter Lanczos -resize ${size}x${size} -define png:color-type=6 -strip \
    "PNG32:icon-$size.tmp.png"
done
cp icon-32.tmp.png 32x32.png
cp icon-128.tmp.png 128x128.png
convert "$master" -filter Lanczos -resize 256x256 -define png:color-type=6 -strip PNG32:128x128@2x.png
convert 32x32.png -depth 8 rgba:32x32.rgba
# The icon group's order: 32, 16, 24, 48, 64, 256.
convert icon-32.tmp.png icon-16.tmp.png icon-24.tmp.png icon-48.tmp.png icon-64.tmp.png \
  icon-256.tmp.png icon.ico
rm -f icon-*.tmp.png
