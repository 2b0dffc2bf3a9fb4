#include "device/log.h"
#include "device/log_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class LogTest : public ::testing::Test {
 protected:
  SimRoot sim;
  void SetUp() override { pmLength = 0; }
};

TEST_F(LogTest, AppendsOneMarkedLinePerMessage) {
  logMessage("abc");
  EXPECT_EQ(sim.log(), "### abc\n");
  logMessage("second");
  EXPECT_EQ(sim.log(), "### abc\n### second\n");
}

TEST_F(LogTest, FileFaultsAreLoggedWithTheFileName) {
  logFileFault(FileFault::TooLarge, "environment.txt", 1048576);
  logFileFault(FileFault::NotRegular, "zero.txt", 10);
  EXPECT_EQ(sim.log(),
            "### environment.txt: File too large, more than 1048576 bytes!\n"
            "### zero.txt: Not a regular file!\n");
}

TEST_F(LogTest, MessageEndingInLineFeedLeavesAnEmptyLine) {
  logMessage("Error reading fixed information.\n");
  EXPECT_EQ(sim.log(), "### Error reading fixed information.\n\n");
}

TEST_F(LogTest, MissingDataDirectoryDoesNothing) {
  sim.remove("/mnt/sdcard/Tarnok");
  logMessage("lost");
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok"));
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok/Debug.log"));
}

TEST_F(LogTest, LogThatIsNoRegularFileIsLeftAlone) {
  sim.makeFifo("/mnt/sdcard/Tarnok/Debug.log");  // no reader: an ordinary open waits for ever
  logMessage("lost");
  const int reader = open(sim.path("/mnt/sdcard/Tarnok/Debug.log").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  logMessage("lost too");
  char bytes[16];
  EXPECT_LE(read(reader, bytes, sizeof bytes), 0);
  close(reader);
}

// A card that fills up: the file-size limit makes a write short or fail, as a full card does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_;
  void (*previousHandler_)(int);
};

TEST_F(LogTest, FullCardLosesWholeLinesAndNeverCutsOne) {
  logMessage("first");
  const std::string first = "### first\n";
  {
    const FileSizeLimit room(first.size() + 5);  // a few bytes of the next line fit
    logMessage("second line");
    const FileSizeLimit none(first.size());  // not one byte fits
    logMessage("third line");
  }
  EXPECT_EQ(sim.log(), first);
  logMessage("fourth");
  EXPECT_EQ(sim.log(), first + "### fourth\n");
}

// The device is a 32-bit system: without large-file support a log of 2 GiB could not be opened,
// and every later message would be lost.
static_assert(sizeof(off_t) == 8, "every build has 64-bit file offsets");
// And its clock would end in 2038.
static_assert(sizeof(time_t) == 8, "every build has a 64-bit time");

TEST_F(LogTest, AppendsPastTwoGibibytes) {
  const off_t size = (off_t{1} << 31) + 3;
  const std::string path = sim.path("/mnt/sdcard/Tarnok/Debug.log");
  const int created = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(created, 0);
  ASSERT_EQ(ftruncate(created, size), 0);  // sparse: no room taken
  close(created);
  logMessage("past the line");
  const int log = open(path.c_str(), O_RDONLY);
  ASSERT_GE(log, 0);
  EXPECT_EQ(lseek(log, 0, SEEK_END), size + 18);
  char tail[18];
  EXPECT_EQ(pread(log, tail, sizeof tail, size), 18);
  close(log);
  EXPECT_EQ(std::string(tail, sizeof tail), "### past the line\n");
}

TEST(ClockTest, DifferencesSurviveTheWrap) {
  // 4294967 s is just below 2^32 ms; 10 ms later the 32-bit count has wrapped.
  const int32_t before = millisecondsOf(4294967, 290000);
  const int32_t after = millisecondsOf(4294967, 300000);
  EXPECT_EQ(static_cast<uint32_t>(before), 4294967290u);
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before)), 10);
  EXPECT_EQ(millisecondsOf(1, 999999), 1999);
}

TEST_F(LogTest, PmStepCollectsElapsedTimeLines) {
  pmStart();
  pmReference -= 15;
  pmStep("draw");
  // The clock may tick between the start and the step, more often on an emulated core.
  const std::string line(pmBuffer, pmLength);
  long elapsed = 0;
  char end = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "pm: draw -> %ldms%c", &elapsed, &end), 2) << line;
  EXPECT_EQ(end, '\n');
  EXPECT_GE(elapsed, 15);
  EXPECT_LT(elapsed, 15 + 1000);
  EXPECT_EQ(line, "pm: draw -> " + std::to_string(elapsed) + "ms\n");
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok/Debug.log"));
}

// A reference half a second back gives a three-digit elapsed time however slowly the test runs
// (an emulator, a loaded machine), so the line lengths below are exact.
void startHalfASecondAgo() {
  pmStart();
  pmReference -= 500;
}

TEST_F(LogTest, PmFlushesAboveFourThousandBytesOnly) {
  startHalfASecondAgo();
  std::memset(pmBuffer, 'x', 3981);
  pmLength = 3981;
  pmStep("ab");  // "pm: ab -> 5xxms\n" is 16 bytes: 3997
  pmStep("");    // "pm:  -> 5xxms\n" would be 14 bytes: 4011
  EXPECT_EQ(pmLength, 0);
  const std::string log = sim.log();
  EXPECT_EQ(log.substr(0, 4), "### ");
  EXPECT_EQ(log.size(), 4u + 4011u + 1u);
  EXPECT_EQ(log.substr(log.size() - 15, 9), "pm:  -> 5");
  EXPECT_EQ(log.substr(log.size() - 4), "ms\n\n");
}

TEST_F(LogTest, PmKeepsExactlyFourThousandBytes) {
  startHalfASecondAgo();
  std::memset(pmBuffer, 'x', 3984);
  pmLength = 3984;
  pmStep("ab");  // 16 bytes: exactly 4000
  EXPECT_EQ(pmLength, 4000);
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok/Debug.log"));
}

TEST_F(LogTest, PmFlushOfEmptyBufferWritesNothing) {
  pmFlush();
  EXPECT_FALSE(sim.exists("/mnt/sdcard/Tarnok/Debug.log"));
}

TEST_F(LogTest, PmLabelLongerThanTheBufferIsCut) {
  pmStart();
  const std::string label(5000, 'l');
  pmStep(label.c_str());
  EXPECT_EQ(pmLength, 0);
  const std::string log = sim.log();
  EXPECT_EQ(log.size(), 4u + 4095u + 1u);
  EXPECT_EQ(log.substr(log.size() - 3), "l\n\n");
}

struct StripCase {
  const char* text;
  char c;
  int result;
  const char* left;
};

TEST(StripThroughCharTest, Cases) {
  const StripCase cases[] = {
      {"key:value", ':', 4, "value"},
      {"no separator", ':', -1, "no separator"},
      {":leading", ':', 1, "leading"},
      {"a:b:c", ':', 2, "b:c"},
      {"trailing:", ':', 9, ""},
      {"abc", '\0', 4, "abc"},
      {"", ':', -1, ""},
  };
  for (const StripCase& test : cases) {
    std::strcpy(scratchText, test.text);
    EXPECT_EQ(stripThroughChar(test.c), test.result) << test.text;
    EXPECT_STREQ(scratchText, test.left) << test.text;
  }
}

TEST(StripThroughCharTest, FullBufferOfTwoHundredFiftyFiveCharacters) {
  std::string text(254, 'a');
  text += ':';
  std::memcpy(scratchText, text.c_str(), 256);
  EXPECT_EQ(stripThroughChar(':'), 255);
  EXPECT_STREQ(scratchText, "");
  std::memset(scratchText, 'b', sizeof scratchText);  // no terminator at all
  EXPECT_EQ(stripThroughChar(':'), -1);
  EXPECT_EQ(std::strlen(scratchText), 255u);
}

TEST(TimestampTest, IsACtimeLine) {
  formatTimestamp();
  EXPECT_EQ(std::strlen(scratchText), 25u);
  EXPECT_EQ(scratchText[24], '\n');
}

TEST(GetEnvTest, ReadsTheEnvironment) {
  setenv("INAROW_TEST_VARIABLE", "value", 1);
  EXPECT_STREQ(getEnv("INAROW_TEST_VARIABLE"), "value");
  EXPECT_EQ(getEnv("INAROW_NOT_SET_ANYWHERE"), nullptr);
}

}  // namespace
