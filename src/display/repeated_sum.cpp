#include "display/repeated_sum.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr int64_t binadeBottom = int64_t{1} << 52;  // the mantissas of a binade, in units of its ulp
constexpr int64_t binadeTop = int64_t{1} << 53;

// Within one binade all doubles lie on one grid of spacing ulp, and adding the same step moves a
// value by the same whole number of ulps each time: the step rounded to the grid, a tie going to
// the even neighbour. With the value even and a tie, the even one of the two neighbours keeps it
// even, so that count too stays the same. False when the move is not fixed yet (a tie from an
// odd value) or would leave the binade at once.
bool fixedMove(int64_t mantissa, double stepInUlps, int64_t& move) {
  if (!(std::fabs(stepInUlps) < static_cast<double>(binadeBottom))) return false;
  const double below = std::floor(stepInUlps);
  const double fraction = stepInUlps - below;
  const int64_t floorMove = static_cast<int64_t>(below);
  if (fraction < 0.5)
    move = floorMove;
  else if (fraction > 0.5)
    move = floorMove + 1;
  else if (mantissa % 2 == 0)
    move = floorMove % 2 == 0 ? floorMove : floorMove + 1;
  else
    return false;
  return true;
}

}  // namespace

double repeatedSum(double start, double step, int64_t n) {
  double value = start;
  while (n > 0) {
    if (step == 0.0 || !std::isfinite(value) || !std::isfinite(step)) return value + step;  // fixed after one
    if (std::fabs(value) < DBL_MIN) {  // zero and subnormal values: one addition at a time
      value += step;
      --n;
      continue;
    }
    // Rounding is symmetric, so a negative value walks as its mirror image.
    const double sign = value < 0 ? -1.0 : 1.0;
    int exponent;
    std::frexp(value, &exponent);
    const int ulpExponent = exponent - 53;
    const int64_t mantissa = static_cast<int64_t>(std::ldexp(sign * value, -ulpExponent));
    int64_t move = 0;
    int64_t steps = 0;
    if (fixedMove(mantissa, std::ldexp(sign * step, -ulpExponent), move)) {
      // A step that rounds to no ulp leaves the value where it is for good, unless the value is
      // the binade's foot and the step points toward zero: the grid beneath it is twice as fine,
      // and one addition takes it there.
      if (move == 0 && (mantissa != binadeBottom || sign * step > 0)) return value;
      // Every value reached stays inside the binade with a margin of one ulp below, so that no
      // exact sum falls onto the finer grid beneath it.
      if (move != 0) steps = move > 0 ? (binadeTop - 1 - mantissa) / move : (mantissa - binadeBottom - 1) / -move;
    }
    if (steps <= 0) {
      const double next = value + step;
      if (next == value) return value;  // and so after every further addition
      value = next;
      --n;
      continue;
    }
    if (steps > n) steps = n;
    value = sign * std::ldexp(static_cast<double>(mantissa + steps * move), ulpExponent);
    n -= steps;
  }
  return value;
}
