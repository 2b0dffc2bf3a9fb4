/*
 * Tests parseGgaAltitude on chunks of NMEA text and readGpsAltitude on a FIFO at /var/run/gpsfeed
 * inside a SimRoot. The parser takes the altitude field of the first complete $GPGGA sentence in a
 * chunk and returns 0.0 when none qualifies. readGpsAltitude keeps gpsFeed, gpsPoll and
 * gpsAltitude between calls. It opens the feed without blocking and reads what is pending. When
 * nothing is pending it keeps the last altitude and reopens the feed. The fixture resets that
 * shared state and arms an alarm so a blocking call ends the run.
 */
#include "device/gps.h"
#include "device/gps_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A GGA sentence with altitude 545.4 and no line end, so cases can append their own.
const std::string fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// A sentence of another type, with no field the parser accepts as altitude.
const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// Only the altitude field changes; every other field and the line end stay fixed.
std::string ggaWithAltitude(const std::string& altitude) {
  return "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9," + altitude + ",M,46.9,M,,*47\r\n";
}

// The chunk is copied to a buffer of its exact size, so a read past its end is caught.
double parseChunk(const std::string& chunk) {
  std::vector<char> exact(chunk.begin(), chunk.end());
  return parseGgaAltitude(exact.data(), static_cast<int>(exact.size()));
}

struct ParseCase {
  const char* what;
  std::string chunk;
  double altitude;
};

// A sentence counts only once its twelfth comma is in the chunk. "$GPGGA" must match exactly, and
// a '$' restarts matching. The altitude is an optional sign, digits and at most one point.
// Anything else in the field gives 0.0, as does an empty field.
TEST(ParseGgaAltitude, TableOfChunks) {
  const ParseCase cases[] = {
      {"CR LF line end", fix + "\r\n", 545.4},
      {"LF line end", fix + "\n", 545.4},
      {"no line end", fix, 545.4},
      {"cut after field 11", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9", 0.0},
      {"ends at the 12th comma", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,", 545.4},
      {"RMC only", rmc + rmc, 0.0},
      {"two GGA sentences", ggaWithAltitude("12.0") + ggaWithAltitude("99.0"), 12.0},
      {"RMC before GGA", rmc + ggaWithAltitude("7.25"), 7.25},
      {"no fix, empty altitude", "$GPGGA,123519,,,,,0,00,,,M,,M,,*66\r\n", 0.0},
      {"negative altitude", ggaWithAltitude("-12.5"), -12.5},
      {"explicit plus sign", ggaWithAltitude("+3.5"), 3.5},
      {"whole metres", ggaWithAltitude("1200"), 1200.0},
      {"dollar restarts a partial match", "$GP" + ggaWithAltitude("88.8"), 88.8},
      {"dollar restarts a GGA sentence", "$GPGGA,123519,4807.038,N" + ggaWithAltitude("31.5"), 31.5},
      {"other talker", "$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", 0.0},
      {"lower-case sentence name", "$gpgga,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0.0},
      {"sentence cut at the start of the chunk", "1,08,0.9,545.4,M,46.9,M,,*47\r\n", 0.0},
      {"empty chunk", "", 0.0},
      {"infinity", ggaWithAltitude("inf"), 0.0},
      {"not a number", ggaWithAltitude("nan"), 0.0},
      {"hexadecimal", ggaWithAltitude("0x1A"), 0.0},
      {"exponent", ggaWithAltitude("5e2"), 0.0},
      {"trailing letters", ggaWithAltitude("545.4m"), 0.0},
      {"two points", ggaWithAltitude("1.2.3"), 0.0},
      {"sign alone", ggaWithAltitude("-"), 0.0},
      {"leading point", ggaWithAltitude(".5"), 0.5},
      {"trailing point", ggaWithAltitude("5."), 5.0},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, so 545.4 matches whatever the parser
  // computes near it.
  for (const ParseCase& c : cases) EXPECT_DOUBLE_EQ(parseChunk(c.chunk), c.altitude) << c.what << ": " << c.chunk;
}

TEST(ParseGgaAltitude, FieldEndingTheChunkIsNotReadPast) {
  const std::string chunk = "$GPGGA,1,2,3,4,5,6,7,8,123";
  // No prefix reaches a twelfth comma, and some end inside the digits "123", where a read past the
  // exact buffer would be caught.
  for (size_t length = 0; length <= chunk.size(); ++length) EXPECT_EQ(parseChunk(chunk.substr(0, length)), 0.0);
}

class GpsFeedTest : public ::testing::Test {
 protected:
  SimRoot sim;
  int writer = -1;

  // A feed left open by an earlier test is closed first; fd -1 in gpsPoll makes poll ignore the
  // entry.
  void SetUp() override {
    if (gpsFeed >= 0) close(gpsFeed);
    gpsFeed = -1;
    gpsPoll = {-1, POLLIN, 0};
    gpsAltitude = 0.0;
    // SIGALRM's default action ends the process, so a call that waits fails the run within 10
    // seconds instead of hanging.
    alarm(10);  // an open or read that waits would hang the test
  }
  void TearDown() override {
    alarm(0);
    if (writer >= 0) close(writer);
    if (gpsFeed >= 0) close(gpsFeed);
    gpsFeed = -1;
  }

  void openWriter() {
    // A non-blocking write open of a FIFO succeeds only while a reader holds it open, so the
    // reader must open first.
    writer = open(sim.path("/var/run/gpsfeed").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
  }
  // The feed as a FIFO that the reader has opened, with a writer attached.
  void connectFeed() {
    sim.makeFifo("/var/run/gpsfeed");
    readGpsAltitude();
    openWriter();
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

bool isOpenFifo(int fd) {
  struct stat info;
  // Valid, a FIFO, and opened with O_NONBLOCK.
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && (fcntl(fd, F_GETFL) & O_NONBLOCK);
}

TEST_F(GpsFeedTest, FifoWithoutWriterOpensWithoutWaiting) {
  sim.makeFifo("/var/run/gpsfeed");
  // A non-blocking read open of a FIFO returns at once even without a writer.
  EXPECT_EQ(readGpsAltitude(), 0.0);
  EXPECT_TRUE(isOpenFifo(gpsFeed));
  EXPECT_EQ(gpsPoll.fd, gpsFeed);
}

TEST_F(GpsFeedTest, PendingSentenceIsReadAndKeptWhileNothingFollows) {
  connectFeed();
  send(ggaWithAltitude("545.4"));
  EXPECT_DOUBLE_EQ(readGpsAltitude(), 545.4);
  const int feed = gpsFeed;

  // Nothing pending: the previous altitude, and the feed closed and opened afresh.
  EXPECT_DOUBLE_EQ(readGpsAltitude(), 545.4);
  EXPECT_DOUBLE_EQ(readGpsAltitude(), 545.4);
  EXPECT_TRUE(isOpenFifo(gpsFeed));
  EXPECT_EQ(gpsPoll.fd, gpsFeed);
  // An open reuses the lowest free number, so getting the same number shows the old descriptor was
  // closed first.
  EXPECT_EQ(gpsFeed, feed);  // the old descriptor was closed before the new open took its number

  send(rmc);
  // A chunk without an altitude replaces the stored value with 0.0 instead of keeping it.
  EXPECT_EQ(readGpsAltitude(), 0.0);  // a chunk without an altitude replaces it
}

TEST_F(GpsFeedTest, EndOfDataKeepsFeedAndAltitude) {
  connectFeed();
  send(ggaWithAltitude("10.5"));
  EXPECT_DOUBLE_EQ(readGpsAltitude(), 10.5);
  close(writer);
  writer = -1;
  const int feed = gpsFeed;
  // End of data from the closed writer keeps both the descriptor and the last altitude.
  EXPECT_DOUBLE_EQ(readGpsAltitude(), 10.5);
  EXPECT_EQ(gpsFeed, feed);
}

TEST_F(GpsFeedTest, MissingFeedKeepsAltitudeAndLeavesStandardInputAlone) {
  gpsAltitude = 3.0;
  const int before = fcntl(0, F_GETFD);
  // With no FIFO at the path the open fails each time and gpsFeed stays -1.
  EXPECT_EQ(readGpsAltitude(), 3.0);
  EXPECT_EQ(readGpsAltitude(), 3.0);
  EXPECT_EQ(gpsFeed, -1);
  // Unchanged flags on descriptor 0 show the code did not close or reopen standard input while
  // gpsFeed was -1.
  EXPECT_EQ(fcntl(0, F_GETFD), before);
}

// With standard input closed the feed opens as descriptor 0: it is closed and opened again, at 0
// once more, and what waits in it is left unread.
TEST_F(GpsFeedTest, FeedOnDescriptorZeroIsOpenedAgainUnread) {
  const int savedInput = dup(0);
  close(0);
  connectFeed();
  const int opened = gpsFeed;
  send(ggaWithAltitude("42.0"));
  gpsAltitude = 3.0;
  const double altitude = readGpsAltitude();
  const int reopened = gpsFeed;
  const bool fifo = isOpenFifo(gpsFeed);
  const bool polled = gpsPoll.fd == gpsFeed;
  char pending = 0;
  // One byte is still waiting and it is '$', so the sentence sent before the call was never
  // consumed.
  const ssize_t unread = read(gpsFeed, &pending, 1);
  close(gpsFeed);
  gpsFeed = -1;
  if (savedInput >= 0) {
    dup2(savedInput, 0);
    close(savedInput);
  }
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(altitude, 3.0);
  EXPECT_EQ(reopened, 0);
  EXPECT_TRUE(fifo);
  EXPECT_TRUE(polled);
  EXPECT_EQ(unread, 1);
  EXPECT_EQ(pending, '$');
}

}  // namespace
