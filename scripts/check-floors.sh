#!/usr/bin/env bash
# The floors of src/: a quoted include runs down a floor or stays on its own, never up. Prints every include that
# runs up (and every folder that has no floor) and fails. Usage: scripts/check-floors.sh [checkout] (this one by
# default); ctest runs it as check_floors, and tests/scripts/check-floors-test.sh shows what it refuses.
set -euo pipefail
ROOT="$(realpath "${1:-$(dirname "${BASH_SOURCE[0]}")/..}")"

# From the ground up. A file's room is archive/links/ or archive/document/ when it lies there, otherwise its first
# folder under src/; rooms on one line share a floor. A lower floor reaches a higher one through a seam: a header
# declared below and defined above (timing/LayerTimingLookup.h, render/DeviceLossRegistry.h,
# archive/links/LinkUse.h).
FLOORS=(
  "archive          | the stream, records, registries, ownership and thread helpers"
  "params           | the parameters"
  "archive/links    | the file links, which are parameters"
  "render           | drawing: device objects, textures, meshes, render targets"
  "archive/document | the document store, its cache and decoders: it makes device objects"
  "geometry timing  | shapes and points; timelines"
  "scene            | layers, slides, the show and the scene renderer"
  "particles        | the particle engines, which the families above stand on"
  "effects objects text sound | the layer families"
  "app              | the saver: start-up, units, settings and modes"
)

# Up-floor includes known and still to cut, "file include" a line. Each must still be there, so the list only
# shrinks: cut one, then take it off.
KNOWN_DEFAULT="
src/params/ColorParams.cpp render/VertexFormats.h
src/params/MediaDirection.cpp render/MathHelpers.h
src/params/MediaRectangle.cpp render/RenderContext.h
src/params/MediaRectangle.cpp render/RenderGlobals.h
src/scene/KR_SlideShow_Light.cpp sound/KR_AudioFile.h
"
KNOWN="${FLOORS_KNOWN-$KNOWN_DEFAULT}"

cd "$ROOT/src"
floors="$(for i in "${!FLOORS[@]}"; do echo "$((i + 1)) ${FLOORS[$i]}"; done)"
files="$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)"
[ -n "$files" ] || { echo "check-floors: no sources under $ROOT/src" >&2; exit 2; }
includes="$(echo "$files" | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' /dev/null || true)"

awk -v floors="$floors" -v files="$files" -v known="$KNOWN" '
function room(path,    parts) {
    if (path ~ /^archive\/(document|links)\//) {
        split(path, parts, "/")
        return parts[1] "/" parts[2]
    }
    split(path, parts, "/")
    return parts[1]
}
function dir(path) {
    if (path !~ /\//)
        return ""
    sub(/\/[^\/]*$/, "", path)
    return path "/"
}
function where(r) {
    return r (r in floor ? "/ (floor " floor[r] ")" : "/ (no floor)")
}
BEGIN {
    n = split(floors, lines, "\n")
    for (i = 1; i <= n; ++i) {
        rooms = lines[i]
        about = ""
        if (index(rooms, "|")) {
            about = substr(rooms, index(rooms, "|") + 1)
            sub(/^ +/, "", about)
            rooms = substr(rooms, 1, index(rooms, "|") - 1)
        }
        m = split(rooms, words, " ")
        shown = ""
        for (j = 2; j <= m; ++j) {
            floor[words[j]] = words[1]
            shown = shown (j > 2 ? " " : "") words[j] "/"
        }
        list = list sprintf("\n  %2d  %-31s %s", words[1], shown, about)
    }
    n = split(files, names, "\n")
    for (i = 1; i <= n; ++i)
        present[names[i]] = 1
    n = split(known, lines, "\n")
    for (i = 1; i <= n; ++i)
        if (split(lines[i], words, " ") == 2)
            allowed[words[1] " " words[2]] = 0
    failures = 0
}
{
    # file:line:#include "name"
    file = $0
    sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest
    sub(/:.*/, "", line)
    name = rest
    sub(/^[^"]*"/, "", name)
    sub(/".*/, "", name)
    if (name ~ /(^|\/)\.\.?\//) {
        printf "src/%s:%s: includes \"%s\": name a header by its path from src/\n", file, line, name
        ++failures
        next
    }
    # As the compiler looks: beside the including file first, then from src/; other headers are not ours.
    if ((dir(file) name) in present)
        target = dir(file) name
    else if (name in present)
        target = name
    else
        next
    from = room(file)
    to = room(target)
    if (!(from in floor) && !(from in unplaced)) {
        unplaced[from] = 1
        printf "src/%s: the folder %s/ has no floor: give it one in scripts/check-floors.sh\n", file, from
        ++failures
    }
    if (from == to || !(from in floor) || !(to in floor) || floor[to] <= floor[from])
        next
    key = "src/" file " " target
    if (key in allowed) {
        allowed[key] = 1
        next
    }
    printf "src/%s:%s: %s includes %s of %s, a floor above it\n", file, line, where(from), target, where(to)
    ++failures
}
END {
    for (key in allowed)
        if (!allowed[key]) {
            split(key, words, " ")
            printf "%s: no longer includes %s: take it off the known up-floor includes\n", words[1], words[2]
            ++failures
        }
    if (failures) {
        printf "\n%d include(s) against the floors. An include runs down a floor, never up; the floors, from the ground up:%s\n", failures, list
        exit 1
    }
}' <<<"$includes"
echo "check-floors: every include runs down a floor ($(echo "$files" | wc -l) files)"
