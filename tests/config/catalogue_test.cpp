/*
 * Tests how the settings catalogue reads picture names, picture sides, colours and rotation
 * switches through the property store, with the property files written below a simulation root.
 * The cases cover the defaults that get stored into the tables, the conversion of odd texts by
 * their leading number, and a logged fallback for negative sides. The store is reset before each
 * test, and each loop case resets it again so that the files are read anew.
 */
#include "config/catalogue.h"

#include "config/properties.h"
#include "config/properties_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The fixed paths handed to SimRoot's writeFile, one for the environment file and one for the user
// file.
const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";
const char userFile[] = "/mnt/sdcard/Tarnok/properties.txt";

class CatalogueTest : public ::testing::Test {
 protected:
  // The tests compare its log() against the exact "###" lines they expect.
  SimRoot sim;
  // The store loads each file only once, so without this reset a table loaded by an earlier test
  // would carry over.
  void SetUp() override { resetPropertyStore(); }
};

TEST_F(CatalogueTest, EmptyDataDirectoryGivesTheDefaults) {
  EXPECT_FALSE(readRotate180Setting());
  readPictureAndColourSettings();
  EXPECT_STREQ(exitImageName, "exit.bmp");
  EXPECT_STREQ(xImageName, "x.bmp");
  EXPECT_STREQ(oImageName, "o.bmp");
  EXPECT_EQ(exitImageWidth, 22);
  EXPECT_EQ(exitImageHeight, 22);
  EXPECT_EQ(xImageWidth, 100);
  EXPECT_EQ(xImageHeight, 100);
  EXPECT_EQ(oImageWidth, 100);
  EXPECT_EQ(oImageHeight, 100);
  EXPECT_EQ(backgroundRed, 240);
  EXPECT_EQ(backgroundGreen, 240);
  EXPECT_EQ(backgroundBlue, 240);
  EXPECT_EQ(gridRed, 180);
  EXPECT_EQ(gridGreen, 180);
  EXPECT_EQ(gridBlue, 180);
  // Only P_ROT180 is stored in the user table, because this test never calls readRotate90Setting.
  EXPECT_EQ(*userProperties, (PropertyTable{{"P_ROT180", "0"}}));
  EXPECT_EQ(*environmentProperties, (PropertyTable{{"E_BG.b", "240.0"},
                                                   {"E_BG.g", "240.0"},
                                                   {"E_BG.r", "240.0"},
                                                   {"E_EXIT.h", "22"},
                                                   {"E_EXIT.name", "exit.bmp"},
                                                   {"E_EXIT.w", "22"},
                                                   {"E_GRID.b", "180.0"},
                                                   {"E_GRID.g", "180.0"},
                                                   {"E_GRID.r", "180.0"},
                                                   {"E_O.h", "100"},
                                                   {"E_O.name", "o.bmp"},
                                                   {"E_O.w", "100"},
                                                   {"E_X.h", "100"},
                                                   {"E_X.name", "x.bmp"},
                                                   {"E_X.w", "100"}}));
  EXPECT_EQ(sim.log(), "");
}

// EXPECT_EQ compares the pointers here, so the catalogue keeps the store's own text rather than a
// copy.
TEST_F(CatalogueTest, NamesAreTheStoresOwnTexts) {
  sim.writeFile(environmentFile, "E_X.name = cross.bmp\n");
  readPictureAndColourSettings();
  EXPECT_STREQ(xImageName, "cross.bmp");
  EXPECT_EQ(xImageName, getProperty("E_X.name", "x.bmp"));
  EXPECT_EQ(exitImageName, getProperty("E_EXIT.name", "exit.bmp"));
}

struct NumberCase {
  const char* text;
  int number;
  bool switchOn;
};

// The number is taken like strtol: leading space and a sign are accepted, reading stops at the
// first non-digit, and values out of range clamp to INT_MAX or INT_MIN. A switch is on only when
// that number is exactly 1, so "2" and "-7" leave it off while "1.0" and "01x" turn it on.
TEST_F(CatalogueTest, OddValuesConvertByTheirLeadingNumber) {
  const NumberCase cases[] = {
      {"80px", 80, false},
      {"abc", 0, false},
      {"01x", 1, true},
      {"true", 0, false},
      {"1", 1, true},
      {"2", 2, false},
      {"1.0", 1, true},
      {" +1", 1, true},
      {"-7", -7, false},
      {"99999999999", INT_MAX, false},
      {"-99999999999", INT_MIN, false},
  };
  for (const NumberCase& test : cases) {
    resetPropertyStore();
    sim.writeFile(environmentFile, std::string("E_GRID.g=") + test.text + "\n");
    // The user file uses ':' and the environment file '=', so both separators are exercised.
    sim.writeFile(userFile, std::string("P_ROT180:") + test.text + "\nP_ROT90:" + test.text + "\n");
    EXPECT_EQ(readRotate180Setting(), test.switchOn) << test.text;
    EXPECT_EQ(readRotate90Setting(480, 272), test.switchOn) << test.text;
    readPictureAndColourSettings();
    EXPECT_EQ(gridGreen, test.number) << test.text;
  }
}

// A picture side is any size from 0 up (a text without a number is 0); only a negative one gives
// its default, with a line.
TEST_F(CatalogueTest, NegativePictureSidesGiveTheirDefaultWithALine) {
  // Each case gives one environment line, the expected exit height, the expected x width and the
  // expected log text.
  const struct {
    const char* line;
    int exitHeight;
    int xWidth;
    const char* log;
  } cases[] = {
      {"E_X.w=80px", 22, 80, ""},
      {"E_X.w=abc", 22, 0, ""},
      {"E_X.w=0", 22, 0, ""},
      {"E_X.w=8193", 22, 8193, ""},
      {"E_EXIT.h: 99999999999999999999", INT_MAX, 100, ""},
      {"E_EXIT.h: 0 px\\nsecond line", 0, 100, ""},
      {"E_X.w=-1", 22, 100, "### E_X.w: -1 is below 0, using 100.\n"},
      {"E_EXIT.h: -2147483648", 22, 100, "### E_EXIT.h: -2147483648 is below 0, using 22.\n"},
      {"E_EXIT.w: -2147483000", 22, 100, "### E_EXIT.w: -2147483000 is below 0, using 22.\n"},
      {"E_EXIT.h: -1 followed by forty more characters of text", 22, 100,
       "### E_EXIT.h: -1 followed by forty more characters of  is below 0, using 22.\n"},
  };
  // The cases show no upper limit on a side (8193 is kept), a text without a number reads as 0,
  // and even INT_MIN falls back to the default. In the last case the value is cut to 40 characters
  // in the message.
  for (const auto& c : cases) {
    // A fresh root for each case, so its log holds only that case's line.
    SimRoot root;
    resetPropertyStore();
    root.writeFile(environmentFile, std::string(c.line) + "\n");
    readPictureAndColourSettings();
    EXPECT_EQ(exitImageHeight, c.exitHeight) << c.line;
    EXPECT_EQ(xImageWidth, c.xWidth) << c.line;
    EXPECT_EQ(root.log(), c.log) << c.line;
  }
}

TEST_F(CatalogueTest, OneColourFromTheFileTheOthersDefault) {
  // Keys are case-sensitive, so "e_bg.g" does not set E_BG.g and green keeps 240.
  sim.writeFile(environmentFile, "E_BG.r=17\ne_bg.g=1\nE_GRID.g:90\n");
  readPictureAndColourSettings();
  EXPECT_EQ(backgroundRed, 17);
  EXPECT_EQ(backgroundGreen, 240);
  EXPECT_EQ(backgroundBlue, 240);
  EXPECT_EQ(gridGreen, 90);
  EXPECT_EQ(gridRed, 180);
  // The default that was used is stored as its one-decimal text.
  EXPECT_STREQ(getProperty("E_BG.g", "0"), "240.0");
}

}  // namespace
