#!/bin/sh
# Makes the demo show's two music tracks with sox and lame: plucked chords over a soft pad, our own.
#   sh make_music.sh <out-dir> <sox> <lame>
set -eu
out=$1
sox=${2:-sox}
lame=${3:-lame}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One bar: the chord's notes plucked one after the other (a quarter second apart) over the chord held softly.
bar() {
    file=$1; shift
    "$sox" -n -r 44100 -b 16 "$work/pluck.wav" synth 3 pluck "$1" pluck "$2" pluck "$3" pluck "$4" \
        delay 0 0.25 0.5 0.75 remix - gain -6
    "$sox" -n -r 44100 -b 16 "$work/pad.wav" synth 3 sine "$1" sine "$2" sine "$3" remix - \
        fade h 0.8 3 0.8 gain -22
    "$sox" -m "$work/pluck.wav" "$work/pad.wav" "$file"
}

# A track from its bars, with room, in stereo, faded in and out.
track() {
    name=$1; shift
    list=""
    i=0
    while [ $# -ge 4 ]; do
        i=$((i + 1))
        bar "$work/$name-$i.wav" "$1" "$2" "$3" "$4"
        list="$list $work/$name-$i.wav"
        shift 4
    done
    # shellcheck disable=SC2086
    "$sox" $list "$work/$name.wav" channels 2 reverb 40 50 80 gain -n -3 fade q 0.3 -0 1.5
    "$lame" --quiet -b 96 --resample 44.1 "$work/$name.wav" "$out/$name.mp3"
}

track evening A2 C3 E3 A3  F2 A2 C3 F3  C3 E3 G3 C4  G2 B2 D3 G3
track morning D3 F#3 A3 D4  B2 D3 F#3 B3  G2 B2 D3 G3  A2 C#3 E3 A3
