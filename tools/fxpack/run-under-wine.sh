#!/bin/sh
# Runs a Windows build tool under Wine in the build's own prefix, creating the prefix on first use.
# Usage: run-under-wine.sh <wineprefix> <wine> <program.exe> [arguments...]
# The prefix is created under a lock (parallel build steps), and a Wine server is started with its service
# processes on /dev/null, so that they never hold the build's output pipes open.
set -eu
prefix=$1
wine=$2
shift 2
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
            "$wineserver" -w </dev/null >/dev/null 2>&1 || true
        fi
    ) 9>"$prefix.lock"
    if [ ! -f "$prefix/system.reg" ]; then
        echo "run-under-wine: could not create the Wine prefix $prefix" >&2
        exit 1
    fi
fi

# Without a running server, start one that outlives this step by a little, and its services quietly.
if ! "$wineserver" -k0 </dev/null >/dev/null 2>&1; then
    "$wineserver" -p10 </dev/null >/dev/null 2>&1 || true
    "$wine" wineboot </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
