#!/usr/bin/env bash
# The Windows DLL must export exactly the VST3 entry points: GetPluginFactory, InitDll, ExitDll.
#   check-exports.sh OBJDUMP DLL
set -euo pipefail

objdump=$1
dll=$2

if [ ! -f "$dll" ]; then
    echo "check-exports.sh: $dll is missing; run scripts/build-windows.sh"
    [ "${SYLVARET_REQUIRE_WINDOWS:-0}" = 1 ] && exit 1
    exit 77
fi

headers=$("$objdump" -p "$dll")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && /^[ \t]*\[/ { print $NF; next } table { exit }' <<<"$headers" | sort)
wanted=$(printf '%s\n' ExitDll GetPluginFactory InitDll)

echo "exports of $(basename "$dll"):"
echo "$exports"

if [ "$exports" = "$wanted" ]; then
    echo "1 passed, 0 failed"
else
    echo "FAIL: want exactly: $(echo $wanted)"
    echo "0 passed, 1 failed"
    exit 1
fi
