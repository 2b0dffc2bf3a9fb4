#!/usr/bin/env bash
# ARM instructions per frame of each scene on the device build, counted exactly under qemu-arm:
# its execution log with one instruction per translation block (-singlestep -d exec,nochain) has
# one line per executed instruction, and the lines from the entry to the return of
# inarowBenchFrames are one frame's work (set-up and the first, warming frame are not counted).
# Among them, the instructions and the calls in libgcc's software floating point (__aeabi_dadd,
# __aeabi_d2iz, ...) and the calls of the integer division helpers (__aeabi_idiv, ...), which
# ARMv5 needs for every division since it has no divide instruction.
#   bench/armcount.sh [--profile] [path to the ARM inarow_bench] [scene ...]
# The default binary is the device preset's; the default scenes are the redraws, memset of a
# page, one touch sample and the decoding of the three pictures. --profile adds each scene's ten
# functions that spend the most instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
profile=0
if [ "${1:-}" = --profile ]; then
  profile=1
  shift
fi
bench=${1:-build/device/bench/inarow_bench}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(full3x3 full7x6 empty3x3 page touch decode)
if [ ! -x "$bench" ]; then
  echo "armcount.sh: no $bench; build it with:" \
    "cmake --preset device && cmake --build --preset device --target inarow_bench" >&2
  exit 1
fi
for tool in qemu-arm arm-linux-gnueabi-nm; do
  command -v "$tool" >/dev/null || {
    echo "armcount.sh: $tool is missing; scripts/setup device installs it" >&2
    exit 1
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The address ranges the count looks for, one a line "start end kind name" with 8-digit hex
# addresses (compared as strings): the frame loop, the software floating point ("soft") and the
# other run-time helpers of libgcc ("helper"). A name without a size of its own takes the size of
# an alias at the same address, or reaches to the next symbol.
arm-linux-gnueabi-nm -S -n "$bench" | awk '
  function number(hex,   i, n) {
    n = 0
    for (i = 1; i <= length(hex); ++i) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
    return n
  }
  function soft(name) {
    return name ~ /^__aeabi_(d|f|cd|cf|i2d|i2f|ui2d|ui2f|l2d|l2f|ul2d|ul2f)/ ||
           name ~ /^__(add|sub|mul|div|neg)[sd]f3$/ || name ~ /^__(eq|ne|lt|le|gt|ge|cmp|unord)[sd]f2$/ ||
           name ~ /^__(fix|float|extend|trunc)/
  }
  NF == 4 { address = $1; size = number($2); type = $3; name = $4 }
  NF == 3 { address = $1; size = 0; type = $2; name = $3 }
  NF < 3 || type !~ /^[tTwW]$/ { next }
  {
    if (!(address in seen)) { seen[address] = 1; order[++count] = address }
    if (size > sizeAt[address]) sizeAt[address] = size
    if (name == "inarowBenchFrames") kindAt[address] = "frames"
    else if (soft(name)) kindAt[address] = "soft"
    else if (name ~ /^__aeabi_(u?idiv|u?ldivmod|u?idivmod)$/ && kindAt[address] == "") kindAt[address] = "helper"
    if (name ~ /^__aeabi_/ || nameAt[address] == "") nameAt[address] = name
  }
  END {
    for (i = 1; i <= count; ++i) {
      address = order[i]
      if (kindAt[address] == "") continue
      size = sizeAt[address]
      if (size == 0 && i < count) size = number(order[i + 1]) - number(address)
      printf "%s %08x %s %s\n", address, number(address) + size, kindAt[address], nameAt[address]
    }
  }' >"$work/ranges"

# Counts one trace (argument 2, after the ranges file) and prints one line:
#   instructions frames softInstructions softCalls helperCalls "name=calls ..." ["function=instructions ..."]
# Counting starts at the first instruction of inarowBenchFrames and ends at its last (its
# return); a call is an entry into a range from outside the ranges.
count_trace() {
  awk -v frames="$2" -v profile="$profile" '
    FNR == NR {
      ++ranges
      lo[ranges] = $1; hi[ranges] = $2; kind[ranges] = $3; name[ranges] = $4
      page[substr($1, 1, 5)] = 1; page[substr($2, 1, 5)] = 1
      if ($3 == "frames") { framesLo = $1; framesHi = $2 }
      next
    }
    {
      pc = substr($4, 11, 8)
      inside = 0
      if (substr(pc, 1, 5) in page)
        for (r = 1; r <= ranges; ++r)
          if (pc >= lo[r] && pc < hi[r]) inside = r  # the innermost of overlapping aliases
      if (kind[inside] == "frames") started = 1
      if (!started) { before = inside; next }
      ++total
      if (profile) ++spentPending[inside ? name[inside] : $5]  # the libgcc aliases by the names above
      if (inside && kind[inside] != "frames") {
        if (kind[inside] == "soft") ++soft
        if (!before || kind[before] == "frames") ++pending[name[inside]]
      }
      before = inside
      if (kind[inside] == "frames") {
        counted = total; countedSoft = soft
        for (n in pending) { calls[n] += pending[n]; delete pending[n] }
        for (f in spentPending) { spent[f] += spentPending[f]; delete spentPending[f] }
      }
    }
    END {
      list = ""; softCalls = 0; helperCalls = 0
      for (r = 1; r <= ranges; ++r) {
        n = name[r]
        if (!(n in calls) || (n in listed)) continue
        listed[n] = 1
        if (kind[r] == "soft") softCalls += calls[n]; else helperCalls += calls[n]
        list = list sprintf("%s%s=%.0f", list == "" ? "" : ",", n, calls[n] / frames)
      }
      printf "%.0f %.0f %.0f %.0f %s", counted / frames, countedSoft / frames, softCalls / frames,
        helperCalls / frames, list == "" ? "-" : list
      if (profile) {
        top = ""
        for (k = 1; k <= 10; ++k) {
          best = ""; most = 0
          for (f in spent) if (spent[f] > most) { most = spent[f]; best = f }
          if (best == "") break
          top = top sprintf(" %s=%.0f", best == "" ? "?" : best, most / frames)
          delete spent[best]
        }
        printf " |%s", top
      }
      printf "\n"
    }' "$work/ranges" "$1"
}

form_of() {
  case $1 in
    page) echo memset ;;
    *) echo ours ;;
  esac
}

printf '%-10s %12s %12s %10s %12s  %s\n' scene 'ARM instr' 'soft-float' 'sf calls' 'div calls' 'calls per frame'
for scene in "${scenes[@]}"; do
  frames=2
  qemu-arm -cpu arm926 -singlestep -d exec,nochain -D "$work/trace" \
    "$bench" --frames="$frames" --scene="$scene" --form="$(form_of "$scene")" >/dev/null
  read -r instructions softInstructions softCalls helperCalls calls rest < <(count_trace "$work/trace" "$frames")
  rm -f "$work/trace"
  printf '%-10s %12s %12s %10s %12s  %s\n' "$scene" "$instructions" "$softInstructions" "$softCalls" \
    "$helperCalls" "$calls"
  [ "$profile" = 0 ] || printf '%10s %s\n' '' "${rest#| }"
done
