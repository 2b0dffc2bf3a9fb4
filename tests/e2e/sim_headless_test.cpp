// The simulator's headless mode: scripted games whose frames are checked against the game's
// golden pictures, taps that land on the tapped cell under every rotation and with either touch
// driver, and the root it prepares.
#include "sim_process.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <gif_lib.h>
#include <sys/stat.h>

namespace {

// Centres of the mark areas of the default 3 x 3 layout on the virtual screen.
int centreX3(int column) { return 61 + 124 * column; }
int centreY3(int row) { return 42 + 85 * row; }
constexpr int exitX = 387;  // inside the exit picture
constexpr int exitY = 243;

// X (0,0), O (1,0), X (1,1), O (2,0), X (2,2): X wins on the diagonal.
std::string wonGameScript() {
  std::string script = "# X wins on the diagonal\n";
  const int moves[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}};
  for (const auto& move : moves)
    script += "tap " + std::to_string(centreX3(move[0])) + " " + std::to_string(centreY3(move[1])) + "\nframe\n";
  return script;
}

struct FramesCase {
  const char* driver;
  int scale;
  bool scriptOnStdin;
};

void PrintTo(const FramesCase& c, std::ostream* out) {
  *out << c.driver << " at scale " << c.scale << (c.scriptOnStdin ? ", script on stdin" : "");
}

class SimFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(SimFrames, ScriptedGameMatchesTheGoldens) {
  const FramesCase& c = GetParam();
  TempFolder folder;
  mkdir(folder.file("frames").c_str(), 0755);
  mkdir(folder.file("tmp").c_str(), 0755);
  folder.write("frames/frame-0042.png", "left by an earlier run");
  folder.write("won.txt", wonGameScript());
  SimSetup setup;
  setup.arguments = {"--headless",
                     "--driver",
                     c.driver,
                     "--frames",
                     folder.file("frames"),
                     "--scale",
                     std::to_string(c.scale),
                     "--script",
                     c.scriptOnStdin ? "-" : folder.file("won.txt"),
                     "3",
                     "3",
                     "3",
                     "0"};
  setup.environment = {"TMPDIR=" + folder.file("tmp")};
  if (c.scriptOnStdin) setup.input = wonGameScript();
  const SimOutcome outcome = runSim(setup);
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  EXPECT_TRUE(
      samePicture(pictureFile(folder.file("frames/" + frameName(1))), goldenView("empty_3x3", SimView(), c.scale)));
  EXPECT_TRUE(
      samePicture(pictureFile(folder.file("frames/" + frameName(6))), goldenView("won_3x3", SimView(), c.scale)));
  EXPECT_FALSE(fileExists(folder.file("frames/" + frameName(7))));
  EXPECT_FALSE(fileExists(folder.file("frames/frame-0042.png")));
  EXPECT_EQ(rmdir(folder.file("tmp").c_str()), 0) << "the temporary root was left behind";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SimFrames,
                         ::testing::Values(FramesCase{"ts", 1, false}, FramesCase{"event", 1, true},
                                           FramesCase{"ts", 2, true}));

// An animated GIF as a viewer shows it: each frame drawn over the ones before.
struct Animation {
  std::vector<RgbImage> shown;  // the picture after each frame
  std::vector<int> delays;      // hundredths of a second
};

Animation readAnimation(const std::string& path) {
  Animation animation;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) return animation;
  if (DGifSlurp(gif) == GIF_OK) {
    RgbImage canvas;
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    canvas.rgb.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      for (int y = 0; y < image.ImageDesc.Height; ++y)
        for (int x = 0; x < image.ImageDesc.Width; ++x) {
          const GifColorType colour = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
          uint8_t* out =
              &canvas.rgb[(static_cast<size_t>(image.ImageDesc.Top + y) * canvas.width + image.ImageDesc.Left + x) * 3];
          out[0] = colour.Red;
          out[1] = colour.Green;
          out[2] = colour.Blue;
        }
      GraphicsControlBlock control;
      animation.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
      animation.shown.push_back(canvas);
    }
  }
  DGifCloseFile(gif, &code);
  return animation;
}

// The animation holds every frame of the run, timed as the run showed them.
TEST(SimAnimation, GifShowsTheGameWithItsTiming) {
  TempFolder folder;
  const std::string script = wonGameScript() + "wait 1000\n";
  const SimOutcome outcome =
      runSim({"--headless", "--script", "-", "--gif", folder.file("game.gif"), "3", "3", "3", "0"}, script);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Animation animation = readAnimation(folder.file("game.gif"));
  ASSERT_EQ(animation.shown.size(), 6u);
  EXPECT_TRUE(samePicture(animation.shown[0], goldenPicture("empty_3x3")));
  EXPECT_TRUE(samePicture(animation.shown[5], goldenPicture("won_3x3")));
  for (int delay : animation.delays) EXPECT_GE(delay, 2);
  EXPECT_GE(animation.delays[5], 100) << "the last frame stays for the wait after it";
}

struct RotationCase {
  const char* panel;
  int rotate90;
  int rotate180;
  const char* driver;
  bool panelCoordinates;  // the script speaks pixels of the panel as seen, not virtual points
  const char* depth;
};

std::string caseText(const RotationCase& c) {
  return std::string("panel") + c.panel + "_rot" + std::to_string(c.rotate90) + std::to_string(c.rotate180) + "_" +
         c.driver + (c.panelCoordinates ? "_panel" : "_virtual") + "_" + c.depth + "bpp";
}

std::string caseName(const ::testing::TestParamInfo<RotationCase>& info) { return caseText(info.param); }
void PrintTo(const RotationCase& c, std::ostream* out) { *out << caseText(c); }

class SimRotation : public ::testing::TestWithParam<RotationCase> {
 protected:
  void SetUp() override {
    const RotationCase& c = GetParam();
    std::sscanf(c.panel, "%dx%d", &panelWidth, &panelHeight);
    viewWidth = c.rotate90 ? panelHeight : panelWidth;
    viewHeight = c.rotate90 ? panelWidth : panelHeight;
  }

  std::string point(int virtualX, int virtualY) const {
    if (!GetParam().panelCoordinates) return std::to_string(virtualX) + " " + std::to_string(virtualY);
    return std::to_string(viewCoordinate(virtualX, 400, viewWidth)) + " " +
           std::to_string(viewCoordinate(virtualY, 256, viewHeight));
  }

  std::string cell(int column, int row) const { return point(centreX3(column), centreY3(row)); }

  // The pixels of the board that changed between two frames all lie in one cell, and some do.
  void expectChangeInCell(const RgbImage& before, const RgbImage& after, int column, int row) const {
    const PixelBox box = cellBox3(column, row, viewWidth, viewHeight);
    EXPECT_GT(differingPixels(before, after, box), 0) << "cell " << column << ", " << row << " unchanged";
    EXPECT_EQ(differingPixelsOutside(before, after, box, boardBox3(viewWidth, viewHeight)), 0)
        << "other cells changed besides " << column << ", " << row;
  }

  int panelWidth = 0;
  int panelHeight = 0;
  int viewWidth = 0;
  int viewHeight = 0;
};

// X taps the top-left cell; O presses the bottom-left cell, drags to the right column's middle
// cell and lifts the pen there; then the exit picture ends the game.
TEST_P(SimRotation, PenLandsOnTheCellItPoints) {
  const RotationCase& c = GetParam();
  TempFolder folder;
  std::string script = c.panelCoordinates ? "coords panel\n" : "";
  script += "tap " + cell(0, 0) + "\nframe\n";
  script += "press " + cell(0, 2) + "\nframe\nmove " + cell(2, 1) + "\nframe\nrelease " + cell(2, 1) + "\nframe\n";
  script += "tap " + point(exitX, exitY) + "\nexit\n";
  const SimOutcome outcome = runSim({"--headless", "--panel", c.panel, "--depth", c.depth, "--rot90",
                                     std::to_string(c.rotate90), "--rot180", std::to_string(c.rotate180), "--driver",
                                     c.driver, "--frames", folder.file("frames"), "--script", "-", "3", "3", "3", "0"},
                                    script);
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  RgbImage frames[6];
  for (int number = 1; number <= 5; ++number) {
    frames[number] = pictureFile(folder.file("frames/" + frameName(number)));
    ASSERT_EQ(frames[number].width, viewWidth) << frameName(number) << " is not the upright panel";
    ASSERT_EQ(frames[number].height, viewHeight) << frameName(number);
  }
  EXPECT_FALSE(fileExists(folder.file("frames/" + frameName(6))));
  expectChangeInCell(frames[1], frames[2], 0, 0);  // X placed
  expectChangeInCell(frames[2], frames[3], 0, 2);  // O's preview under the pen
  expectChangeInCell(frames[4], frames[5], 2, 1);  // O placed where the pen was lifted
}

INSTANTIATE_TEST_SUITE_P(Rotations, SimRotation,
                         ::testing::Values(RotationCase{"480x272", 0, 0, "ts", true, "16"},
                                           RotationCase{"480x272", 0, 1, "event", true, "16"},
                                           RotationCase{"480x272", 1, 0, "ts", true, "32"},
                                           RotationCase{"480x272", 1, 1, "event", true, "16"},
                                           RotationCase{"240x320", 1, 0, "event", true, "16"},
                                           RotationCase{"240x320", 1, 1, "ts", true, "16"},
                                           RotationCase{"320x240", 0, 1, "ts", false, "32"},
                                           RotationCase{"240x320", 1, 0, "ts", false, "16"},
                                           RotationCase{"240x320", 1, 1, "event", false, "16"}),
                         caseName);

// A kept root holds the seeded files with the theme over them and the rotation switches, and
// the game got no board arguments when none were given.
TEST(SimRoot, KeptRootHoldsTheThemeAndTheSwitches) {
  TempFolder folder;
  mkdir(folder.file("theme").c_str(), 0755);
  folder.write("theme/environment.txt", "E_BG.r: 10\nE_BG.g: 20\nE_BG.b: 30\n");
  folder.write("theme/notes.txt", "a theme's own file");
  const std::string root = folder.file("root");
  const SimOutcome outcome = runSim({"--headless", "--root", root, "--theme", folder.file("theme"), "--rot90", "0",
                                     "--rot180", "0", "--frames", folder.file("frames")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  const std::string data = root + "/mnt/sdcard/Tarnok/";
  for (const char* picture : {"x.bmp", "o.bmp", "exit.bmp"})
    EXPECT_EQ(readFileBytes(data + picture), readFileBytes(sourceDir() + "/assets/" + picture)) << picture;
  EXPECT_EQ(readFileBytes(data + "environment.txt"), "E_BG.r: 10\nE_BG.g: 20\nE_BG.b: 30\n");
  EXPECT_EQ(readFileBytes(data + "notes.txt"), "a theme's own file");
  // P_ROT90 is set by a line of its own, where a later line wins; P_ROT180 is already 0.
  const std::string properties = readFileBytes(data + "properties.txt");
  EXPECT_EQ(properties, readFileBytes(sourceDir() + "/assets/properties.txt") + "P_ROT90: 0\n");
  EXPECT_EQ(readFileBytes(data + "Debug.log"), "### Wrong parameters: Rows Cols NeededToWin Gravity, got 1\n");

  const RgbImage first = pictureFile(folder.file("frames/" + frameName(1)));
  ASSERT_EQ(first.width, 480);
  const size_t background = (static_cast<size_t>(130) * first.width + 460) * 3;  // right of the board
  EXPECT_LT(first.rgb[background], 40);
  EXPECT_LT(first.rgb[background + 2], 40);
}

// A kept root gets only the files it lacks, so that edits there stay, until --reset; the
// switches are not written again when the file already gives them.
TEST(SimRoot, KeptRootKeepsEditsUntilReset) {
  TempFolder folder;
  const std::string root = folder.file("root");
  const std::string data = root + "/mnt/sdcard/Tarnok/";
  const std::vector<std::string> run = {"--headless", "--quiet", "--root", root, "--rot90", "1"};
  ASSERT_EQ(runSim(run).status, 0);
  const std::string properties = readFileBytes(data + "properties.txt");
  folder.write("root/mnt/sdcard/Tarnok/environment.txt", "E_BG.r: 10\n");
  std::remove((data + "x.bmp").c_str());

  ASSERT_EQ(runSim(run).status, 0);
  EXPECT_EQ(readFileBytes(data + "environment.txt"), "E_BG.r: 10\n");
  EXPECT_EQ(readFileBytes(data + "x.bmp"), readFileBytes(sourceDir() + "/assets/x.bmp"));
  EXPECT_EQ(readFileBytes(data + "properties.txt"), properties);

  std::vector<std::string> reset = run;
  reset.push_back("--reset");
  ASSERT_EQ(runSim(reset).status, 0);
  EXPECT_EQ(readFileBytes(data + "environment.txt"), readFileBytes(sourceDir() + "/assets/environment.txt"));
  EXPECT_EQ(readFileBytes(data + "properties.txt"), properties);
}

TEST(SimRoot, GameFailurePassesOnItsStatusAndLog) {
  TempFolder folder;
  mkdir(folder.file("theme").c_str(), 0755);
  folder.write("theme/environment.txt", "E_X.name: missing.bmp\n");
  const SimOutcome outcome = runSim({"--headless", "--theme", folder.file("theme"), "3", "3", "3", "0"});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_NE(outcome.err.find("the game ended with status 255 before it showed a frame"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("game | ### x-img broken!"), std::string::npos) << outcome.err;
}

// The game's log lines come as they are written, set apart from the simulator's own; --quiet
// keeps them back while the game runs well.
TEST(SimLog, GameLinesAreShownUnlessQuiet) {
  const std::string line = "game | ### Wrong parameters: a board of 0 x 3 cells has no cells, playing 3 x 3.\n";
  const SimOutcome shown = runSim({"--headless", "0", "3", "3", "0"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.err.find(line), std::string::npos) << shown.err;
  const SimOutcome quiet = runSim({"--headless", "--quiet", "0", "3", "3", "0"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err.find("game | "), std::string::npos) << quiet.err;
}

TEST(SimScript, FrameThatNeverComesFailsWithItsLine) {
  const SimOutcome outcome = runSim({"--headless", "--script", "-"}, "wait 10\nframe\nframe\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("inarow-sim: script on standard input: line 2: no page flip within 5 s"),
            std::string::npos)
      << outcome.err;
}

// expect compares the frame on show with a picture and fails with a picture of the difference;
// screenshot writes the frame on show.
TEST(SimScriptPictures, ExpectAndScreenshot) {
  TempFolder folder;
  const std::string empty = sourceDir() + "/tests/e2e/golden/empty_3x3.png";
  const std::string won = sourceDir() + "/tests/e2e/golden/won_3x3.png";
  const SimOutcome passes =
      runSim({"--headless", "--quiet", "--script", "-"}, "expect " + empty + "\nscreenshot " + folder.file("shot.png") +
                                                             "\n" + wonGameScript() + "expect " + won + "\n");
  EXPECT_EQ(passes.status, 0) << passes.err;
  EXPECT_TRUE(samePicture(pictureFile(folder.file("shot.png")), goldenPicture("empty_3x3")));

  const SimOutcome fails = runSim({"--headless", "--quiet", "--frames", folder.file("frames"), "--script", "-"},
                                  "tap 61 42\nframe\nexpect " + empty + "\n");
  EXPECT_EQ(fails.status, 1);
  EXPECT_NE(fails.err.find("line 3: the frame differs from " + empty + " in "), std::string::npos) << fails.err;
  const RgbImage difference = pictureFile(folder.file("frames/empty_3x3-difference.png"));
  ASSERT_EQ(difference.width, 480);
  const PixelBox cell = cellBox3(0, 0, 480, 272);
  EXPECT_GT(differingPixels(difference, goldenPicture("empty_3x3"), cell), 0);
}

// --fast ends each wait once the game has shown what the pen did: ten-minute waits take no time.
TEST(SimScriptPictures, FastReplaySkipsTheWaits) {
  TempFolder folder;
  const SimOutcome outcome =
      runSim({"--headless", "--quiet", "--fast", "--frames", folder.file("frames"), "--script", "-"},
             "tap 61 42\nwait 600000\ntap 185 42\nwait 600000\ntap 185 127\nwait 600000\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  int frames = 0;
  lastFrame(folder.file("frames"), &frames);
  EXPECT_EQ(frames, 4);  // the empty board and one frame for each tap
}

// A recording's options line sets up its replay: here a portrait panel held a quarter turn.
TEST(SimScriptPictures, RecordedOptionsAreUsedAndOverridesWarned) {
  TempFolder folder;
  const std::string script =
      "options --panel 240x320 --depth 16 --driver event --rot90 1 --rot180 0 -- 3 3 3 0\n"
      "tap 61 42\nframe\n";
  const SimOutcome used = runSim({"--headless", "--quiet", "--frames", folder.file("used"), "--script", "-"}, script);
  EXPECT_EQ(used.status, 0) << used.err;
  EXPECT_EQ(used.err.find("warning"), std::string::npos) << used.err;
  EXPECT_EQ(lastFrame(folder.file("used")).width, 320);

  const SimOutcome overridden = runSim(
      {"--headless", "--quiet", "--rot90", "0", "--frames", folder.file("over"), "--script", "-", "7", "6", "4", "1"},
      script);
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_NE(
      overridden.err.find("warning: the script was recorded with --rot90 1; the command line's --rot90 0 is used"),
      std::string::npos)
      << overridden.err;
  EXPECT_NE(overridden.err.find("warning: the script was recorded with the board 3 3 3 0; the command line's 7 6 4 1"),
            std::string::npos)
      << overridden.err;
  EXPECT_EQ(lastFrame(folder.file("over")).width, 240);
}

}  // namespace
