#!/usr/bin/env bash
# Builds what changed, then runs the whole test suite under a virtual display (the editor tests
# open windows). With the cross toolchain and Wine installed it brings the Windows build up to
# date too, and then the Wine tests of the Windows bundle must run, not skip.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    ./scripts/build-windows.sh
    export SYLVARET_REQUIRE_WINDOWS=1
fi

# Xvfb resets whenever its last client leaves; a test process that connects during such a reset
# dies of SIGPIPE before its first line, so the server is kept from resetting.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
exec ctest --test-dir build --output-on-failure -j"$(nproc)"
