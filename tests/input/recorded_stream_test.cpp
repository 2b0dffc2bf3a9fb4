// Raw input-event records as a real kernel's event driver delivered them (recorded in the
// full-system test's guest from a uinput touch screen, `run_system_test.py --record-streams`),
// replayed through the event-device reader, with the readings the driver answered when the
// recorder opened it (NAME.abs). The guest's calibration makes raw readings panel pixels on a
// 480 x 272 panel, so the expected samples read straight off the pen actions.
#include "touch_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Stream {
  const char* name;
  const char* actions;  // what the pen did
  std::vector<Sample> samples;
};

void PrintTo(const Stream& stream, std::ostream* out) { *out << stream.name; }

class RecordedStreamTest : public TouchFixture, public ::testing::WithParamInterface<Stream> {};

std::string fixture(const std::string& name, const char* kind) {
  return sourceFile("tests/input/recorded/" + name + kind);
}

TEST_P(RecordedStreamTest, GivesThePenPositions) {
  const Stream& stream = GetParam();
  const std::string records = fixture(stream.name, ".events");
  const std::string readings = fixture(stream.name, ".abs");
  ASSERT_FALSE(records.empty());
  ASSERT_FALSE(readings.empty());
  ASSERT_EQ(records.size() % sizeof(InputEventRecord), 0u);
  sim.writeFile("/dev/input/event0", records);
  sim.writeFile("/dev/input/event0.abs", readings);
  const int32_t identity[4] = {465, 15, 257, 15};
  sim.writeFile("/mnt/flash/sysfile/cal", std::string(reinterpret_cast<const char*>(identity), sizeof identity));
  ASSERT_TRUE(openTouch());

  EXPECT_EQ(readSamples(), stream.samples) << stream.actions;
}

// The driver leaves out every axis whose reading did not change since its last report, and the
// kernel every report with nothing left in it.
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
               "down (50, 60), move to (80, 60), (80, 90), (120, 130), up: a sample for each report",
               {{255, 50, 60}, {255, 80, 60}, {255, 80, 90}, {255, 120, 130}, {0, 120, 130}}},
        Stream{"position_before_the_button",
               "tap (100, 50), down (300, 200), move to (320, 210), up, each pen-down's report with X and Y before "
               "BTN_TOUCH: no pen-up samples at the new point first",
               {{255, 100, 50}, {0, 100, 50}, {255, 300, 200}, {255, 320, 210}, {0, 320, 210}}},
        Stream{"first_tap_on_the_last_reading",
               "tap (200, 150) before the open, then the same tap again: only BTN_TOUCH comes, the position is the "
               "readings asked for at open",
               {{255, 200, 150}, {0, 200, 150}}},
        Stream{"axis_reports",
               "tap (100, 50), tap (300, 200), each axis in a report of its own, the button with X: no press at "
               "(300, 50)",
               {{255, 100, 50}, {0, 100, 50}, {255, 300, 200}, {0, 300, 200}}}),
    [](const ::testing::TestParamInfo<Stream>& info) { return std::string(info.param.name); });

}  // namespace
