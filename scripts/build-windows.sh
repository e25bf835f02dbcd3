#!/usr/bin/env bash
# Cross-compiles the 64-bit Windows bundle and its Wine test host with mingw-w64:
#   build-windows/Sylvaret_artefacts/Release/VST3/Tessvale SYLVARET.vst3/Contents/x86_64-win/Tessvale SYLVARET.vst3
# libpng, libjpeg, FLAC, Ogg, Vorbis and expat have no mingw packages: their Debian source packages
# are fetched with apt-get source (needs a deb-src line, which scripts/setup.sh adds) and built
# as part of this build. Incremental: a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build=build
windows_build=build-windows
deps_src="$windows_build/deps-src"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "build-windows.sh: mingw-w64 is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# The cross build takes the plug-in's definitions from the Linux configure, so refresh it.
if [ -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S . -B "$linux_build" >/dev/null
else
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

# Unpacks the newest version of a Debian source package that the archive still serves.
fetch_source() {
    local package=$1
    local dest="$deps_src/$package"

    if [ -f "$dest/.unpacked" ]; then
        return
    fi

    local versions
    versions=$(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -rVu)

    if [ -z "$versions" ]; then
        echo "build-windows.sh: no source package $package; is there a deb-src line? (scripts/setup.sh adds one)" >&2
        exit 1
    fi

    for version in $versions; do
        rm -rf "$dest"
        mkdir -p "$dest"
        chmod 777 "$dest"

        if (cd "$dest" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
            find "$dest" -maxdepth 1 -type f -delete
            touch "$dest/.unpacked"
            echo "build-windows.sh: $package $version"
            return
        fi
    done

    echo "build-windows.sh: could not fetch the source of $package" >&2
    exit 1
}

for package in libpng1.6 libjpeg-turbo libogg libvorbis flac expat; do
    fetch_source "$package"
done

if [ ! -f "$windows_build/CMakeCache.txt" ]; then
    cmake -S windows -B "$windows_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/windows/MingwToolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DSYLVARET_LINUX_BUILD_DIR="$PWD/$linux_build" \
        -DSYLVARET_DEPS_SOURCE_DIR="$PWD/$deps_src"
fi

cmake --build "$windows_build"
