#!/usr/bin/env bash
# Runs a Windows test program under Wine with a prefix of its own inside the Windows build, so
# nothing reads or writes the user's real folders (the prefix's "My Music" and friends point
# into a private HOME there).
#   run-wine.sh --headless|--display WINDOWS_BUILD_DIR PROGRAM.exe [ARGS...]
# Arguments that are absolute Unix paths are handed to the program as Z: paths.
set -euo pipefail

mode=$1
build_dir=$2
program=$3
shift 3

export HOME="$build_dir/wine/home"
export WINEPREFIX="$build_dir/wine/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko install dialogs: nothing here needs them. No debugger either: after printing
# its backtrace it ends a crashed program with status 0, so a crash would pass as a success.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$HOME"

# Without a Windows build there is nothing to run: skipped, unless the caller needs it (test.sh).
if [ ! -f "$program" ]; then
    echo "run-wine.sh: $program is missing; run scripts/build-windows.sh"
    [ "${SYLVARET_REQUIRE_WINDOWS:-0}" = 1 ] && exit 1
    exit 77
fi

if [ "$mode" = "--headless" ]; then
    unset DISPLAY
elif [ -z "${DISPLAY:-}" ]; then
    echo "run-wine.sh: $mode needs a display (run the tests through scripts/test.sh)" >&2
    exit 1
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi

args=()
for arg in "$@"; do
    if [[ "$arg" == /* ]]; then
        arg="Z:${arg//\//\\}"
    fi
    args+=("$arg")
done

status=0
wine "$program" "${args[@]}" || status=$?
wineserver --wait
exit $status
