#include "display/repeated_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

double addedOneByOne(double value, double step, int64_t n) {
  for (int64_t i = 0; i < n; ++i) value += step;
  return value;
}

::testing::AssertionResult sameBits(double expected, double actual) {
  if (std::memcmp(&expected, &actual, sizeof expected) == 0 || (std::isnan(expected) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << actual << " where one by one gives " << expected;
}

struct SumCase {
  const char* what;
  double start;
  double step;
  int64_t n;
};

TEST(RepeatedSumTest, EqualsAddingOneByOne) {
  const SumCase cases[] = {
      {"none", 3.25, 0.1, 0},
      {"whole steps from a whole start", -1000000.0, 1.0, 1500000},
      {"whole steps from a fraction, across zero", -1000.3, 1.0, 3000},
      {"a picture walk's step", 0.0, 21.0 / 2147483.0, 2147483},
      {"backwards across zero", 20.999, -21.0 / 214748.0, 300000},
      {"ties to even from an odd mantissa", 1.0 + 0x1p-52, 0x1.8p-52, 100000},
      {"ties to even from an even mantissa", 1.0, 0x1.8p-52, 100000},
      {"steps too small to move", 1e6, 1e-12, 100000},
      // From a power of two toward zero the grid below is twice as fine: half an ulp moves it.
      {"half an ulp down from a power of two", 4.0, -0x1p-51, 1},
      {"half an ulp up from a negative power of two", -4.0, 0x1p-51, 100000},
      {"a third of an ulp down from a power of two", 0x1p-20, -0x1p-73 / 1.5, 100000},
      {"a quarter ulp down from a power of two", 1.0, -0x1p-54, 100000},
      {"a step larger than the value", 1e-9, 1e3, 1000},
      {"subnormal values", 1e-310, -3e-312, 2000},
      {"no step", -0.0, 0.0, 10},
      {"infinite", 1.0, INFINITY, 5},
      {"not a number", NAN, 1.0, 5},
  };
  for (const SumCase& c : cases)
    EXPECT_TRUE(sameBits(addedOneByOne(c.start, c.step, c.n), repeatedSum(c.start, c.step, c.n))) << c.what;
}

TEST(RepeatedSumTest, RandomWalksEqualAddingOneByOne) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int64_t> count(0, 20000);
  for (int i = 0; i < 3000; ++i) {
    const double start = std::ldexp(unit(random), exponent(random));
    const double step = i % 3 == 0 ? 1.0 : std::ldexp(unit(random), exponent(random));
    const int64_t n = count(random);
    ASSERT_TRUE(sameBits(addedOneByOne(start, step, n), repeatedSum(start, step, n)))
        << std::hexfloat << start << " + " << step << " x " << n;
  }
}

// A count no walk could add one by one: a value that a step no longer moves is the result at once.
TEST(RepeatedSumTest, StepsThatNoLongerMoveEndAtOnce) {
  const int64_t count = int64_t{1} << 62;
  EXPECT_EQ(repeatedSum(1.0, -0x1p-54, count), 1.0);  // a tie below a power of two, kept even
  EXPECT_EQ(repeatedSum(-8.0, 0x1p-53, count), -8.0);
  EXPECT_EQ(repeatedSum(3.0, 0x1p-60, count), 3.0);
}

// Starts at a power of two and steps toward zero of about an ulp, where the grid changes at once.
TEST(RepeatedSumTest, WalksFromPowersOfTwoEqualAddingOneByOne) {
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> ulps(0.0, 3.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int64_t> count(0, 2000);
  for (int i = 0; i < 3000; ++i) {
    const int k = exponent(random);
    const double sign = i % 2 == 0 ? 1.0 : -1.0;
    const double start = sign * std::ldexp(1.0, k);
    const double step = -sign * std::ldexp(ulps(random), k - 52);
    const int64_t n = count(random);
    ASSERT_TRUE(sameBits(addedOneByOne(start, step, n), repeatedSum(start, step, n)))
        << std::hexfloat << start << " + " << step << " x " << n;
  }
}

}  // namespace
