/*
 * Checks the simulated touch devices against the game's touch reader. simRawReading must invert
 * calibrateAxis on upright, turned and reversed-calibration screens, and pen sessions written by
 * SimTouchWriter through the event and character drivers must come back from readTouch as the
 * asked panel positions. Each session sets the canvas size and turn, writes the calibration,
 * builds the writer from a matching simTouchScreen, and only then calls openTouch, so the reader
 * finds a FIFO that a writer already holds. A parameterized suite plants a symbolic link at each
 * path a device helper writes, and checks that the file or FIFO behind it gets nothing.
 */
#include "simdev/sim_touch.h"
#include "simdev/sim_framebuffer.h"

#include "display/canvas.h"
#include "input/touch.h"
#include "input/touch_internal.h"
#include "sim_root.h"
#include "touch_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <cstdlib>
#include <ostream>
#include <unistd.h>
#include <vector>

namespace {

class SimTouchTest : public TouchFixture {};

// One panel for the round-trip and session tests: its resolution, whether the picture is turned a
// quarter, and the calibration the simulated driver and the reader share.
struct ScreenCase {
  uint32_t xres;
  uint32_t yres;
  bool quarterTurn;
  TouchCalibration calibration;
};

// The second screen is turned, so its axes run along the other sides; the third has X readings
// rising from rawX0 to rawX1 and Y readings falling, against the default calibration.
const ScreenCase screens[] = {
    {480, 272, false, simDefaultCalibration},
    {240, 320, true, simDefaultCalibration},
    {480, 272, false, {-300, 2900, 100, -3100}},
};

TEST(SimRawReadingTest, EveryDisplayPositionIsReached) {
  for (const ScreenCase& screen : screens) {
    // The turn decides which panel side each axis spans, so the spans come from turnedSides rather
    // than straight from xres and yres.
    const Sides spans = turnedSides(screen.xres, screen.yres, screen.quarterTurn);
    const TouchCalibration& c = screen.calibration;
    // Both ends are included: 0 and span must each come back exactly, not only the pixels between
    // them.
    for (int x = 0; x <= spans.across; ++x)
      ASSERT_EQ(calibrateAxis(simRawReading(x, c.rawX0, c.rawX1, spans.across), c.rawX0, c.rawX1, spans.across), x)
          << "span " << spans.across << ", rawX0 " << c.rawX0;
    for (int y = 0; y <= spans.down; ++y)
      ASSERT_EQ(calibrateAxis(simRawReading(y, c.rawY0, c.rawY1, spans.down), c.rawY0, c.rawY1, spans.down), y)
          << "span " << spans.down << ", rawY0 " << c.rawY0;
  }
}

// With c0 40 and c1 20 the 20 readings spread over 480 - 30 = 450 pixels, about 22 pixels each, so
// the nearest reading is at most about 11 pixels off; 12 leaves room for rounding.
TEST(SimRawReadingTest, CoarsePanelGetsTheNearestReading) {
  // 20 readings over 450 pixels: most positions fall between two readings.
  const int reached = calibrateAxis(simRawReading(200, 40, 20, 480), 40, 20, 480);
  EXPECT_LE(std::abs(reached - 200), 12);
  // A position off the panel has no reading of its own; the reading it gets must still calibrate
  // back to the nearest edge, 0.
  EXPECT_EQ(calibrateAxis(simRawReading(-50, 40, 20, 480), 40, 20, 480), 0);
}

TEST_F(SimTouchTest, EventPenSessionArrivesAtTheAskedPositions) {
  for (const ScreenCase& screen : screens) {
    // A fresh root for each screen, so no device or calibration from the screen before is found.
    SimRoot root;
    canvas.page.width = static_cast<int>(screen.xres);
    canvas.page.height = static_cast<int>(screen.yres);
    // The canvas must be set before simTouchScreen and openTouch, so that the writer and the
    // reader calibrate against the same sides.
    canvas.rotate90 = screen.quarterTurn;
    ASSERT_TRUE(writeSimCalibration(root.root(), screen.calibration));
    SimTouchWriter pen(root.root(), simTouchScreen(SimTouchDriver::Event, screen.xres, screen.yres, canvas.rotate90,
                                                   screen.calibration));
    ASSERT_TRUE(pen.isOpen());
    ASSERT_TRUE(openTouch());
    ASSERT_EQ(touchDriver, TouchDriver::Event);

    pen.penDown(100, 50);
    pen.penMove(120, 70);
    pen.penUp();
    // Every pen action gives one sample, and the lift keeps the position of the last move.
    const std::vector<Sample> expected = {{255, 100, 50}, {255, 120, 70}, {0, 120, 70}};
    EXPECT_EQ(readSamples(), expected) << screen.xres << "x" << screen.yres;
    // Closing inside the loop lets the next screen's openTouch open its own device instead of
    // keeping this one.
    closeTouch();
  }
}

TEST_F(SimTouchTest, CharacterPenSessionAndNoEndOfStreamBetweenTaps) {
  SimTouchWriter pen(sim.root(), simTouchScreen(SimTouchDriver::Character, 480, 272, false));
  ASSERT_TRUE(pen.isOpen());
  ASSERT_TRUE(openTouch());
  ASSERT_EQ(touchDriver, TouchDriver::Character);

  pen.tap(10, 20);
  pen.penDown(30, 40);
  pen.penMove(31, 41);
  pen.penUp();
  const std::vector<Sample> expected = {{255, 10, 20}, {0, 10, 20}, {255, 30, 40}, {255, 31, 41}, {0, 31, 41}};
  EXPECT_EQ(readSamples(), expected);

  // The writer still holds the FIFO, so after the last record the non-blocking read fails with
  // EAGAIN instead of returning 0, the end of the stream.
  char byte;
  EXPECT_EQ(read(touchDevice, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
}

// Each driver of the table, prepared in a root that holds the device of every other one from an
// earlier run: the game opens that driver, and a tap arrives where it was asked.
TEST_F(SimTouchTest, EveryDriverPreparedAloneCarriesATap) {
  for (const TouchDriver driver : touchDrivers) {
    SCOPED_TRACE(simTouchDriverName(driver));
    SimRoot root;
    // Every driver's FIFO stands in the root first, as one left from an earlier run, so only the
    // preparation can decide which driver openTouch takes.
    for (const TouchDriver other : touchDrivers) ASSERT_TRUE(makeSimTouchFifo(root.root(), other));
    const SimTouchScreen screen = simTouchScreen(driver, 480, 272, false);
    ASSERT_TRUE(prepareSimTouchDevice(root.root(), screen));
    SimTouchWriter pen(root.root(), screen);
    ASSERT_TRUE(openTouch());
    EXPECT_EQ(touchDriver, driver);
    pen.tap(200, 100);
    const std::vector<Sample> expected = {{255, 200, 100}, {0, 200, 100}};
    EXPECT_EQ(readSamples(), expected);
    closeTouch();
  }
}

// The records go into a plain file rather than a FIFO; the file ends on a pen-down with no lift,
// so the last sample is a press.
TEST_F(SimTouchTest, PreparedFileReplaysRecords) {
  const SimTouchScreen screen = simTouchScreen(SimTouchDriver::Event, 480, 272, false);
  ASSERT_TRUE(writeSimCalibration(sim.root(), screen.calibration));
  ASSERT_TRUE(writeSimTouchFile(sim.root(), SimTouchDriver::Event,
                                simPenDown(screen, 479, 271) + simPenUp(screen, 0, 0) + simPenDown(screen, 0, 0)));
  ASSERT_TRUE(openTouch());
  const std::vector<Sample> expected = {{255, 479, 271}, {0, 479, 271}, {255, 0, 0}};
  EXPECT_EQ(readSamples(), expected);
}

// What a simulated device's helper writes, with a link planted where it writes.
struct LinkedDevice {
  const char* name;
  // Joined to the root's path, so it starts with a slash.
  const char* below;  // the path below the root where the link stands
  bool toFifo;        // the link leads to a FIFO outside, else to a file outside
  // Called with the root; the test checks the link's target instead of the returned flag.
  std::function<bool(const std::string& root)> write;
};

void PrintTo(const LinkedDevice& c, std::ostream* out) { *out << c.name; }

class SimDeviceLink : public ::testing::TestWithParam<LinkedDevice> {};

// The helpers write below the root only: a link planted in the root is replaced or refused,
// never written through, and a FIFO outside is never opened for the pen's records.
TEST_P(SimDeviceLink, IsNotWrittenThrough) {
  SimRoot sim;
  TempFolder outside;
  // The target lives in a folder outside the simulated root.
  const std::string victim = outside.file(GetParam().toFifo ? "victim.fifo" : "victim");
  if (GetParam().toFifo)
    ASSERT_EQ(mkfifo(victim.c_str(), 0644), 0);
  else
    outside.write("victim", "victim's bytes\n");
  // The FIFO is opened for reading before the helper runs, so a writer that opened it through the
  // link would not wait, and its records would be here to read.
  const int reader = GetParam().toFifo ? open(victim.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  const std::string link = sim.root() + GetParam().below;
  // Removes whatever the root already keeps at that path, so symlink does not fail on an existing
  // name.
  unlink(link.c_str());
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0) << link;

  GetParam().write(sim.root());
  if (GetParam().toFifo) {
    char byte;
    // 0 or -1 with EAGAIN both mean no byte arrived through the link.
    EXPECT_LE(read(reader, &byte, 1), 0) << "a record came through the link";
    close(reader);
  } else {
    std::string bytes(64, '\0');
    const int file = open(victim.c_str(), O_RDONLY);
    // A failed read returns -1, which is kept at 0 so the string is not resized to a huge size.
    bytes.resize(static_cast<size_t>(std::max<ssize_t>(0, read(file, &bytes[0], bytes.size()))));
    close(file);
    EXPECT_EQ(bytes, "victim's bytes\n");
  }
}

// One panel shared by the three framebuffer cases, which differ only in where the link stands.
const SimPanel panel;

INSTANTIATE_TEST_SUITE_P(
    Paths, SimDeviceLink,
    ::testing::Values(LinkedDevice{"Framebuffer", "/dev/fb", false,
                                   [](const std::string& r) { return createSimFramebuffer(r, panel); }},
                      LinkedDevice{"ScreenInfo", "/dev/fb.info", false,
                                   [](const std::string& r) { return createSimFramebuffer(r, panel); }},
                      LinkedDevice{"ScreenInfoBeingWritten", "/dev/fb.info.new", false,
                                   [](const std::string& r) { return createSimFramebuffer(r, panel); }},
                      LinkedDevice{"Calibration", "/mnt/flash/sysfile/cal", false,
                                   [](const std::string& r) { return writeSimCalibration(r, simDefaultCalibration); }},
                      LinkedDevice{"TouchFile", "/dev/ts", false,
                                   [](const std::string& r) {
                                     // The character driver's record is written as a file at the
                                     // device path, not through a FIFO writer.
                                     return writeSimTouchFile(r, TouchDriver::Character, touchRecord(255, 1, 1));
                                   }},
                      LinkedDevice{"TouchFifo", "/dev/ts", true,
                                   [](const std::string& r) {
                                     // Building the writer opens the device path; the tap is what
                                     // would send a record through a link.
                                     SimTouchWriter pen(r, simTouchScreen(TouchDriver::Character, 480, 272, false));
                                     return pen.tap(10, 10);
                                   }},
                      LinkedDevice{"EventFifo", "/dev/input/event0", true,
                                   [](const std::string& r) {
                                     SimTouchWriter pen(r, simTouchScreen(TouchDriver::Event, 480, 272, false));
                                     return pen.tap(10, 10);
                                   }}),
    [](const ::testing::TestParamInfo<LinkedDevice>& info) { return std::string(info.param.name); });

}  // namespace
