#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it on its bundled
# default data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The same words as the game's own check: no window could be shown, so
# nothing is built for one. The packages are in by now, xvfb-run with them.
if [ -z "${SDL_VIDEODRIVER:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "kavoslam: no display found; start it in a desktop session, or under a virtual one: xvfb-run -a bash tools/play.sh"
    exit 1
fi
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target kavoslam
exec ./build/kavoslam "$@"
