/*
 * Tests the touch reader through the simulated devices. openTouch picks the character or event
 * driver, loads and checks the calibration file for the event driver, and opens the device
 * read-only and non-blocking; readTouch turns whole records into the global touchSample;
 * closeTouch and drainTouch empty the device. All these share globals, touchSample, touchDevice,
 * touchDriver, touchCalibration and canvas, which the fixture resets after each test and the
 * looping tests reset per case. Most tests first call openDevice, which makes the FIFO and
 * calibration, builds a writer and only then opens the reader, then write raw records and compare
 * each sample with panel pixels worked out from the calibration.
 */
#include "input/touch.h"
#include "input/touch_internal.h"

#include "display/canvas.h"
#include "simdev/sim_touch.h"
#include "sim_root.h"
#include "touch_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// Raw X falls from 3900 to 200 and raw Y from 3800 to 250, so rawX0 and rawY0 land near the far
// edges, 465 and 257 on a 480 x 272 panel, and rawX1 and rawY1 land on 15.
constexpr TouchCalibration calibration = {3900, 200, 3800, 250};

// The file holds the four 32-bit fields as raw bytes, 16 in all; the cases below trim or pad these
// bytes.
std::string calibrationBytes(const TouchCalibration& c) { return std::string(reinterpret_cast<const char*>(&c), 16); }

// Each helper gives one event record of the kind the event driver reads: an X or Y reading, the
// touch button, or the record that ends a report.
std::string absX(int32_t raw) { return inputEventRecord(eventAbsolute, absoluteX, raw); }
std::string absY(int32_t raw) { return inputEventRecord(eventAbsolute, absoluteY, raw); }
std::string button(int32_t value) { return inputEventRecord(eventKey, buttonTouch, value); }
std::string endOfReport() { return inputEventRecord(eventSync, syncReport, 0); }

::testing::AssertionResult sampleIs(int pressure, int x, int y) {
  // Compares all three fields and names both samples on failure, which EXPECT_TRUE alone would
  // not.
  if (touchSample.pressure == pressure && touchSample.x == x && touchSample.y == y)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "sample (" << touchSample.pressure << ", " << touchSample.x << ", "
                                       << touchSample.y << "), wanted (" << pressure << ", " << x << ", " << y << ")";
}

// Tells whether a file was opened while it was watched.
class OpenWatch {
 public:
  // Non-blocking, so opened() returns at once when no event has arrived.
  explicit OpenWatch(const std::string& path) : descriptor_(inotify_init1(IN_NONBLOCK)) {
    // Only opens are watched; a failed watch is reported by watching() so a test can stop before
    // trusting opened().
    watching_ = inotify_add_watch(descriptor_, path.c_str(), IN_OPEN) >= 0;
  }
  ~OpenWatch() { close(descriptor_); }
  bool watching() const { return watching_; }
  bool opened() const {
    char events[4096];
    // A read that returns no bytes, as when nothing is queued, means the file was not opened since
    // the watch began.
    return read(descriptor_, events, sizeof events) > 0;
  }

 private:
  int descriptor_;
  bool watching_ = false;
};

// The device as a FIFO kept open for writing, as a driver holds it, and opened by the game.
SimTouchWriter openDevice(const SimRoot& root, SimTouchDriver driver) {
  // The FIFO is made only when absent, so a test may prepare the device itself first.
  if (!root.exists(simTouchDevice(driver))) root.makeFifo(simTouchDevice(driver));
  // Only drivers whose table entry is calibrated get a calibration file; for the character driver
  // none is written.
  if (touchDriverEntry(driver).calibrated) writeSimCalibration(root.root(), calibration);
  // The writer is built before openTouch, so the reader finds a FIFO already held for writing and
  // its reads give EAGAIN, not end-of-stream.
  SimTouchWriter writer(root.root(),
                        simTouchScreen(driver, canvas.page.width, canvas.page.height, canvas.rotate90, calibration));
  EXPECT_TRUE(writer.isOpen());
  EXPECT_TRUE(openTouch());
  return writer;
}

class TouchTest : public TouchFixture {
 protected:
  // Shadows the free helper so fixture tests use the fixture's own root.
  SimTouchWriter openDevice(SimTouchDriver driver) { return ::openDevice(sim, driver); }
};

// A driver that never ends a report: each record counts as it comes.
TEST_F(TouchTest, EventDriverWithoutReportEndsGivesASampleOnceBothAxesArrivedThenEveryAxis) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  ASSERT_EQ(touchDriver, TouchDriver::Event);

  // The press and X give no sample while Y is still unknown, which sampleIs shows as -1; rawX1
  // gives x 15.
  device.write(button(1) + absX(calibration.rawX1));
  EXPECT_FALSE(readTouch());
  EXPECT_TRUE(sampleIs(255, 15, -1));
  // rawY0 gives y 272 - 15 = 257, and with both axes known a sample comes.
  device.write(absY(calibration.rawY0));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 15, 257));

  // From now on each single axis record gives a sample at once, with the other axis kept.
  device.write(absX(calibration.rawX0));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 465, 257));
  device.write(absY(calibration.rawY1));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 465, 15));
  EXPECT_FALSE(readTouch());
}

// Drivers that end their reports, in the ways real ones lay them out. With the calibration
// {465, 15, 257, 15} a raw reading is the panel pixel itself.
struct ReportCase {
  const char* name;
  // Written as event0.abs, which openTouch reads for the axes' starting positions.
  const char* readingsAtOpen;  // what the driver answers when asked at open; null: nothing
  // Written as a plain file, so the reader meets its end after the last record.
  std::string records;
  // With the identity calibration the expected positions are the raw readings themselves, e.g.
  // absX(100) gives x 100.
  std::vector<Sample> samples;
};

// Each report gives at most one sample, built from its records in order; records without a report
// end are held back.
TEST_F(TouchTest, EventDriverIsReadAWholeReportAtATime) {
  const std::string end = endOfReport();
  const ReportCase cases[] = {
      {"a tap in one report",
       nullptr,
       button(1) + absX(100) + absY(50) + button(0) + end,
       {{255, 100, 50}, {0, 100, 50}}},
      {"the pen moved and lifted in one report",
       nullptr,
       button(1) + absX(100) + absY(50) + end + absX(120) + button(0) + end,
       {{255, 100, 50}, {0, 120, 50}}},
      {"axes while the pen is up give nothing, a press there takes them",
       nullptr,
       absX(100) + absY(50) + end + absX(110) + end + button(1) + end + button(0) + end,
       {{255, 110, 50}, {0, 110, 50}}},
      {"records of other kinds leave a report unchanged",
       "ABS_X 200\nABS_Y 150\n",
       button(1) + inputEventRecord(eventAbsolute, 24, 900) + inputEventRecord(eventKey, 331, 1) + end +
           inputEventRecord(eventAbsolute, 24, 0) + end + button(0) + end,
       {{255, 200, 150}, {0, 200, 150}}},
      // Without a reading the press has no place: only the lift is given, with its axes unknown.
      {"a tap with no position anywhere", nullptr, button(1) + end + button(0) + end, {{0, -1, -1}}},
      {"one axis known at open",
       "ABS_X 200\n",
       button(1) + end + absY(40) + end + button(0) + end,
       {{255, 200, 40}, {0, 200, 40}}},
  };
  // Each case has its own root and a cleared sample, since the fixture clears it only once per
  // test.
  for (const ReportCase& c : cases) {
    SimRoot root;
    touchSample = {};
    root.writeFile("/dev/input/event0", c.records);
    const TouchCalibration identity = {465, 15, 257, 15};
    ASSERT_TRUE(writeSimCalibration(root.root(), identity));
    if (c.readingsAtOpen) root.writeFile("/dev/input/event0.abs", c.readingsAtOpen);
    ASSERT_TRUE(openTouch()) << c.name;
    EXPECT_EQ(readSamples(), c.samples) << c.name;
    closeTouch();
  }
}

// A report the driver has not ended yet waits for its end, however the reads fall.
TEST_F(TouchTest, ReportSplitBetweenReadsIsTakenWhole) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  // One whole report: the press at rawX1 and rawY0, which the calibration puts at (15, 257).
  device.write(button(1) + absX(calibration.rawX1) + absY(calibration.rawY0) + endOfReport());
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 15, 257));
  // The X record alone is a report not yet ended, so no sample and the sample keeps (15, 257).
  device.write(absX(calibration.rawX0));
  EXPECT_FALSE(readTouch());
  EXPECT_TRUE(sampleIs(255, 15, 257));
  // Once the report ends, the X held from the read before and this Y make one sample at (465, 15).
  device.write(absY(calibration.rawY1) + endOfReport());
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 465, 15));
  EXPECT_FALSE(readTouch());
}

TEST_F(TouchTest, PenUpKeepsTheLastPosition) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  // No report end here, so each record is taken as it comes: one sample once both axes are known,
  // one for the lift.
  device.write(button(1) + absX(calibration.rawX1) + absY(calibration.rawY0) + button(0));
  ASSERT_TRUE(readTouch());
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(0, 15, 257));

  // A pen-down with no position before the lift leaves both axes unknown.
  device.write(button(1) + button(0));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(0, -1, -1));
}

TEST_F(TouchTest, AxisBeforeAnyPenDownIsASampleAtOnce) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  // An axis record before any press gives a pen-up sample at once; rawX0 gives x 465 and y stays 0
  // from the cleared sample.
  device.write(absX(calibration.rawX0));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(0, 465, 0));
}

TEST_F(TouchTest, OnlyThePenRecordsCount) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  // Records with other codes, and an X code under another record type, are skipped; only the last
  // two records set the position, rawX1 and rawY1, both 15.
  device.write(button(1) + inputEventRecord(eventAbsolute, 24, 900) + inputEventRecord(eventKey, 331, 0) +
               inputEventRecord(2, absoluteX, 500) + absX(calibration.rawX1) + absY(calibration.rawY1));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(255, 15, 15));
}

struct AxisCase {
  int32_t value;
  int32_t c0;
  int32_t c1;
  int span;
  int expected;
};

// Worked for the middle case: 480 - (450 * (2050 - 200) / 3700 + 15) = 480 - (225 + 15) = 240.
TEST(CalibrateAxisTest, EndsMarginsAndClamping) {
  const AxisCase cases[] = {
      {200, 200, 3900, 480, 465},             // c0 gives A - 15
      {3900, 200, 3900, 480, 15},             // c1 gives 15
      {2050, 200, 3900, 480, 240},            // the middle
      {9000, 200, 3900, 480, 0},              // far beyond c1
      {-9000, 200, 3900, 480, 480},           // far below c0
      {3900, 3900, 200, 272, 257},            // an axis running the other way
      {0x10000 + 200, 200, 3900, 480, 465},   // only the low 16 bits are the reading
      {0xff00, 0, 100, 272, 272},             // and they are signed: -256 lies below c0
      {100, INT32_MIN, INT32_MAX, 480, 240},  // far calibration points do not overflow
  };
  // Calibrates each case directly, without a device.
  for (const AxisCase& c : cases)
    EXPECT_EQ(calibrateAxis(c.value, c.c0, c.c1, c.span), c.expected)
        << "value " << c.value << ", c0 " << c.c0 << ", c1 " << c.c1 << ", span " << c.span;
}

TEST_F(TouchTest, CalibrationEndsThroughTheDevice) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  // Seven records give five samples: the first comes once Y is known, and each record after it
  // moves one axis.
  device.write(button(1) + absX(calibration.rawX0) + absY(calibration.rawY1) + absX(calibration.rawX1) +
               absY(calibration.rawY0) + absX(-20000) + absY(20000));
  // -20000 lies past rawX1, so x clamps to 0; 20000 lies past rawY0, so y clamps to 272.
  const int expected[][2] = {{465, 15}, {15, 15}, {15, 257}, {0, 257}, {0, 272}};
  for (const auto& position : expected) {
    ASSERT_TRUE(readTouch());
    EXPECT_TRUE(sampleIs(255, position[0], position[1]));
  }
}

// calibration = {3900, 200, 3800, 250}. An axis of span A takes rawX0 or rawY0 to A - 15 and the
// raw reading 1000 to A - ((A - 30) * (1000 - c0) / (c1 - c0) + 15); turned, x spans yres and y
// spans xres. Upright: 450 * 2900 / 3700 = 352 and 242 * 2800 / 3550 = 190; turned on a 240 x 320
// panel: 290 * 2900 / 3700 = 227 and 210 * 2800 / 3550 = 165.
TEST_F(TouchTest, EachAxisIsCalibratedAgainstThePanelSideItRunsAlong) {
  // Per panel: the pixels rawX0 and rawY0 give, and those raw 1000 gives on each axis.
  const struct {
    uint32_t xres, yres;
    bool quarterTurn;
    int x0, y0;
    int x1000, y1000;
  } panels[] = {
      {480, 272, false, 465, 257, 480 - 367, 272 - 205},
      {240, 320, true, 305, 225, 320 - 242, 240 - 180},
  };
  for (const auto& panel : panels) {
    SCOPED_TRACE(testing::Message() << panel.xres << "x" << panel.yres << (panel.quarterTurn ? " turned" : ""));
    SimRoot root;
    canvas.page.width = static_cast<int>(panel.xres);
    canvas.page.height = static_cast<int>(panel.yres);
    canvas.rotate90 = panel.quarterTurn;
    SimTouchWriter device = ::openDevice(root, SimTouchDriver::Event);
    // The first sample needs both axes; absX(1000) then moves x alone and absY(1000) moves y, so
    // each axis is checked on its own against its side.
    device.write(button(1) + absX(calibration.rawX0) + absY(calibration.rawY0) + absX(1000) + absY(1000));
    ASSERT_TRUE(readTouch());
    EXPECT_TRUE(sampleIs(255, panel.x0, panel.y0));
    ASSERT_TRUE(readTouch());
    EXPECT_TRUE(sampleIs(255, panel.x1000, panel.y0));
    ASSERT_TRUE(readTouch());
    EXPECT_TRUE(sampleIs(255, panel.x1000, panel.y1000));
    closeTouch();
  }
}

TEST_F(TouchTest, BothDevicesAreOpenedReadOnlyWithoutBlocking) {
  // Loops over every driver in the table, each in its own root.
  for (const TouchDriver driver : touchDrivers) {
    SimRoot root;
    SimTouchWriter device = ::openDevice(root, driver);
    ASSERT_NE(touchDevice, -1);
    const int flags = fcntl(touchDevice, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << simTouchDevice(driver);
    EXPECT_NE(flags & O_NONBLOCK, 0) << simTouchDevice(driver);
    // Keeps O_NONBLOCK set even when the expectation above failed.
    fcntl(touchDevice, F_SETFL, flags | O_NONBLOCK);  // so that closing does not wait on a failure
    closeTouch();
  }
}

struct CalibrationFileCase {
  const char* name;
  std::string bytes;
  bool accepted;
};

TEST_F(TouchTest, CalibrationFileNeedsSixteenBytesAndTwoSpans) {
  const std::string whole = calibrationBytes(calibration);
  // Bytes after the first 16 are ignored; fewer than 16, or equal end readings on an axis, leave
  // the file refused.
  const CalibrationFileCase cases[] = {
      {"16 bytes", whole, true},
      {"17 bytes", whole + "x", true},
      {"15 bytes", whole.substr(0, 15), false},
      {"empty", "", false},
      {"no x span", calibrationBytes({500, 500, 3800, 250}), false},
      {"no y span", calibrationBytes({3900, 200, -7, -7}), false},
  };
  // The FIFO stays for every case, so only the calibration file decides whether the open succeeds.
  sim.makeFifo("/dev/input/event0");
  for (const CalibrationFileCase& c : cases) {
    // The log is removed each time, so only this case's open is compared.
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    sim.writeFile("/mnt/flash/sysfile/cal", c.bytes);
    // Cleared so the memcmp shows the calibration was loaded by this open.
    touchCalibration = {};
    EXPECT_EQ(openTouch(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(std::memcmp(&touchCalibration, &calibration, sizeof calibration), 0) << c.name;
      EXPECT_EQ(touchDriver, TouchDriver::Event) << c.name;
      EXPECT_EQ(sim.log(), "") << c.name;
    } else {
      // A refused calibration file also closes the event device already opened.
      EXPECT_EQ(touchDevice, -1) << c.name;
      EXPECT_EQ(sim.log(), "### Error reading calibration file!\n") << c.name;
    }
    closeTouch();
  }
}

TEST_F(TouchTest, CalibrationFileThatIsNoRegularFileIsRefused) {
  sim.makeFifo("/dev/input/event0");
  sim.makeFifo("/mnt/flash/sysfile/cal");  // no writer: an ordinary open waits for ever
  EXPECT_FALSE(openTouch());
  sim.remove("/mnt/flash/sysfile/cal");
  // A link to a character device is no regular file either, and is refused the same way.
  ASSERT_EQ(symlink("/dev/urandom", sim.path("/mnt/flash/sysfile/cal").c_str()), 0);
  EXPECT_FALSE(openTouch());
  EXPECT_EQ(touchDevice, -1);
  // One log line for each failed open.
  EXPECT_EQ(sim.log(), "### Error reading calibration file!\n### Error reading calibration file!\n");
}

TEST_F(TouchTest, MissingCalibrationFileClosesTheEventDevice) {
  sim.makeFifo("/dev/input/event0");
  EXPECT_FALSE(openTouch());
  EXPECT_EQ(touchDevice, -1);
  EXPECT_EQ(sim.log(), "### Error reading calibration file!\n");
}

TEST_F(TouchTest, NoDeviceAtAll) {
  EXPECT_FALSE(openTouch());
  EXPECT_EQ(touchDevice, -1);
  // Checked after the log: a read with no device open gives no sample.
  EXPECT_EQ(sim.log(), "### Error opening ts!\n");
  EXPECT_FALSE(readTouch());
}

struct TornCase {
  SimTouchDriver driver;
  std::string firstPiece;
  std::string secondPiece;
  TouchSample expected;  // after the first piece: the records before the tear
};

// A driver delivers whole records; a piece of one is dropped, whatever follows it, so that the
// next whole record is read in step.
TEST_F(TouchTest, PieceOfARecordIsDroppedNotCompleted) {
  // The three records of a press with a position; a tear can fall within any of them.
  const std::string down = button(1) + absX(calibration.rawX1) + absY(calibration.rawY0);
  const std::string charRecord = touchRecord(300, -3, 5000);
  // A sample no record here would give, so any change a torn piece made would show.
  const TouchSample before = {77, 66, 55, 0};
  const TornCase cases[] = {
      {SimTouchDriver::Character, charRecord.substr(0, 3), charRecord.substr(3), before},
      {SimTouchDriver::Character, charRecord.substr(0, 7), charRecord.substr(7), before},
      {SimTouchDriver::Event, down.substr(0, 7), down.substr(7), before},
      {SimTouchDriver::Event, down.substr(0, 40), down.substr(40), {255, 15, -1, 0}},
  };
  for (const TornCase& c : cases) {
    SimRoot root;
    SimTouchWriter device = ::openDevice(root, c.driver);
    touchSample = before;
    device.write(c.firstPiece);
    EXPECT_FALSE(readTouch()) << c.firstPiece.size();
    // Only the first 8 bytes of the sample are compared, the fields set by the records before the
    // tear.
    EXPECT_EQ(std::memcmp(&touchSample, &c.expected, 8), 0) << c.firstPiece.size();
    device.write(c.secondPiece);
    // The second piece, the rest of the torn record, is dropped too, not joined to the first.
    EXPECT_FALSE(readTouch()) << c.firstPiece.size();
    EXPECT_EQ(std::memcmp(&touchSample, &c.expected, 8), 0) << c.firstPiece.size();

    // A whole lift after the tear must be read in step and give pressure 0, and nothing may follow
    // it.
    device.write(c.driver == SimTouchDriver::Character ? touchRecord(0, 1, 2) : button(0) + endOfReport());
    ASSERT_TRUE(readTouch()) << c.firstPiece.size();
    EXPECT_EQ(touchSample.pressure, 0);
    EXPECT_FALSE(readTouch());
    closeTouch();
  }
}

// The writer dies mid-record and another one takes over: the torn piece shifts nothing.
TEST_F(TouchTest, RecordTornByAWriterThatWentAwayLeavesTheNextWriterInStep) {
  // For each driver: a writer closes after the first five bytes of a record, and a second writer
  // then opens the same FIFO.
  for (const TouchDriver driver : touchDrivers) {
    SimRoot root;
    touchSample = {};
    SimTouchWriter first = ::openDevice(root, driver);
    const std::string record = driver == SimTouchDriver::Character ? touchRecord(255, 10, 20) : button(1);
    first.write(record.substr(0, 5));
    first.close();
    // The torn piece is dropped, giving no sample.
    EXPECT_FALSE(readTouch());
    EXPECT_FALSE(readTouch());  // the writer is gone: the read returns 0
    SimTouchWriter second(root.root(),
                          simTouchScreen(driver, canvas.page.width, canvas.page.height, canvas.rotate90, calibration));
    second.write(driver == SimTouchDriver::Character ? touchRecord(0, 30, 40) : button(0));
    ASSERT_TRUE(readTouch());
    // The event lift has no axis read in this session, so its position is the (0, 0) touchSample
    // was cleared to at the start.
    EXPECT_TRUE(driver == SimTouchDriver::Character ? sampleIs(0, 30, 40) : sampleIs(0, 0, 0));
    EXPECT_FALSE(readTouch());
    closeTouch();
  }
}

// The character device is taken first when both devices exist, and then neither the event device
// nor the calibration file is opened.
TEST_F(TouchTest, WithTheCharacterDeviceTheEventDeviceAndCalibrationAreNeverOpened) {
  sim.makeFifo("/dev/ts");
  sim.makeFifo("/dev/input/event0");
  writeSimCalibration(sim.root(), calibration);
  const OpenWatch event(sim.path("/dev/input/event0"));
  const OpenWatch calibrationFile(sim.path("/mnt/flash/sysfile/cal"));
  const OpenWatch characterDevice(sim.path("/dev/ts"));
  ASSERT_TRUE(event.watching() && calibrationFile.watching() && characterDevice.watching());

  ASSERT_TRUE(openTouch());
  EXPECT_EQ(touchDriver, TouchDriver::Character);
  EXPECT_TRUE(characterDevice.opened());
  EXPECT_FALSE(event.opened());
  EXPECT_FALSE(calibrationFile.opened());
}

TEST_F(TouchTest, SecondOpenKeepsTheDeviceAndReadsNothing) {
  SimTouchWriter device = openDevice(SimTouchDriver::Event);
  const int first = touchDevice;
  const OpenWatch calibrationFile(sim.path("/mnt/flash/sysfile/cal"));
  // Removing the device shows a second openTouch keeps the open descriptor rather than opening the
  // path again.
  sim.remove("/dev/input/event0");
  EXPECT_TRUE(openTouch());
  EXPECT_EQ(touchDevice, first);
  EXPECT_FALSE(calibrationFile.opened());
  EXPECT_EQ(sim.log(), "");
}

TEST_F(TouchTest, CloseDrainsAndLeavesNothingToRead) {
  // Closing with nothing open leaves touchDevice at -1.
  closeTouch();
  EXPECT_EQ(touchDevice, -1);

  SimTouchWriter device = openDevice(SimTouchDriver::Character);
  device.write(touchRecord(255, 10, 20) + touchRecord(0, 30, 40));
  // Closing drains the records still waiting, so the sample is the last one, (0, 30, 40).
  closeTouch();
  EXPECT_EQ(touchDevice, -1);
  EXPECT_TRUE(sampleIs(0, 30, 40));
  // Written after the close, so it waits in the FIFO that the writer still holds.
  device.write(touchRecord(255, 1, 1));
  EXPECT_FALSE(readTouch());
  // With nothing open, neither a read nor a drain gives anything.
  EXPECT_EQ(drainTouch(), 0);

  ASSERT_TRUE(openTouch());
  // Reopening finds the record written while closed; the drain takes it, returns 1 and leaves it
  // in the sample.
  EXPECT_EQ(drainTouch(), 1);
  EXPECT_TRUE(sampleIs(255, 1, 1));
}

// The main loop's mapping of a sample to the virtual screen.
Point tapOf(const TouchSample& sample) {
  // Turned, the sample's x runs along the page's height, so the divisors swap.
  const double width = canvas.rotate90 ? canvas.page.height : canvas.page.width;
  const double height = canvas.rotate90 ? canvas.page.width : canvas.page.height;
  // The 0.5 maps each pixel's middle, so the last pixel still lands inside the virtual width.
  return {static_cast<int>((sample.x + 0.5) * canvas.virtualWidth / width),
          static_cast<int>((sample.y + 0.5) * canvas.virtualHeight / height)};
}

struct PanelCase {
  uint32_t xres;
  uint32_t yres;
  bool quarterTurn;
};

TEST_F(TouchTest, FarCornerReachesTheExitPictureOnEveryPanel) {
  // Two upright and two turned panels of different sizes; the tap must land in the same box of the
  // virtual screen on each.
  const PanelCase panels[] = {{480, 272, false}, {240, 320, true}, {272, 480, true}, {320, 240, false}};
  for (const PanelCase& panel : panels) {
    SimRoot root;
    canvas.page.width = static_cast<int>(panel.xres);
    canvas.page.height = static_cast<int>(panel.yres);
    canvas.rotate90 = panel.quarterTurn;
    SimTouchWriter device = ::openDevice(root, SimTouchDriver::Event);
    // rawX0 and rawY0 lie at the far corner on every panel.
    device.write(button(1) + absX(calibration.rawX0) + absY(calibration.rawY0));
    ASSERT_TRUE(readTouch());
    const Point tap = tapOf(touchSample);
    EXPECT_TRUE(tap.x >= 376 && tap.x <= 398 && tap.y >= 232 && tap.y <= 254)
        << panel.xres << "x" << panel.yres << (panel.quarterTurn ? " turned" : "") << ": sample (" << touchSample.x
        << ", " << touchSample.y << ") taps (" << tap.x << ", " << tap.y << ")";
    closeTouch();
  }
}

TEST_F(TouchTest, CharacterDeviceSamplesIgnoreTheTurn) {
  canvas.page.width = 240;
  canvas.page.height = 320;
  canvas.rotate90 = true;
  SimTouchWriter device = openDevice(SimTouchDriver::Character);
  // The character driver's positions are taken as they come, so 239 and 319 stay as given on the
  // turned panel.
  device.write(touchRecord(200, 239, 319));
  ASSERT_TRUE(readTouch());
  EXPECT_TRUE(sampleIs(200, 239, 319));
}

TEST_F(TouchTest, MapToVirtualUsesThePanelSize) {
  // The panel's far corner, 479 and 271 on the fixture's 480 x 272 page.
  touchSample = {255, 479, 271, 0};
  mapTouchToVirtual();
  EXPECT_EQ(touchVirtualX, 399);
  EXPECT_EQ(touchVirtualY, 255);
}

}  // namespace
