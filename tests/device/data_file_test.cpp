/*
 * Tests the helpers that open data files against a SimRoot holding a ten-byte file, a FIFO with no
 * writer, a link to /dev/zero and a directory. A read open succeeds only for a regular file no
 * longer than the given limit. Each refusal returns its FileFault and leaves fd at -1. Appending
 * refuses the same non-regular files, whether or not the FIFO has a reader.
 */
#include "device/data_file.h"

#include "platform/platform.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  SimRoot sim;

  void SetUp() override {
    sim.writeFile("/mnt/sdcard/Tarnok/ten.txt", "0123456789");
    sim.makeFifo("/mnt/sdcard/Tarnok/pipe.txt");  // no writer: an ordinary open waits for ever
    ASSERT_EQ(symlink("/dev/zero", sim.dataPath("zero.txt").c_str()), 0);
    ASSERT_EQ(mkdir(sim.dataPath("folder.txt").c_str(), 0755), 0);
  }

  // Every call, failing or not, must copy the name into the caller's buffer.
  FileFault open(const char* name, int64_t maxLength, OpenedFile& file) {
    char copy[256];
    const FileFault fault = openDataFileToRead(name, copy, maxLength, file);
    EXPECT_STREQ(copy, name);
    return fault;
  }
};

TEST_F(DataFileTest, OnlyRegularFilesUpToTheLimitAreOpenedToRead) {
  // The limit includes its own size: ten bytes open with 10 and are TooLarge with 9.
  const struct {
    const char* name;
    int64_t maxLength;
    FileFault fault;
  } cases[] = {
      {"ten.txt", 10, FileFault::None},
      {"ten.txt", 9, FileFault::TooLarge},
      {"missing.txt", 10, FileFault::Open},
      {"pipe.txt", 10, FileFault::NotRegular},
      {"zero.txt", 10, FileFault::NotRegular},
      {"folder.txt", 10, FileFault::NotRegular},
      {"../x.txt", 10, FileFault::OutsideDataDirectory},
  };
  for (const auto& c : cases) {
    OpenedFile file;
    EXPECT_EQ(open(c.name, c.maxLength, file), c.fault) << c.name << " " << c.maxLength;
    if (c.fault == FileFault::None) {
      EXPECT_EQ(file.length, 10);
      char bytes[16];
      // A 16-byte read returning 10 shows the descriptor starts at offset 0 with the whole file
      // behind it.
      EXPECT_EQ(read(file.fd, bytes, sizeof bytes), 10);
      platformClose(file.fd);
    } else {
      EXPECT_EQ(file.fd, -1) << c.name;
    }
  }
}

TEST_F(DataFileTest, FixedPathsOutsideTheDataDirectoryToo) {
  // openFileToRead takes a full path, outside the data directory, and refuses a FIFO there too.
  sim.makeFifo("/mnt/flash/sysfile/cal");
  OpenedFile file;
  EXPECT_EQ(openFileToRead("/mnt/flash/sysfile/cal", 16, file), FileFault::NotRegular);
  EXPECT_EQ(file.fd, -1);
}

TEST_F(DataFileTest, AppendingCreatesARegularFileAndRefusesAnythingElse) {
  const int created = openDataFileToAppend("new.txt");
  ASSERT_GE(created, 0);
  ASSERT_EQ(write(created, "a", 1), 1);
  platformClose(created);
  // The second open appends instead of truncating, which gives "ab".
  const int again = openDataFileToAppend("new.txt");
  ASSERT_GE(again, 0);
  ASSERT_EQ(write(again, "b", 1), 1);
  platformClose(again);
  EXPECT_EQ(sim.readFile("/mnt/sdcard/Tarnok/new.txt"), "ab");

  // A FIFO with a reader would take the bytes; one without would block an ordinary open.
  const int reader = ::open(sim.dataPath("pipe.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(openDataFileToAppend("pipe.txt"), -1);
  close(reader);
  EXPECT_EQ(openDataFileToAppend("pipe.txt"), -1);
  EXPECT_EQ(openDataFileToAppend("zero.txt"), -1);
  EXPECT_EQ(openDataFileToAppend("folder.txt"), -1);
}

}  // namespace
