#!/usr/bin/env bash
# Instructions per frame of each scene in each form, counted by callgrind between the entry and
# the return of inarowBenchFrames (the set-up and the first, warming frame are not counted).
#   bench/callgrind.sh [path to inarow_bench] [scene ...]
# The default binary is the bench preset's; the default scenes are all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/bench/inarow_bench}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(full3x3 full7x6 empty3x3 fill line1 line7 picture page)
if [ ! -x "$bench" ]; then
  echo "callgrind.sh: no $bench; build it with: cmake --preset bench && cmake --build --preset bench" >&2
  exit 1
fi

# Instructions of `frames` frames of one scene and form, divided by the frames.
count() {
  local scene=$1 form=$2 frames=$3 out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=inarowBenchFrames \
    "$bench" --frames="$frames" --scene="$scene" --form="$form" >/dev/null 2>"$out" || {
    cat "$out" >&2
    rm -f "$out"
    return 1
  }
  awk -v frames="$frames" '/Collected :/ { printf "%d", $NF / frames }' "$out"
  rm -f "$out"
}

forms=(ours reference pixman)
"$bench" --frames=1 --scene=fill --form=pixman >/dev/null 2>&1 || forms=(ours reference)
printf '%-10s %12s %12s %12s %12s %10s %10s\n' scene ours reference pixman memset 'ref/ours' 'pixman/ours'
memset=$(count page memset 10)
for scene in "${scenes[@]}"; do
  if [ "$scene" = page ]; then
    printf '%-10s %12s %12s %12s %12d\n' page - - - "$memset"
    continue
  fi
  ours=$(count "$scene" ours 10)
  reference=$(count "$scene" reference 2)
  pixman=-
  [ ${#forms[@]} -lt 3 ] || pixman=$(count "$scene" pixman 10)
  awk -v s="$scene" -v o="$ours" -v r="$reference" -v p="$pixman" -v m="$memset" 'BEGIN {
    printf "%-10s %12d %12d %12s %12d %10.1f %10s\n", s, o, r, p, m, r / o, (p == "-" ? "-" : sprintf("%.2f", p / o))
  }'
done
