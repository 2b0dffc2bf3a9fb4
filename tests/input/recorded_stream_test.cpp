// Raw input-event records as a real kernel's event driver delivered them (recorded in the
// full-system test's guest from a uinput touch screen, `run_system_test.py --record-streams`),
// replayed through the event-device reader. The guest's calibration makes raw readings panel
// pixels on a 480 x 272 panel, so the expected samples read straight off the pen actions.
#include "touch_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sample {
  int pressure, x, y;
  bool operator==(const Sample& other) const { return pressure == other.pressure && x == other.x && y == other.y; }
};

std::ostream& operator<<(std::ostream& out, const Sample& s) {
  return out << "{" << s.pressure << ", " << s.x << ", " << s.y << "}";
}

struct Stream {
  const char* name;
  const char* actions;  // what the pen did
  std::vector<Sample> samples;
};

void PrintTo(const Stream& stream, std::ostream* out) { *out << stream.name; }

class RecordedStreamTest : public TouchFixture, public ::testing::WithParamInterface<Stream> {};

std::string fixture(const std::string& name) { return sourceFile("tests/input/recorded/" + name + ".events"); }

TEST_P(RecordedStreamTest, GivesThePenPositions) {
  const Stream& stream = GetParam();
  const std::string records = fixture(stream.name);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.size() % sizeof(InputEventRecord), 0u);
  sim.writeFile("/dev/input/event0", records);
  const int32_t identity[4] = {465, 15, 257, 15};
  sim.writeFile("/mnt/flash/sysfile/cal", std::string(reinterpret_cast<const char*>(identity), sizeof identity));
  ASSERT_TRUE(openTouch());

  std::vector<Sample> samples;
  while (readTouch()) samples.push_back({touchSample.pressure, touchSample.x, touchSample.y});
  EXPECT_EQ(samples, stream.samples) << stream.actions;
}

// The driver leaves out every axis whose reading did not change since its last report.
INSTANTIATE_TEST_SUITE_P(
    KernelRecords, RecordedStreamTest,
    ::testing::Values(
        Stream{"tap_then_tap_in_the_same_column",
               "tap (100, 50), tap (100, 200): the second brings no ABS_X",
               {{255, 100, 50}, {0, 100, 50}, {255, 100, 200}, {0, 100, 200}}},
        Stream{"tap_twice_on_one_point",
               "tap (300, 100) twice: the second brings no position at all",
               {{255, 300, 100}, {0, 300, 100}, {255, 300, 100}, {0, 300, 100}}},
        Stream{"drag",
               "down (50, 60), move to (80, 60), (80, 90), (120, 130), up: one axis a move where one changed",
               {{255, 50, 60}, {255, 80, 60}, {255, 80, 90}, {255, 120, 90}, {255, 120, 130}, {0, 120, 130}}}),
    [](const ::testing::TestParamInfo<Stream>& info) { return std::string(info.param.name); });

}  // namespace
