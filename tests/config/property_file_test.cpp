/*
 * Checks how property text is parsed, how the two property files load into the global tables and
 * how savePropertyFiles writes them back. Each fixture test runs in its own SimRoot, which maps
 * the fixed paths below into a scratch directory and collects the logged lines. SetUp resets the
 * global store, so no test sees another's tables. Loading happens through loadPropertyFile or
 * through the first getProperty after a reset. setProperty and the environmentModified and
 * userModified flags decide which files a save writes. A save writes a temporary name ending in
 * ".new" and renames it over the file; the tests pin down the environment-first order and what
 * remains when a step fails.
 */
#include "config/property_file.h"

#include "config/properties.h"
#include "config/properties_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Paths as the code under test sees them; sim.path and sim.dataPath turn them into places inside
// the simulated root.
const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";
const char userFile[] = "/mnt/sdcard/Tarnok/properties.txt";

// Compared byte for byte with saved files, so any change to the header the save writes must be
// repeated here.
const std::string environmentHeader =
    "# This file contains the environmental properties for this project.\n"
    "# If you want to create a new frontend for this project you maybe\n"
    "#   need to modify and distribute this one with it.\n"
    "# Images are raw RGB565 and default but variable size is 400x256.\n"
    "# IF you broke something while editing, just delete this file.\n"
    "#\n";

const std::string userHeader =
    "# This file contains the user-depending properties for this project.\n"
    "# Some of them may not be changeable from within the application.\n"
    "# IF you know what you are doing, feel free to edit them.\n"
    "# IF you broke something while editing, just delete this file.\n"
    "#\n";

// One input line and what the parser should give; key and value are checked only when entry is
// true.
struct LineCase {
  std::string line;
  bool entry;
  std::string key;
  std::string value;
};

// The cases fix the grammar. The first '=' or ':' separates key from value. Blanks and carriage
// returns are trimmed around both, but a carriage return only at the end. A line is a comment only
// when '#' or '!' is its very first byte, and there are no trailing comments. Backslash followed
// by n becomes a line feed in the value only. NUL bytes are kept. Blank lines and lines without a
// separator are no entries.
TEST(PropertyLineTest, Grammar) {
  const LineCase cases[] = {
      {"P_ROT90 = 1\r", true, "P_ROT90", "1"},
      {"E_GRID.g:90", true, "E_GRID.g", "90"},
      {"k: a=b", true, "k", "a=b"},
      {"k = a:b", true, "k", "a:b"},
      {"P_ROT90=1 # on", true, "P_ROT90", "1 # on"},
      {"#E_X.w=5", false, "", ""},
      {"!E_X.w=5", false, "", ""},
      {" #k=v", true, "#k", "v"},
      {"\t#k=v", true, "#k", "v"},
      {" \t k \t = \t v \t\r\r", true, "k", "v"},
      {"k=a\r\rb\r", true, "k", "a\r\rb"},
      {"k= \t\r", true, "k", ""},
      {"k=", true, "k", ""},
      {"=v", true, "", "v"},
      {"k\\n=a\\nb\\n", true, "k\\n", "a\nb\n"},
      {"k=\\\\n", true, "k", "\\\n"},
      {"k=\\", true, "k", "\\"},
      {"k=a\\tb", true, "k", "a\\tb"},  // only \n is an escape
      {"\rk=\rv", true, "\rk", "\rv"},  // a carriage return is trimmed from the end only
      {std::string("k\0=v\0w", 6), true, std::string("k\0", 2), std::string("v\0w", 3)},
      {"", false, "", ""},
      {" \t\r", false, "", ""},
      {"no separator", false, "", ""},
  };
  for (const LineCase& test : cases) {
    // Preset so that an entry whose key or value the parser never assigns fails the comparison
    // instead of passing by chance.
    std::string key = "unset";
    std::string value = "unset";
    ASSERT_EQ(parsePropertyLine(test.line, key, value), test.entry) << test.line;
    if (!test.entry) continue;
    EXPECT_EQ(key, test.key) << test.line;
    EXPECT_EQ(value, test.value) << test.line;
  }
}

// CR LF and LF both end a line, blank and comment lines drop out, the later E_O.w=3 overwrites
// E_O.w=1, and a last line without a line feed still counts.
TEST(PropertyTextTest, LinesOfAFile) {
  PropertyTable table;
  parsePropertyText("# header\r\nE_O.w=1\r\n\r\n\nE_X.w: 2\nE_O.w=3\r\nlast=no line feed", table);
  EXPECT_EQ(table, (PropertyTable{{"E_O.w", "3"}, {"E_X.w", "2"}, {"last", "no line feed"}}));
}

class PropertyFileTest : public ::testing::Test {
 protected:
  SimRoot sim;
  void SetUp() override { resetPropertyStore(); }

  // Resets, then loads from disk, so the returned table holds only what the file gives back and
  // nothing left in memory.
  PropertyTable reloaded(PropertyKind kind) {
    resetPropertyStore();
    loadPropertyFile(kind);
    return propertyTableOf(kind);
  }
};

TEST_F(PropertyFileTest, MissingAndCommentOnlyFilesGiveDefaults) {
  loadPropertyFile(PropertyKind::Environment);
  EXPECT_TRUE(environmentProperties->empty());
  sim.writeFile(environmentFile, "# E_O.w=5\n!E_O.h=6\n");
  loadPropertyFile(PropertyKind::Environment);
  EXPECT_TRUE(environmentProperties->empty());
  EXPECT_STREQ(getProperty("E_O.w", "100"), "100");
  EXPECT_EQ(sim.log(), "");
}

// Nothing in the place of a settings file may hang the start-up or fill the memory.
TEST_F(PropertyFileTest, FilesThatAreNoSettingsFilesGiveDefaultsWithALine) {
  // Exactly 1048576 bytes: the 8 bytes of "E_O.w=5\n" plus 1048568 '#' characters; the limit
  // includes its own size, so one more byte is refused.
  const std::string largest = "E_O.w=5\n" + std::string(1024 * 1024 - 8, '#');
  const struct {
    const char* what;
    // Captureless lambdas so they convert to this function pointer; largest is passed in because
    // it cannot be captured.
    void (*make)(const SimRoot&, const std::string&);
    const char* line;
  } cases[] = {
      {"a FIFO without a writer", [](const SimRoot& sim, const std::string&) { sim.makeFifo(environmentFile); },
       "### environment.txt: Not a regular file!\n"},
      {"a link to /dev/zero",
       [](const SimRoot& sim, const std::string&) {
         // On failure this ASSERT returns from the lambda only, and the loop goes on to the next
         // case.
         ASSERT_EQ(symlink("/dev/zero", sim.path(environmentFile).c_str()), 0);
       },
       "### environment.txt: Not a regular file!\n"},
      {"a directory",
       [](const SimRoot& sim, const std::string&) { sim.writeFile(std::string(environmentFile) + "/x", ""); },
       "### environment.txt: Not a regular file!\n"},
      {"a byte over a megabyte",
       [](const SimRoot& sim, const std::string& largest) { sim.writeFile(environmentFile, largest + "#"); },
       "### environment.txt: File too large, more than 1048576 bytes!\n"},
  };
  // A fresh SimRoot per case, so each logged line is compared on its own; the reset makes the next
  // lookup load the file again.
  for (const auto& c : cases) {
    SimRoot root;
    resetPropertyStore();
    c.make(root, largest);
    // The lookup loads the file, refuses what make put in its place and returns the fallback.
    EXPECT_STREQ(getProperty("E_O.w", "100"), "100") << c.what;
    EXPECT_EQ(root.log(), c.line) << c.what;
  }
  // The same megabyte without the extra byte loads and yields 5 with nothing logged.
  resetPropertyStore();
  sim.writeFile(environmentFile, largest);
  EXPECT_STREQ(getProperty("E_O.w", "100"), "5");
  EXPECT_EQ(sim.log(), "");
}

// The E_ key found in the user file stays in the user table. A lookup of it gives the fallback
// 100, and the save writes it back into the user file. Only the user flag is set, so the
// environment file is not created.
TEST_F(PropertyFileTest, KeyOfTheOtherKindStaysWithItsFile) {
  sim.writeFile(userFile, "E_O.w=5\nP_ROT90=1\n");
  EXPECT_STREQ(getProperty("P_ROT90", "0"), "1");
  EXPECT_STREQ(getProperty("E_O.w", "100"), "100");
  EXPECT_EQ(userProperties->at("E_O.w"), "5");
  userModified = true;
  environmentModified = false;
  savePropertyFiles();
  EXPECT_EQ(sim.readFile(userFile), userHeader + "E_O.w: 5\nP_ROT90: 1\n");
  EXPECT_FALSE(sim.exists(environmentFile));
}

// Entries are sorted by unsigned byte value. "E_X" comes before "E_X.w" as the shorter prefix,
// uppercase before lowercase, and byte 0xE9 after 'x'. A successful save clears both flags and
// leaves no ".new" file.
TEST_F(PropertyFileTest, SaveWritesHeadersAndEntriesInByteOrder) {
  for (const char* key : {"E_GRID.b", "E_BG.g", "E_EXIT.h", "E_BG.b", "E_X.w", "E_X", "E_\xe9", "E_x"})
    setProperty(key, "1");
  setProperty("P_ROT180", "0");
  savePropertyFiles();
  EXPECT_EQ(sim.readFile(environmentFile), environmentHeader +
                                               "E_BG.b: 1\nE_BG.g: 1\nE_EXIT.h: 1\nE_GRID.b: 1\n"
                                               "E_X: 1\nE_X.w: 1\nE_x: 1\nE_\xe9: 1\n");
  EXPECT_EQ(sim.readFile(userFile), userHeader + "P_ROT180: 0\n");
  EXPECT_FALSE(environmentModified);
  EXPECT_FALSE(userModified);
  EXPECT_FALSE(sim.exists(std::string(environmentFile) + ".new"));
}

// An empty table with its flag set still writes the header. The user flag stays clear, so the user
// file keeps its own text even though a save would write it differently.
TEST_F(PropertyFileTest, EmptyTableGivesTheHeaderAndClearFlagLeavesTheFile) {
  sim.writeFile(userFile, "P_KEEP=1\n");
  environmentModified = true;
  savePropertyFiles();
  EXPECT_EQ(sim.readFile(environmentFile), environmentHeader);
  EXPECT_EQ(sim.readFile(userFile), "P_KEEP=1\n");
}

TEST_F(PropertyFileTest, EnvironmentFileIsWrittenFirst) {
  // The user file's temporary name links to environment.txt, so the user write lands in
  // whichever environment.txt exists at that moment.
  ASSERT_EQ(symlink("environment.txt", sim.dataPath("properties.txt.new").c_str()), 0);
  setProperty("E_A", "env");
  setProperty("P_A", "user");
  savePropertyFiles();
  // Both writes land in environment.txt, and only the user content remains there, so the
  // environment save has already happened when the user save follows the link.
  EXPECT_EQ(sim.readFile(environmentFile), userHeader + "P_A: user\n");
}

TEST_F(PropertyFileTest, WrittenFileReadsBackToTheSameTable) {
  // Line feeds, a backslash before a line break, both separators, inner carriage returns and tabs,
  // an empty key and NUL bytes must all survive a save and a load.
  const PropertyTable written = {
      {"E_A", "plain"},     {"E_B", "two\nlines\n"}, {"E_C", "a\\\nb"},  // a backslash before a line break
      {"E_D", "a = b : c"}, {"E_E", "mid\r\tdle"},   {"E_F", ""},
      {"", "empty key"},    {"E_G", "\n"},           {std::string("E_\0H", 4), std::string("nul\0byte", 8)},
  };
  *environmentProperties = written;
  (*environmentProperties)["#E_LOST"] = "1";
  (*environmentProperties)["!E_LOST"] = "2";
  // Assigning the table directly leaves the flag alone, and a save skips an unflagged file.
  environmentModified = true;
  savePropertyFiles();
  // Saved "#E_LOST" and "!E_LOST" lines read back as comments, so the reload must equal written
  // without them.
  EXPECT_EQ(reloaded(PropertyKind::Environment), written);
}

TEST_F(PropertyFileTest, FileReadWrittenAndReadAgainIsUnchanged) {
  // Mixed blanks, CR LF, both separators and escapes; the save rewrites each line as "key: value"
  // with each line feed written as backslash n.
  sim.writeFile(environmentFile, " \tE_A = x\\ny \t\r\nE_B:\\\\n\r\nE_C=a=b\n E_D :\\n\n");
  loadPropertyFile(PropertyKind::Environment);
  const PropertyTable first = *environmentProperties;
  EXPECT_EQ(first, (PropertyTable{{"E_A", "x\ny"}, {"E_B", "\\\n"}, {"E_C", "a=b"}, {"E_D", "\n"}}));
  environmentModified = true;
  savePropertyFiles();
  EXPECT_EQ(sim.readFile(environmentFile), environmentHeader + "E_A: x\\ny\nE_B: \\\\n\nE_C: a=b\nE_D: \\n\n");
  EXPECT_EQ(reloaded(PropertyKind::Environment), first);
}

// Three saves follow: one where the temporary file cannot be made, one where the rename fails, and
// one that succeeds.
TEST_F(PropertyFileTest, FailedSaveKeepsTheOldFileAndTheFlag) {
  sim.writeFile(environmentFile, "E_OLD=1\n");
  sim.writeFile(userFile, "P_OLD=1\n");
  setProperty("E_NEW", "2");
  setProperty("P_NEW", "2");

  // A file inside ".new" makes it a non-empty directory, so the temporary file cannot be created.
  sim.writeFile(std::string(environmentFile) + ".new/blocker", "");
  savePropertyFiles();
  EXPECT_EQ(sim.readFile(environmentFile), "E_OLD=1\n");
  EXPECT_TRUE(environmentModified);
  // Each file's save succeeds or fails apart from the other.
  EXPECT_EQ(sim.readFile(userFile), userHeader + "P_NEW: 2\n");  // the other file is still written
  EXPECT_FALSE(userModified);

  // A directory in place of the file refuses the rename; the written temporary file goes.
  sim.remove(std::string(environmentFile) + ".new/blocker");
  // The temporary path is cleared so the next save gets as far as the rename.
  sim.remove(std::string(environmentFile) + ".new");
  sim.remove(environmentFile);
  sim.writeFile(std::string(environmentFile) + "/blocker", "");
  savePropertyFiles();
  EXPECT_TRUE(environmentModified);
  EXPECT_FALSE(sim.exists(std::string(environmentFile) + ".new"));
  EXPECT_TRUE(sim.exists(std::string(environmentFile) + "/blocker"));

  sim.remove(std::string(environmentFile) + "/blocker");
  sim.remove(environmentFile);
  // With the way clear the save succeeds. The file holds only E_NEW, because the table built by
  // setProperty never held E_OLD.
  savePropertyFiles();
  EXPECT_FALSE(environmentModified);
  EXPECT_EQ(sim.readFile(environmentFile), environmentHeader + "E_NEW: 2\n");
}

// Without the data directory neither file is written, the directory is not created, and both flags
// stay set.
TEST_F(PropertyFileTest, MissingDataDirectoryKeepsBothFlags) {
  sim.remove("/mnt/sdcard/Tarnok");
  setProperty("E_A", "1");
  setProperty("P_A", "1");
  savePropertyFiles();
  EXPECT_TRUE(environmentModified);
  EXPECT_TRUE(userModified);
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok"));
}

}  // namespace
