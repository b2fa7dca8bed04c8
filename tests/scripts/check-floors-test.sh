#!/usr/bin/env bash
# The floors check on scratch trees: one that keeps the floors passes; each include that runs up a floor (or a
# folder without a floor) fails with the line named. Usage: check-floors-test.sh path/to/check-floors.sh
set -uo pipefail
CHECK="$(realpath "${1:?usage: check-floors-test.sh path/to/check-floors.sh}")"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failed=0

# put FILE LINE...: a scratch source under src/.
put()
{
    local file="$SCRATCH/src/$1"
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}

# A tree on every floor, each room including the ones below it, beside itself and on its own floor.
base()
{
    rm -rf "$SCRATCH/src"
    put archive/Stream.h '#pragma once' '#include <windows.h>'
    put archive/Stream.cpp '#include "archive/Stream.h"' '#include "Stream.h"'
    put params/Param.h '#include "archive/Stream.h"'
    put archive/links/Link.h '#include "params/Param.h"' '#include "archive/Stream.h"'
    put render/Draw.h '#include "archive/links/Link.h"' '#include "params/Param.h"'
    put archive/document/Store.h '#include "render/Draw.h"' '#include "archive/links/Link.h"'
    put geometry/Shape.h '#include "archive/document/Store.h"'
    put timing/Clock.h '#include "geometry/Shape.h"'
    put scene/Layer.h '#include "timing/Clock.h"'
    put particles/Engine.h '#include "scene/Layer.h"'
    put effects/Effect.h '#include "particles/Engine.h"'
    put text/Text.h '#include "effects/Effect.h"'
    put sound/Sound.h '#include "scene/Layer.h"'
    put app/Main.cpp '#include "text/Text.h"' '#include "sound/Sound.h"' '#include "build_strings.h"'
}

# expect RC TEXT NAME: the check's exit status is RC and its output holds TEXT.
expect()
{
    local rc=0 output
    output="$("$CHECK" "$SCRATCH" 2>&1)" || rc=$?
    if [ "$rc" -ne "$1" ] || [[ "$output" != *"$2"* ]]; then
        printf 'FAIL %s: status %s (wanted %s), output:\n%s\n\n' "$3" "$rc" "$1" "$output"
        failed=1
    else
        printf 'ok   %s\n' "$3"
    fi
}

export FLOORS_KNOWN=""
base
expect 0 "every include runs down a floor" "a tree that keeps the floors passes"

cases=(
  "archive/Records.cpp|#include \"render/Draw.h\"|src/archive/Records.cpp:1: archive/ (floor 1) includes render/Draw.h|the stream includes render/"
  "archive/Records.cpp|#include \"archive/document/Store.h\"|includes archive/document/Store.h of archive/document/ (floor 5)|the stream includes the store"
  "archive/Records.cpp|#include \"archive/links/Link.h\"|includes archive/links/Link.h of archive/links/ (floor 3)|the stream includes a link"
  "params/Param.cpp|#include \"archive/links/Link.h\"|src/params/Param.cpp:1: params/ (floor 2)|params/ includes a link"
  "render/Target.cpp|#include \"archive/document/Store.h\"|src/render/Target.cpp:1: render/ (floor 4) includes archive/document/Store.h|render/ includes the store"
  "archive/links/Link.cpp|#include \"archive/document/Store.h\"|src/archive/links/Link.cpp:1: archive/links/ (floor 3)|a link includes the store"
  "scene/Slide.cpp|#include \"particles/Engine.h\"|src/scene/Slide.cpp:1: scene/ (floor 7)|scene/ includes a family"
  "particles/Emitter.cpp|#include \"effects/Effect.h\"|src/particles/Emitter.cpp:1: particles/ (floor 8)|an engine includes a family"
  "sound/Music.cpp|#include \"app/Main.cpp\"|src/sound/Music.cpp:1: sound/ (floor 9)|sound/ includes app/"
  "render/Spaced.cpp|  #  include \"scene/Layer.h\"|src/render/Spaced.cpp:1: render/ (floor 4)|an include written with spaces"
  "render/Up.cpp|#include \"../archive/document/Store.h\"|name a header by its path from src/|a relative path"
  "shaders/Blob.h|#include \"archive/Stream.h\"|the folder shaders/ has no floor|a folder without a floor"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file line text name <<<"$c"
    base
    put "$file" "$line"
    expect 1 "$text" "$name"
done

# A known up-floor include passes while it is there; once it is gone the list must lose it.
base
put params/Param.cpp '#include "render/Draw.h"'
FLOORS_KNOWN="src/params/Param.cpp render/Draw.h" expect 0 "every include runs down a floor" "a known up-floor include"
put params/Param.cpp '#include "params/Param.h"'
FLOORS_KNOWN="src/params/Param.cpp render/Draw.h" expect 1 "no longer includes render/Draw.h" "a known include that went"

exit "$failed"
