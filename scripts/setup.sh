#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, builds everything in Release and installs
# the bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libasound2-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# Linux hosts look for VST3 bundles in ~/.vst3; CI has no use for the copy.
if [ -z "${CI:-}" ]; then
    bundle="build/Sylvaret_artefacts/Release/VST3/Tessvale SYLVARET.vst3"
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/Tessvale SYLVARET.vst3"
    cp -R "$bundle" "$HOME/.vst3/"
    echo "Installed $HOME/.vst3/Tessvale SYLVARET.vst3"
fi
