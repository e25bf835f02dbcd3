#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, builds everything in Release (the Linux
# bundle with its tests, then the Windows bundle through scripts/build-windows.sh) and installs
# the Linux bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config
    # Debian's JUCE, and patch, which applies cmake/juce-patches to the build's copy of it.
    juce-modules-source patch
    libflac-dev libvorbis-dev libogg-dev libexpat1-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libasound2-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    # The Ardour host test (tests/host/ardour): the DAW, its driver, stacks of a hung run, and
    # for the editor loop under Xvfb, input and screenshots.
    ardour python3 gdb xdotool x11-apps x11-utils
    # The editor tests that type and click through the X server (XTest).
    libxtst6
    # The Windows cross build, its Wine tests, and apt-get source for its codec libraries.
    g++-mingw-w64-x86-64 mingw-w64 libz-mingw-w64-dev wine wine64 dpkg-dev
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
need_update=0

# The Windows build compiles libpng, libjpeg, FLAC, Ogg, Vorbis and expat from Debian's source
# packages, which apt only finds with a deb-src line beside the deb ones.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $SUDO tee /etc/apt/sources.list.d/sylvaret-deb-src.sources >/dev/null
    else
        grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -e 's/^deb /deb-src /' |
            $SUDO tee /etc/apt/sources.list.d/sylvaret-deb-src.list >/dev/null
    fi
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
    $SUDO apt-get update
fi

if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
./scripts/build-windows.sh

# Linux hosts look for VST3 bundles in ~/.vst3; CI has no use for the copy.
if [ -z "${CI:-}" ]; then
    bundle="build/Sylvaret_artefacts/Release/VST3/Tessvale SYLVARET.vst3"
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/Tessvale SYLVARET.vst3"
    cp -R "$bundle" "$HOME/.vst3/"
    echo "Installed $HOME/.vst3/Tessvale SYLVARET.vst3"
fi
