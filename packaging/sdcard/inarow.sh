#!/bin/sh
# Starts the game from this folder.
# Usage: sh inarow.sh [across [down [needed [gravity]]]]
#   cells across, cells down, marks in a line to win, gravity (1 on, 0 off); 3 3 3 0 where left out.
cd "$(dirname "$0")" || exit 1
exec ./inarow "${1:-3}" "${2:-3}" "${3:-3}" "${4:-0}"
