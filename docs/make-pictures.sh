#!/usr/bin/env bash
# Makes the README's pictures with the simulator from the scripts beside them:
# docs/images/game.png (the last frame of game.txt) and docs/images/game.gif (game-animation.txt,
# with the timing of the run). Installs what the simulator needs and builds it first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup
cmake --preset host >/dev/null
cmake --build --preset host --target inarow inarow-sim
sim=build/host/tools/sim/inarow-sim
images=docs/images
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

"$sim" --headless --quiet --scale 2 --script "$images/game.txt" --frames "$frames" 7 6 4 1
cp "$(ls "$frames"/frame-*.png | tail -1)" "$images/game.png"
"$sim" --headless --quiet --scale 2 --script "$images/game-animation.txt" --gif "$images/game.gif" 7 6 4 1
echo "pictures: $images/game.png and $images/game.gif"
