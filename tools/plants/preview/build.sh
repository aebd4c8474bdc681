#!/usr/bin/env bash
# Builds the throwaway previewer into /tmp (nothing is written into the tree).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-/tmp/plantpreview}"
g++ -std=c++20 -O2 -fPIC "$here/plantpreview.cpp" -o "$out" \
    $(pkg-config --cflags --libs rlottie Qt6Gui)
echo "$out"
