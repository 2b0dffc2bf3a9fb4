/*
 * Drives the framebuffer module against a simulated device kept under a SimRoot. Each test shapes
 * the simulated panel with createPanel or changeInfo, opens it with openFramebuffer, then checks
 * the module's globals (fbDevice, fbVarInfo, fbMemory, canvas) and what the simulated panel shows.
 * Refusals are judged by the exact lines in the simulated debug log, and an empty log means
 * nothing was complained about. The store, the device and the canvas are globals, so the fixture
 * resets them around every test, and looping tests remove the log and close the device between
 * cases.
 */
#include "display/framebuffer.h"
#include "display/framebuffer_internal.h"

#include "config/properties.h"
#include "display/draw.h"
#include "simdev/page_png.h"
#include "simdev/sim_framebuffer.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FramebufferTest : public ::testing::Test {
 protected:
  // Root of the simulated device tree; every sim helper takes its root() to find the device node,
  // the pixel file, the environment file and the log.
  SimRoot sim;

  void SetUp() override { resetPropertyStore(); }
  void TearDown() override {
    closeFramebuffer();
    // closeFramebuffer alone leaves the canvas as it was (OpenReadsThePanelAndTheSettings checks
    // that virtualWidth stays 400), so the canvas is cleared here to keep rotations and page
    // pointers out of the next test.
    canvas = Canvas{};
    resetPropertyStore();
  }

  // An ASSERT in a void helper ends only the helper; the calling test goes on after a failed
  // create.
  void createPanel(const SimPanel& panel) { ASSERT_TRUE(createSimFramebuffer(sim.root(), panel)); }
  // A failed read is reported, but a default SimFbInfo is still returned.
  SimFbInfo info() const {
    SimFbInfo current;
    EXPECT_TRUE(readSimFramebufferInfo(sim.root(), current));
    return current;
  }
  // Read, edit, write back: the change edits only the fields it names, so each case keeps the rest
  // of the panel. Being a plain function pointer, it takes only captureless lambdas.
  void changeInfo(void (*change)(SimFbInfo&)) const {
    SimFbInfo current = info();
    change(current);
    ASSERT_TRUE(writeSimFramebufferInfo(sim.root(), current));
  }
  // Size of the simulated pixel file, which plays the driver's memory; -1 when stat fails, so a
  // missing file never equals an expected size.
  long pixelFileSize() const {
    struct stat status;
    return stat(simFramebufferPath(sim.root()).c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
  }
};

// The default SimPanel is 480 x 272 at 16 bits with two pages: rows of 480 * 2 = 960 bytes, memory
// of 480 * 544 * 2 = 522240 bytes.
TEST_F(FramebufferTest, OpenReadsThePanelAndTheSettings) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  EXPECT_NE(fbDevice, -1);
  EXPECT_EQ(fbVarInfo.xres, 480u);
  EXPECT_EQ(fbVarInfo.yres, 272u);
  EXPECT_EQ(fbFixInfo.line_length, 960u);
  EXPECT_EQ(fbMemoryLength, 480u * 544u * 2u);
  EXPECT_FALSE(canvas.rotate90);
  // The setting decided at open is written back: with nothing stored, a landscape panel stores
  // "0".
  EXPECT_STREQ(getProperty("P_ROT90", "x"), "0");
  // With no environment file the virtual screen is 400 x 256.
  EXPECT_EQ(canvas.virtualWidth, 400);
  EXPECT_EQ(canvas.virtualHeight, 256);
  EXPECT_EQ(sim.log(), "");

  uint8_t* const memory = fbMemory;
  // With double buffering the canvas starts 272 rows of 960 bytes into the mapping, on the second
  // page.
  EXPECT_EQ(canvas.page.base, memory + 272 * 960) << "drawing goes to the page not on show";
  const int device = fbDevice;
  // Reopening while open, now without double buffering, keeps the descriptor and the mapping and
  // only moves the canvas.
  EXPECT_TRUE(openFramebuffer(false));
  EXPECT_FALSE(doubleBuffering);
  EXPECT_EQ(canvas.page.base, memory) << "drawing goes to the page on show";
  EXPECT_EQ(fbMemory, memory);
  EXPECT_EQ(fbDevice, device);

  closeFramebuffer();
  EXPECT_EQ(fbDevice, -1);
  EXPECT_EQ(canvas.virtualWidth, 400);
}

// The quarter turn defaults on when width <= height (240 x 320, and the square 320 x 320) and off
// for 480 x 272. A stored value decides it and is kept as written: "1abc" turns it on, "2" leaves
// it off.
TEST_F(FramebufferTest, QuarterTurnDefaultsOnForPortraitPanelsOnly) {
  const struct {
    int width, height;
    const char* stored;
    bool quarterTurn;
    const char* storedAfter;
  } cases[] = {
      {240, 320, nullptr, true, "1"},   {320, 320, nullptr, true, "1"}, {480, 272, nullptr, false, "0"},
      {480, 272, "1abc", true, "1abc"}, {240, 320, "2", false, "2"},
  };
  for (const auto& c : cases) {
    // Emptied per case, so the value written back by the previous open is not taken as this case's
    // stored one.
    resetPropertyStore();
    if (c.stored) setProperty("P_ROT90", c.stored);
    createPanel(SimPanel{c.width, c.height, 16, 2});
    ASSERT_TRUE(openFramebuffer(true));
    EXPECT_EQ(canvas.rotate90, c.quarterTurn) << c.width << "x" << c.height << " " << (c.stored ? c.stored : "unset");
    EXPECT_STREQ(getProperty("P_ROT90", "x"), c.storedAfter);
    closeFramebuffer();
  }
}

// Without createPanel there is no device: the open fails with no log line.
TEST_F(FramebufferTest, MissingDeviceFailsQuietly) {
  EXPECT_FALSE(openFramebuffer(true));
  EXPECT_EQ(fbDevice, -1);
  EXPECT_EQ(sim.log(), "");
}

// Each case makes one driver query fail or reports 24 bits. The open must fail, leave fbDevice at
// -1 and log the exact reason; the two query failures end in a blank line.
TEST_F(FramebufferTest, RefusedOpenLogsWhyAndLeavesTheDeviceClosed) {
  const struct {
    const char* name;
    void (*change)(SimFbInfo&);
    const char* log;
  } cases[] = {
      {"fixed query", [](SimFbInfo& i) { i.failFix = true; }, "### Error reading fixed information.\n\n"},
      {"variable query", [](SimFbInfo& i) { i.failVar = true; }, "### Error reading variable information.\n\n"},
      {"24-bit panel",
       [](SimFbInfo& i) {
         i.bitsPerPixel = 24;
         // The row length matches 24 bits, so only the depth is refused.
         i.lineLength = 480 * 3;
       },
       "### Framebuffer depth of 24 bits is not supported, use 16 or 32.\n"},
  };
  for (const auto& c : cases) {
    // Removed per case so sim.log() holds only this case's lines.
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    createPanel(SimPanel{});
    changeInfo(c.change);
    EXPECT_FALSE(openFramebuffer(true)) << c.name;
    EXPECT_EQ(fbDevice, -1) << c.name;
    EXPECT_EQ(sim.log(), c.log) << c.name;
  }
}

// smemLen covers both pages, so the size checks pass. /dev/fb is then replaced by a FIFO, which
// cannot be memory-mapped, so only the mapping fails.
TEST_F(FramebufferTest, FailedMappingIsAFailedOpen) {
  createPanel(SimPanel{});
  changeInfo([](SimFbInfo& i) { i.smemLen = 480 * 544 * 2; });
  sim.remove("/dev/fb");
  sim.makeFifo("/dev/fb");
  EXPECT_FALSE(openFramebuffer(true));
  EXPECT_EQ(fbDevice, -1);
  EXPECT_EQ(fbMemory, nullptr);
  EXPECT_EQ(sim.log(), "### Error mapping framebuffer memory.\n");
}

// Screens as a driver could describe them on the 480 x 272 panel (a file of two pages, 522240
// bytes): every one that drawing would leave is refused with one line before the first frame, and
// a whole frame drawn and presented afterwards touches nothing. The simulated driver, like a real
// one, maps no further than its memory, its pixel file.
TEST_F(FramebufferTest, ScreenDrawingWouldLeaveIsAFailedOpen) {
  // Each case edits the driver's description and may cut the pixel file. For example, rows of
  // 4294967295 bytes over 544 rows make 2336462208480 bytes against a 522240-byte file, and a pan
  // of 1000000 columns asks rows of 960 bytes to start 2000000 bytes in.
  const struct {
    const char* name;
    void (*change)(SimFbInfo&);
    off_t fileLength;  // 0: as made
    const char* log;   // empty: it opens
  } cases[] = {
      {"a mapping length past 32 bits, with a file long enough for what 32 bits make of it",
       [](SimFbInfo& i) {
         // Rows of 200000 bytes over 200000 rows make 40000000000 bytes, past 32 bits. The file of
         // 4294967295 bytes is long enough for that length cut to 32 bits, so only the full
         // product shows the overrun.
         i.xres = i.yres = i.xresVirtual = 100000;
         i.yresVirtual = i.lineLength = 200000;
       },
       4294967295,
       "### Framebuffer virtual screen of 40000000000 bytes does not fit the driver's memory of 4294967295 bytes.\n"},
      {"rows of 4 GiB", [](SimFbInfo& i) { i.lineLength = 4294967295; }, 0,
       "### Framebuffer virtual screen of 2336462208480 bytes does not fit the driver's memory of 522240 bytes.\n"},
      {"a pan offset far past the rows", [](SimFbInfo& i) { i.xoffset = 100000000; }, 0,
       "### Framebuffer rows of 960 bytes cannot hold 480 pixels of 16 bits from column 100000000.\n"},
      {"a pan offset into memory beyond the mapping", [](SimFbInfo& i) { i.xoffset = 1000000; }, 0,
       "### Framebuffer rows of 960 bytes cannot hold 480 pixels of 16 bits from column 1000000.\n"},
      {"rows shorter than the panel", [](SimFbInfo& i) { i.lineLength = 958; }, 0,
       "### Framebuffer rows of 958 bytes cannot hold 480 pixels of 16 bits from column 0.\n"},
      {"the page on show past the virtual screen", [](SimFbInfo& i) { i.yoffset = 273; }, 0,
       "### Framebuffer screen of 480 x 272 at 0, 273 lies outside its virtual screen of 480 x 544.\n"},
      {"a panel wider than the virtual screen",
       [](SimFbInfo& i) {
         // 1024-byte rows would hold 480 pixels, but a virtual width of 400 is narrower than the
         // panel, so the screen check refuses it on its own.
         i.xresVirtual = 400;
         i.lineLength = 1024;
       },
       0, "### Framebuffer screen of 480 x 272 at 0, 0 lies outside its virtual screen of 400 x 544.\n"},
      {"a panel of no rows", [](SimFbInfo& i) { i.yres = 0; }, 0,
       "### Framebuffer screen of 480 x 0 at 0, 0 lies outside its virtual screen of 480 x 544.\n"},
      {"a file shorter than the screen", [](SimFbInfo&) {}, 522239,
       "### Framebuffer virtual screen of 522240 bytes does not fit the driver's memory of 522239 bytes.\n"},
      {"a file shorter than the memory the driver tells", [](SimFbInfo& i) { i.smemLen = 522240; }, 522239,
       "### Error mapping framebuffer memory.\n"},
      {"rows padded past the panel, panned along them",
       [](SimFbInfo& i) {
         // 32 + 480 = 512 pixels of 2 bytes fill the 1024-byte rows exactly, and the file is cut
         // to 1024 * 544 bytes, exactly the virtual screen, so this case opens.
         i.xresVirtual = 512;
         i.lineLength = 1024;
         i.xoffset = 32;
       },
       1024 * 544, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    createPanel(SimPanel{});
    changeInfo(c.change);
    // Zero keeps the file createPanel made; otherwise truncate shortens the simulated memory.
    if (c.fileLength != 0) {
      ASSERT_EQ(truncate(simFramebufferPath(sim.root()).c_str(), c.fileLength), 0);
    }
    const bool opens = *c.log == '\0';
    EXPECT_EQ(openFramebuffer(true), opens);
    EXPECT_EQ(sim.log(), c.log);
    EXPECT_EQ(fbDevice != -1, opens);
    // Fills the whole 400 x 256 virtual screen (corners inclusive) white and presents it, whether
    // or not the open succeeded.
    fillRect(0, 0, 399, 255, 255, 255, 255, 255);
    presentFrame();
    if (opens) {
      SimPage page;
      ASSERT_TRUE(readSimPage(sim.root(), page));
      // Panel pixel 240, 136 is the middle of 480 x 272, and 0xFFFF is white at 16 bits.
      EXPECT_EQ(page.at(240, 136), 0xFFFFu);
    }
    closeFramebuffer();
  }
}

// A driver that tells another screen at a present: taken only when drawing by it stays inside
// the mapping.
TEST_F(FramebufferTest, PresentKeepsTheScreenWhenTheDriverTellsOneOutsideTheMapping) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  // After the open the driver reports a pan of 100000000 columns. The present refuses that screen,
  // keeps xoffset 0 and still returns 0.
  changeInfo([](SimFbInfo& i) { i.xoffset = 100000000; });
  EXPECT_EQ(presentFrame(), 0);
  EXPECT_EQ(fbVarInfo.xoffset, 0u);
  fillRect(0, 0, 399, 255, 255, 255, 255, 255);
  EXPECT_EQ(presentFrame(), 0);
  SimPage page;
  ASSERT_TRUE(readSimPage(sim.root(), page));
  EXPECT_EQ(page.at(240, 136), 0xFFFFu);
  EXPECT_EQ(sim.log(), "");
}

// A one-page driver (272 virtual rows) is asked for 544. The simulated driver grows its pixel file
// to match, so drawing goes to row 272.
TEST_F(FramebufferTest, OnePageScreenIsGrownForDoubleBuffering) {
  createPanel(SimPanel{480, 272, 16, 1});
  ASSERT_TRUE(openFramebuffer(true));
  EXPECT_TRUE(doubleBuffering);
  EXPECT_EQ(fbVarInfo.yres_virtual, 544u);
  EXPECT_EQ(info().yresVirtual, 544u);
  EXPECT_EQ(pixelFileSize(), 480L * 544 * 2);
  EXPECT_EQ(fbMemoryLength, 480u * 544u * 2u);
  EXPECT_EQ(drawRowOffset(), 272);
  EXPECT_EQ(sim.log(), "");
}

TEST_F(FramebufferTest, OnePageScreenTheDriverWillNotGrowTurnsDoubleBufferingOff) {
  createPanel(SimPanel{480, 272, 16, 1});
  // A failing put query leaves one page. The open still succeeds, maps only 480 * 272 * 2 bytes
  // and turns double buffering off.
  ASSERT_TRUE(setSimQueryFailing(sim.root(), SimFbQuery::PutVariableInfo, true));
  ASSERT_TRUE(openFramebuffer(true));
  EXPECT_FALSE(doubleBuffering);
  EXPECT_EQ(fbMemoryLength, 480u * 272u * 2u);
  EXPECT_EQ(drawRowOffset(), 0);
  EXPECT_EQ(sim.log(), "### Virtual screen holds one page only, double buffering off.\n");
}

// Without double buffering no second page is ever asked for.
TEST_F(FramebufferTest, OnePageScreenIsLeftAloneWithoutDoubleBuffering) {
  createPanel(SimPanel{480, 272, 16, 1});
  ASSERT_TRUE(openFramebuffer(false));
  EXPECT_EQ(info().yresVirtual, 272u);
  EXPECT_EQ(sim.log(), "");
}

// The mapping divides by each side, so 0 and below fall back; every size from 1 up is taken.
TEST_F(FramebufferTest, VirtualScreenSidesBelowOneFallBackToTheirDefault) {
  // A non-number such as "abc" gets the same below-1 line as 0. 2147483647 and the smallest sides,
  // 1 and 2, are taken as given.
  const struct {
    const char* environment;
    int width;
    int height;
    const char* log;
  } cases[] = {
      {"E_VIRTUALSCREEN.width=0\n", 400, 256, "### E_VIRTUALSCREEN.width: 0 is below 1, using 400.\n"},
      {"E_VIRTUALSCREEN.width=320\nE_VIRTUALSCREEN.height=-3\n", 320, 256,
       "### E_VIRTUALSCREEN.height: -3 is below 1, using 256.\n"},
      {"E_VIRTUALSCREEN.width=abc\nE_VIRTUALSCREEN.height=-2147483648\n", 400, 256,
       "### E_VIRTUALSCREEN.width: abc is below 1, using 400.\n"
       "### E_VIRTUALSCREEN.height: -2147483648 is below 1, using 256.\n"},
      {"E_VIRTUALSCREEN.width=2147483647\nE_VIRTUALSCREEN.height=2147483647\n", 2147483647, 2147483647, ""},
      // Beyond the range of the 32-bit device's long: the same on every build.
      {"E_VIRTUALSCREEN.width=4294967696\n", 2147483647, 256, ""},
      {"E_VIRTUALSCREEN.width=1\nE_VIRTUALSCREEN.height=2\n", 1, 2, ""},
      {"E_VIRTUALSCREEN.width=16\nE_VIRTUALSCREEN.height=8193\n", 16, 8193, ""},
  };
  // The panel is made once; each case rewrites the environment file and reopens, since the
  // settings are read at every open.
  createPanel(SimPanel{});
  for (const auto& c : cases) {
    // Emptied so no value from the previous case's environment carries over.
    resetPropertyStore();
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    sim.writeFile("/mnt/sdcard/Tarnok/environment.txt", c.environment);
    ASSERT_TRUE(openFramebuffer(true));
    EXPECT_EQ(sim.log(), c.log) << c.environment;
    EXPECT_EQ(canvas.virtualWidth, c.width) << c.environment;
    EXPECT_EQ(canvas.virtualHeight, c.height) << c.environment;
    closeFramebuffer();
  }
}

// Each present shows the page drawn last and moves drawing to the other: with row 272 on show
// drawing is at 0, and with 0 on show at 272. Three presents make three pans.
TEST_F(FramebufferTest, PresentFlipsThePagesAndDrawingFollows) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  EXPECT_EQ(drawRowOffset(), 272);
  for (const uint32_t onShow : {272u, 0u, 272u}) {
    EXPECT_EQ(presentFrame(), 0);
    EXPECT_EQ(simPageOnShowRow(sim.root()), onShow);
    EXPECT_EQ(drawRowOffset(), onShow == 0 ? 272 : 0);
    EXPECT_EQ(canvas.page.base, fbMemory + drawRowOffset() * 960) << "the canvas follows the present";
  }
  EXPECT_EQ(simPanCount(sim.root()), 3u);
  EXPECT_EQ(sim.log(), "");
}

// The canvas may be pages in memory while the device is closed: presenting then leaves it alone.
TEST_F(FramebufferTest, ClosedFramebufferPresentsNothing) {
  // The canvas is given values without an open device; presentFrame returns -1 and changes
  // neither.
  canvas.page.width = 480;
  canvas.virtualWidth = 200;
  EXPECT_EQ(presentFrame(), -1);
  EXPECT_EQ(canvas.page.width, 480);
  EXPECT_EQ(canvas.virtualWidth, 200);
  EXPECT_EQ(sim.log(), "");
}

// A driver that starts on page 1: with two pages the first frame goes to page 0; with one, drawing
// goes to the page on show and presenting still flips, with a complaint each time.
TEST_F(FramebufferTest, DriverStartingOnPageOne) {
  // The driver reports yoffset 272 before the open. With two pages drawing starts at row 0, the
  // page not on show. With one page it starts on row 272, the page on show, and the present still
  // pans to 0 with the complaint.
  const struct {
    bool twoPages;
    int drawRowBefore, drawRowAfter;
    const char* log;
  } cases[] = {
      {true, 0, 272, ""},
      {false, 272, 0, "### DoubleBuffering not active!\n"},
  };
  for (const auto& c : cases) {
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    createPanel(SimPanel{});
    changeInfo([](SimFbInfo& i) { i.yoffset = 272; });
    ASSERT_TRUE(openFramebuffer(c.twoPages));
    EXPECT_EQ(drawRowOffset(), c.drawRowBefore) << c.twoPages;
    EXPECT_EQ(presentFrame(), 0);
    EXPECT_EQ(simPageOnShowRow(sim.root()), 0u);
    EXPECT_EQ(drawRowOffset(), c.drawRowAfter) << c.twoPages;
    EXPECT_EQ(sim.log(), c.log);
    closeFramebuffer();
  }
}

// The pan is refused: presentFrame returns -1 and the driver keeps page 0 and counts no pan, yet
// fbVarInfo keeps the requested yoffset 272.
TEST_F(FramebufferTest, RefusedPanKeepsTheNewOffsetAndDrawingStaysInsideTheMapping) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(false));
  ASSERT_TRUE(setSimQueryFailing(sim.root(), SimFbQuery::Pan, true));
  EXPECT_EQ(presentFrame(), -1);
  EXPECT_EQ(fbVarInfo.yoffset, 272u);
  EXPECT_EQ(simPageOnShowRow(sim.root()), 0u);
  EXPECT_EQ(simPanCount(sim.root()), 0u);
  fbVarInfo.yoffset = 544;  // a whole page past the end of the mapping
  // drawRowOffset stays inside the mapping: with one page an offset of 544 falls back to row 0.
  EXPECT_EQ(drawRowOffset(), 0);
}

// Every present starts from the page the driver shows now, not from the one last asked for.
TEST_F(FramebufferTest, PresentFlipsFromThePageTheDriverShows) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  changeInfo([](SimFbInfo& i) { i.yoffset = 272; });  // panned by someone else
  // The flip starts from the driver's row 272, so this present shows row 0.
  EXPECT_EQ(presentFrame(), 0);
  EXPECT_EQ(simPageOnShowRow(sim.root()), 0u);
  closeFramebuffer();

  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  ASSERT_TRUE(setSimQueryFailing(sim.root(), SimFbQuery::Pan, true));
  EXPECT_EQ(presentFrame(), -1);  // refused: page 0 stays on show
  ASSERT_TRUE(setSimQueryFailing(sim.root(), SimFbQuery::Pan, false));
  // After the refusal the next present flips from page 0, the one really shown, to row 272.
  EXPECT_EQ(presentFrame(), 0);
  EXPECT_EQ(simPageOnShowRow(sim.root()), 272u);
}

// putPixel draws into page 1, the hidden one, so page 0 stays black until the present.
TEST_F(FramebufferTest, PresentedFrameIsWhatTheSimulatedPanelShows) {
  createPanel(SimPanel{});
  ASSERT_TRUE(openFramebuffer(true));
  putPixel(10, 20, 255, 255, 255, 255);
  SimPage page;
  ASSERT_TRUE(readSimPage(sim.root(), page));
  EXPECT_EQ(page.at(10, 20), 0u) << "drawn into the page not on show";
  ASSERT_TRUE(readSimPage(sim.root(), page, 1));
  EXPECT_EQ(page.at(10, 20), 0xFFFFu);

  const uint32_t before = simPanCount(sim.root());
  // Waiting 10 before any present finds no new pan; after presentFrame the pan arrives within
  // 1000.
  EXPECT_FALSE(waitForSimPan(sim.root(), before, 10));
  presentFrame();
  EXPECT_TRUE(waitForSimPan(sim.root(), before, 1000));
  const std::string png = sim.root() + "/shown.png";
  ASSERT_TRUE(writePagePng(sim.root(), png));
  RgbImage image;
  ASSERT_TRUE(readRgbPng(png, image));
  ASSERT_EQ(image.width, 480);
  ASSERT_EQ(image.height, 272);
  // Byte offset of pixel 10, 20 in rows of 480 RGB triples: (20 * 480 + 10) * 3 = 28830.
  const size_t at = (20u * 480u + 10u) * 3u;
  // White 0xFFFF comes out as 248, 252, 248: each component keeps only the bits the 16-bit word
  // holds, the low ones zero.
  EXPECT_EQ(image.rgb[at], 248);
  EXPECT_EQ(image.rgb[at + 1], 252);
  EXPECT_EQ(image.rgb[at + 2], 248);
  // The next pixel, 11, 20, was never drawn, so its red is 0.
  EXPECT_EQ(image.rgb[at + 3], 0);
}

// At 32 bits the components keep all 8 bits: the page word 0x000A141E holds red 10, green 20 and
// blue 30.
TEST_F(FramebufferTest, ThirtyTwoBitPanelShowsExactComponents) {
  createPanel(SimPanel{320, 240, 32, 2});
  ASSERT_TRUE(openFramebuffer(true));
  // 320 pixels of 4 bytes make rows of 1280 bytes.
  EXPECT_EQ(fbFixInfo.line_length, 1280u);
  putPixel(5, 6, 10, 20, 30, 255);
  presentFrame();
  SimPage page;
  ASSERT_TRUE(readSimPage(sim.root(), page));
  EXPECT_EQ(page.at(5, 6), 0x000A141Eu);
  const Rgb shown = page.colourAt(5, 6);
  EXPECT_EQ(shown.red, 10);
  EXPECT_EQ(shown.green, 20);
  EXPECT_EQ(shown.blue, 30);
}

// createSimFramebuffer replaces an existing /dev/fb (here a FIFO) and makes a 522240-byte pixel
// file for the default panel. It refuses width 0, 24 bits and three pages.
TEST_F(FramebufferTest, SimulatedPanelIsMadeAnewOnlyForDepthsAndPagesADriverHas) {
  sim.makeFifo("/dev/fb");
  EXPECT_TRUE(createSimFramebuffer(sim.root(), SimPanel{}));
  EXPECT_EQ(pixelFileSize(), 480L * 544 * 2);
  for (const SimPanel& panel : {SimPanel{0, 272, 16, 2}, SimPanel{480, 272, 24, 2}, SimPanel{480, 272, 16, 3}})
    EXPECT_FALSE(createSimFramebuffer(sim.root(), panel))
        << panel.width << " " << panel.bitsPerPixel << " " << panel.pages;
}

// Both a file that is no PNG and a missing file fail and leave image.width at 0.
TEST_F(FramebufferTest, ReadingAPngThatIsNoneFails) {
  sim.writeFile("/not.png", "not a picture");
  RgbImage image;
  EXPECT_FALSE(readRgbPng(sim.path("/not.png"), image));
  EXPECT_FALSE(readRgbPng(sim.path("/missing.png"), image));
  EXPECT_EQ(image.width, 0);
}

}  // namespace
