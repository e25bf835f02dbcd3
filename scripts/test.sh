#!/usr/bin/env bash
# Runs the whole test suite under a virtual display (the editor tests open windows). With the
# cross toolchain and Wine installed it first brings the Windows build up to date, and then
# the Wine tests of the Windows bundle must run, not skip.
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    ./scripts/build-windows.sh
    export SYLVARET_REQUIRE_WINDOWS=1
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
exec ctest --test-dir build --output-on-failure -j"$(nproc)"
