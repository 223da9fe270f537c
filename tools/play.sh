#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it on its bundled
# default data.
set -euo pipefail
cd "$(dirname "$0")/.."
# The same words as the game's own check: no window could be shown, so
# nothing is installed or built for one.
if [ -z "${SDL_VIDEODRIVER:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "kavoslam: no display found; start it in a desktop session, or under a virtual one: xvfb-run -a bash tools/play.sh"
    exit 1
fi
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target kavoslam
exec ./build/kavoslam "$@"
