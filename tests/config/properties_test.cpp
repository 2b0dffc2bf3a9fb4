/*
 * Tests the property store, where a key's first byte picks its kind: 'E' for the environment file,
 * 'P' for the user file. Each kind's file is loaded at most once, on the first lookup or set of
 * that kind. A missing value stores the default and marks the kind modified. The tests also check
 * that returned texts stay at fixed addresses, that keys of no kind are logged, and that numbers
 * are stored with one decimal.
 */
#include "config/properties.h"
#include "config/properties_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";
const char userFile[] = "/mnt/sdcard/Tarnok/properties.txt";

class PropertiesTest : public ::testing::Test {
 protected:
  SimRoot sim;
  void SetUp() override {
    createPropertyTables();
    resetPropertyStore();
  }
};

// Only the first default is stored; a later lookup returns the stored one, and the user table
// stays untouched.
TEST_F(PropertiesTest, MissingFileStoresTheFirstDefault) {
  EXPECT_STREQ(getProperty("E_O.w", "100"), "100");
  EXPECT_STREQ(getProperty("E_O.w", "200"), "100");
  EXPECT_EQ(*environmentProperties, (PropertyTable{{"E_O.w", "100"}}));
  EXPECT_TRUE(environmentModified);
  EXPECT_FALSE(userModified);
  EXPECT_TRUE(userProperties->empty());
}

TEST_F(PropertiesTest, FileValueIsReturnedWithoutMarkingTheKind) {
  // A value read from the file is returned without marking its kind modified.
  sim.writeFile(environmentFile, "E_BG.r=17\nE_O.w=\n");
  EXPECT_STREQ(getNumberProperty("E_BG.r", 240), "17");
  EXPECT_FALSE(environmentModified);
  // An empty value in the file counts as missing.
  EXPECT_STREQ(getProperty("E_O.w", "100"), "100");
  EXPECT_TRUE(environmentModified);
  EXPECT_STREQ(getNumberProperty("E_BG.g", 240), "240.0");
  // strtol stops at the '.', so "240.0" reads as 240.
  EXPECT_EQ(std::strtol(getNumberProperty("E_BG.g", 0), nullptr, 10), 240);
}

// Looking up a 'P' key loads only the user file, and the environment file is read once, so edits
// after its first load are never seen.
TEST_F(PropertiesTest, EachKindLoadsOnlyItsOwnFileOnce) {
  sim.writeFile(environmentFile, "E_A=env\n");
  sim.writeFile(userFile, "P_A=user\n");
  EXPECT_STREQ(getProperty("P_A", "-"), "user");
  EXPECT_TRUE(environmentProperties->empty());
  EXPECT_STREQ(getProperty("E_A", "-"), "env");
  sim.writeFile(environmentFile, "E_A=changed\nE_B=new\n");
  EXPECT_STREQ(getProperty("E_B", "-"), "-");
  EXPECT_STREQ(getProperty("E_A", "-"), "env");
}

// Setting a key counts as the kind's first use, so the user file is never read and P_OTHER gets
// its default.
TEST_F(PropertiesTest, SetBeforeTheFirstLookupMeansTheFileIsNeverRead) {
  sim.writeFile(userFile, "P_ROT90=0\nP_OTHER=5\n");
  setProperty("P_ROT90", "1");
  EXPECT_TRUE(userModified);
  EXPECT_STREQ(getProperty("P_ROT90", "0"), "1");
  EXPECT_STREQ(getProperty("P_OTHER", "7"), "7");
}

TEST_F(PropertiesTest, EverySetMarksItsKindEvenWithAnUnchangedValue) {
  sim.writeFile(userFile, "P_A=1\n");
  EXPECT_STREQ(getProperty("P_A", "0"), "1");
  EXPECT_FALSE(userModified);
  setProperty("P_A", "1");
  EXPECT_TRUE(userModified);
  EXPECT_FALSE(environmentModified);
}

// The long name does not fit a short-string buffer and the short one does, and both stay valid
// across 500 inserts and sets.
TEST_F(PropertiesTest, ReturnedTextStaysPutUntilItsKeyIsSet) {
  const char* name = getProperty("E_X.name", "a-name-longer-than-any-short-string-buffer.bmp");
  const char* shortName = getProperty("E_O.name", "o.bmp");
  for (int i = 0; i < 500; ++i) {
    const std::string key = "E_K" + std::to_string(i);
    getProperty(key.c_str(), "value");
    setProperty(key.c_str(), "another value");
  }
  EXPECT_EQ(name, getProperty("E_X.name", "x.bmp"));
  EXPECT_STREQ(name, "a-name-longer-than-any-short-string-buffer.bmp");
  EXPECT_STREQ(shortName, "o.bmp");
}

// Each of the 4 calls per key logs one line, which makes 16 lines for 4 keys and stores nothing.
TEST_F(PropertiesTest, KeysOfNoKindAreLoggedAndNeverStored) {
  sim.writeFile(environmentFile, "e_bg.r=1\n");
  for (const char* key : {"", "p_rot90", "e_bg.r", "X_Y"}) {
    EXPECT_STREQ(getProperty(key, "default"), "") << key;
    EXPECT_STREQ(getNumberProperty(key, 5), "") << key;
    setProperty(key, "value");
    setNumberProperty(key, 1);
  }
  EXPECT_TRUE(environmentProperties->empty());
  EXPECT_TRUE(userProperties->empty());
  EXPECT_FALSE(environmentModified);
  EXPECT_FALSE(userModified);
  std::string expected;
  for (const char* key : {"", "p_rot90", "e_bg.r", "X_Y"})
    for (int call = 0; call < 4; ++call) expected += std::string("### Unknown proptype: ") + key + "\n";
  EXPECT_EQ(sim.log(), expected);
}

TEST_F(PropertiesTest, TheFirstByteAloneGivesTheKind) {
  sim.writeFile(environmentFile, "E=env\nEX.w=env\n");
  sim.writeFile(userFile, "P=user\nPROT90=user\n");
  EXPECT_STREQ(getProperty("E", "default"), "env");
  EXPECT_STREQ(getProperty("EX.w", "default"), "env");
  EXPECT_STREQ(getProperty("P", "default"), "user");
  EXPECT_STREQ(getProperty("PROT90", "default"), "user");
  EXPECT_EQ(sim.log(), "");
}

TEST_F(PropertiesTest, OverlongKeyOfNoKindIsCutInTheMessage) {
  const std::string key(1000, 'k');
  // The "### " prefix and the newline come outside the 255-character cut.
  EXPECT_STREQ(getProperty(key.c_str(), "x"), "");
  // "Unknown proptype: " takes 18 of the 255 characters.
  EXPECT_EQ(sim.log(), "### Unknown proptype: " + std::string(237, 'k') + "\n");
}

TEST_F(PropertiesTest, NumbersAreStoredWithOneDecimal) {
  struct Case {
    double number;
    const char* text;
  } const cases[] = {{180, "180.0"}, {2.75, "2.8"}, {-0.25, "-0.2"}, {0, "0.0"}};
  for (const Case& test : cases) {
    setNumberProperty("P_N", test.number);
    EXPECT_EQ(userProperties->at("P_N"), test.text) << test.number;
  }
  // The float 0.05f lies slightly above 0.05, so it rounds up to "0.1".
  EXPECT_STREQ(getNumberProperty("E_F", 0.05f), "0.1");
}

TEST_F(PropertiesTest, HugeNumberIsStoredWhole) {
  setNumberProperty("E_BIG", 1e300);
  const std::string& text = environmentProperties->at("E_BIG");
  // 1e300 written with one decimal is 301 digits plus ".0", which makes 303 characters with
  // nothing cut.
  EXPECT_EQ(text.size(), 303u);
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), 1e300);
}

}  // namespace
