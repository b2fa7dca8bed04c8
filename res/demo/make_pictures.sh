#!/bin/sh
# Makes the demo project's slide pictures with ImageMagick. The pictures are committed; run this only to change
# them:  sh res/demo/make_pictures.sh res/demo
# They are stored losslessly (8-bit PNG): the smooth skies of a lossy format show its block grid on the screen.
set -eu
out=${1:-.}

# Dusk (16:9): a sky gradient, a sun with its glow and three ridges of mountains.
convert -size 1280x720 gradient:'#0b1440'-'#f08a3c' \
  \( -size 1280x720 xc:none -fill '#ffd98a' -draw 'circle 860,470 860,530' -blur 0x4 \) -composite \
  \( -size 1280x720 xc:none -fill '#ffb060' -draw 'circle 860,470 860,620' \
     -channel A -evaluate multiply 0.35 +channel -blur 0x60 \) -composite \
  -fill '#5a2f4e' -draw 'polygon 0,520 140,430 260,480 420,380 560,470 700,410 860,500 1000,420 1140,470 1280,400 1280,720 0,720' \
  -fill '#3a1f3a' -draw 'polygon 0,600 180,520 320,570 480,500 640,580 800,530 960,600 1120,540 1280,590 1280,720 0,720' \
  -fill '#1c1024' -draw 'polygon 0,670 160,630 340,660 520,610 700,665 900,640 1080,680 1280,630 1280,720 0,720' \
  -depth 8 "$out/dusk.png"

# Nebula (16:9): coloured plasma under a soft vignette, with stars.
convert -size 1280x720 -seed 7 plasma:'#0a0830'-'#7a2a80' -blur 0x10 -modulate 100,115 \
  \( -size 1280x720 radial-gradient:white-'#707070' \) -compose multiply -composite \
  \( -size 1280x720 xc:black -seed 11 +noise Random -channel G -separate +channel -threshold 99.7% -blur 0x0.6 \) \
  -compose screen -composite -depth 8 "$out/nebula.png"

# Lagoon (4:3): a sea-green radial glow with soft rings of light.
convert -size 1024x768 radial-gradient:'#6fe0d0'-'#03243a' \
  \( -size 1024x768 xc:none -fill none -stroke '#bff8ff' -strokewidth 6 \
     -draw 'circle 512,384 512,204' -draw 'circle 512,384 512,104' -draw 'circle 512,384 512,14' \
     -channel A -evaluate multiply 0.4 +channel -blur 0x8 \) -compose screen -composite \
  -depth 8 "$out/lagoon.png"
