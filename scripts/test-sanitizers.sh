#!/usr/bin/env bash
# Builds the plug-in and its tests with ThreadSanitizer (build-tsan) or AddressSanitizer
# (build-asan) and runs the test suite, or the tests matching a pattern, under a virtual
# display. Slower than the plain suite (several times over), so it is not part of CI:
#   scripts/test-sanitizers.sh tsan              the whole suite under ThreadSanitizer
#   scripts/test-sanitizers.sh asan HostThreads  the matching tests under AddressSanitizer
# Nothing is suppressed: the unit suite runs without a report, JUCE's own code included.
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-tsan}"
pattern="${2:-}"
jobs="${JOBS:-4}"

case "$kind" in
    tsan)
        dir=build-tsan
        flags="-fsanitize=thread -fno-omit-frame-pointer"
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
        ;;
    asan)
        dir=build-asan
        flags="-fsanitize=address -fno-omit-frame-pointer"
        # Leaks are left out: this run looks for use after free and overflows, not for leaks.
        export ASAN_OPTIONS="detect_leaks=0 detect_stack_use_after_return=1 abort_on_error=1 ${ASAN_OPTIONS:-}"
        ;;
    *)
        echo "usage: $0 tsan|asan [test name pattern]" >&2
        exit 2
        ;;
esac

if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=${flags%% -f*}" \
        "-DCMAKE_SHARED_LINKER_FLAGS=${flags%% -f*}" \
        "-DCMAKE_MODULE_LINKER_FLAGS=${flags%% -f*}"
fi
cmake --build "$dir" -j"$jobs"

args=(--test-dir "$dir" --output-on-failure -j"$jobs" --timeout 1500)
[ -n "$pattern" ] && args+=(-R "$pattern")

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
