/*
 * Tests the BMP and raw image loaders and the picture drawing of the image module. LoadTest writes
 * files into the simulated data directory, calls loadBmp or loadRawImage, and checks the words
 * left in currentImage; on a refusal it checks the last log line and that currentImage still holds
 * the sentinel from SetUp. A loaded word holds red in the top five bits, green in bits 6 to 10 and
 * blue in the low five, with bit 0x20 set for every colour except the key (255, 0, 0). DrawTest
 * points blitTarget at a guarded MemoryPage and draws pictures whose pixels name their own column
 * and row, then checks each panel pixel written.
 */
#include "display/image.h"

#include "device/data_file.h"
#include "device/log.h"
#include "display/bmp.h"
#include "display/canvas.h"
#include "display/picture_walk.h"
#include "simdev/memory_page.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Components in red, green, blue order; row24 and bmpFile write them blue first, as BMP stores
// them.
struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Writes the four bytes lowest first, the little-endian order of BMP header fields.
void put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

std::string row24(std::initializer_list<Rgb> pixels) {
  std::string row;
  for (const Rgb& p : pixels) row += {static_cast<char>(p.blue), static_cast<char>(p.green), static_cast<char>(p.red)};
  return row;
}

std::string row8(std::initializer_list<uint8_t> indices) { return std::string(indices.begin(), indices.end()); }

// A BMP file as a paint program writes it: rows as stored (the bottom row first when the height
// is positive), each padded to a multiple of four bytes.
std::string bmpFile(int width, int height, int bits, const std::vector<std::string>& storedRows,
                    const std::vector<Rgb>& palette = {}) {
  // A 14-byte file header plus a 40-byte info header, all zero to start; the compression field at
  // offset 30 stays 0.
  std::string file(54, '\0');
  // Palette entries follow the header directly, 4 bytes each: blue, green, red, zero.
  for (const Rgb& entry : palette)
    file += {static_cast<char>(entry.blue), static_cast<char>(entry.green), static_cast<char>(entry.red), '\0'};
  const size_t dataOffset = file.size();
  for (std::string row : storedRows) {
    // Pads to a multiple of four, e.g. 9 bytes become 12 and 5 become 8.
    row.resize((row.size() + 3) / 4 * 4, '\0');
    file += row;
  }
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(file.size()));
  put32(file, 10, static_cast<uint32_t>(dataOffset));
  put32(file, 14, 40);
  put32(file, 18, static_cast<uint32_t>(width));
  put32(file, 22, static_cast<uint32_t>(height));
  put16(file, 26, 1);
  put16(file, 28, static_cast<uint16_t>(bits));
  // The colours-used field is the palette's size, so a file without a palette says 0.
  put32(file, 46, static_cast<uint32_t>(palette.size()));
  return file;
}

// The key colour; it loads as 0xF800 without bit 0x20, which keyed drawing leaves out.
const Rgb key{255, 0, 0};
const Rgb white{255, 255, 255};
const Rgb black{0, 0, 0};

// A 24-bit file of 3 x 2 pixels, bottom-up, 12 bytes a stored row.
std::string smallTrueColourFile() {
  // The first stored row is the picture's bottom row: key, (254, 0, 0), (255, 0, 8).
  return bmpFile(3, 2, 24, {row24({key, {254, 0, 0}, {255, 0, 8}}), row24({white, black, {255, 0, 1}})});
}

std::vector<uint16_t> words(const Image& image) {
  return std::vector<uint16_t>(image.pixels, image.pixels + image.width * image.height);
}

// Loaded buffers belong to the caller; the tests keep them reachable instead of freeing them, so
// that no later buffer can take the address of one the image module has seen.
std::vector<uint16_t*>& keptBuffers = *new std::vector<uint16_t*>;

class LoadTest : public ::testing::Test {
 protected:
  SimRoot sim;
  // The sentinel with size 7 x 9 marks "nothing loaded"; a refused load must leave the pointer and
  // both sizes as SetUp set them.
  uint16_t sentinel[1] = {0x1234};

  void SetUp() override { currentImage = {sentinel, 7, 9}; }
  void TearDown() override {
    // Records only the buffer left in currentImage at the end, so tests that load more than once
    // keep the earlier buffers themselves.
    if (currentImage.pixels != sentinel) keptBuffers.push_back(currentImage.pixels);
  }

  void writeData(const std::string& name, const std::string& bytes) { sim.writeFile(dataFile(name), bytes); }
  static std::string dataFile(const std::string& name) { return std::string(dataDirectory) + name; }

  // Drops one trailing newline and keeps what follows the last newline. With a single line, rfind
  // gives npos and npos + 1 wraps to 0, giving the whole log.
  std::string lastLogLine() const {
    std::string log = sim.log();
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') + 1);
  }
  void expectUnchanged() const {
    EXPECT_EQ(currentImage.pixels, sentinel);
    EXPECT_EQ(currentImage.width, 7);
    EXPECT_EQ(currentImage.height, 9);
  }
};

TEST_F(LoadTest, TrueColourRowsArePaddedAndStoredBottomUp) {
  const std::string file = smallTrueColourFile();
  // 54 header bytes plus two rows of 9 pixel bytes, each padded to 12.
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  writeData("small.bmp", file);
  ASSERT_TRUE(loadBmp("small.bmp"));
  // Worked through the rows: top white, black, (255, 0, 1) give 0xFFFF, 0x0020, 0xF820; bottom key
  // gives 0xF800, then (254, 0, 0) gives 254 >> 3 = 31, so 0xF820, and (255, 0, 8) gives 0xF821.
  EXPECT_EQ(currentImage.width, 3);
  EXPECT_EQ(currentImage.height, 2);
  // Only exactly (255, 0, 0) is the key colour; its neighbours keep the key bit.
  EXPECT_EQ(words(currentImage), (std::vector<uint16_t>{0xFFFF, 0x0020, 0xF820, 0xF800, 0xF820, 0xF821}));
}

TEST_F(LoadTest, NegativeHeightIsReadTopDown) {
  std::string file = smallTrueColourFile();
  // A height of -2 means the rows are stored top first, so the first stored row comes out first.
  put32(file, 22, static_cast<uint32_t>(-2));
  writeData("top.bmp", file);
  ASSERT_TRUE(loadBmp("top.bmp"));
  EXPECT_EQ(currentImage.height, 2);
  EXPECT_EQ(words(currentImage), (std::vector<uint16_t>{0xF800, 0xF820, 0xF821, 0xFFFF, 0x0020, 0xF820}));
}

TEST_F(LoadTest, PaletteRowsArePaddedAndAPaletteEntryCanBeTheKey) {
  // 5 pixels wide: stored rows of 8 bytes. Entry 2 holds the key colour.
  std::string file =
      bmpFile(5, 2, 8, {row8({0, 1, 2, 1, 0}), row8({2, 2, 0, 0, 1})}, {{16, 128, 248}, {255, 0, 8}, key});
  // Three palette entries of 4 bytes, and rows of 5 index bytes padded to 8.
  ASSERT_EQ(file.size(), 54u + 3 * 4 + 2 * 8);
  // 2 << 11 | 16 << 6 | 0x20 | 31 = 0x1000 | 0x400 | 0x20 | 0x1F = 0x143F.
  const uint16_t a = (16 >> 3) << 11 | (128 >> 3) << 6 | 0x20 | 248 >> 3;
  const uint16_t b = 0xF821;
  // The palette follows a 40-byte header whatever the header's size field says.
  for (const uint32_t headerSize : {40u, 12u, 56u}) {
    SCOPED_TRACE(headerSize);
    // Only the header size field changes each round; the palette must still be read from byte 54.
    put32(file, 14, headerSize);
    writeData("pal.bmp", file);
    ASSERT_TRUE(loadBmp("pal.bmp"));
    // Each round's buffer is kept here, because TearDown records only the last one.
    keptBuffers.push_back(currentImage.pixels);
    EXPECT_EQ(words(currentImage), (std::vector<uint16_t>{0xF800, 0xF800, a, a, b, a, b, 0xF800, b, a}));
  }
}

TEST_F(LoadTest, LastRowMayLackItsPaddingButNotItsPixels) {
  std::string file = smallTrueColourFile();
  // Drops the three padding bytes of the last stored row (the top row), whose 9 pixel bytes all
  // remain.
  file.resize(file.size() - 3);
  writeData("unpadded.bmp", file);
  ASSERT_TRUE(loadBmp("unpadded.bmp"));
  EXPECT_EQ(words(currentImage)[5], 0xF821);

  // One byte more cuts into the last pixel. The load is refused, and currentImage still points at
  // the buffer of the load before.
  file.resize(file.size() - 1);
  writeData("short.bmp", file);
  const uint16_t* loaded = currentImage.pixels;
  EXPECT_FALSE(loadBmp("short.bmp"));
  EXPECT_EQ(lastLogLine(), "### short.bmp: File ends before the last row of pixels!");
  EXPECT_EQ(currentImage.pixels, loaded);
}

TEST_F(LoadTest, NamesMayNameSubdirectories) {
  // A name part that merely starts with ".." is no step up to a parent.
  writeData("pics/..x.bmp", smallTrueColourFile());
  EXPECT_TRUE(loadBmp("pics/..x.bmp"));
}

struct BadFile {
  const char* what;
  std::string bytes;
  std::string message;  // after "### bad.bmp: "
};

// Takes the file by value, so each bad file is a separate edited copy of the good one.
std::string withField32(std::string file, size_t at, uint32_t value) {
  put32(file, at, value);
  return file;
}

std::string withField16(std::string file, size_t at, uint16_t value) {
  put16(file, at, value);
  return file;
}

std::vector<BadFile> badFiles() {
  const std::string good = smallTrueColourFile();
  // A palette of two entries, with pixel index 2 one past its end.
  const std::string palette = bmpFile(3, 1, 8, {row8({0, 1, 2})}, {white, black});
  // 8 bits with no palette at all, so even index 0 is outside.
  const std::string noPalette = bmpFile(3, 1, 8, {row8({0, 0, 0})});
  // Worked numbers: offset 79 is one past the 78-byte file; height 3 needs 3 * 12 = 36 pixel bytes
  // where 24 exist; width 5 needs rows of 16 bytes, 32 in all; 65536 * 65536 already passes 32
  // bits; and -2147483648 has no positive int counterpart.
  return {
      {"empty", "", "Doesn't look like a BMP-file...?"},
      {"no signature", "XM" + good.substr(2), "Doesn't look like a BMP-file...?"},
      {"cut in the header", good.substr(0, 53), "File too short for a BMP header!"},
      {"16-bit and compressed", withField32(withField16(good, 28, 16), 30, 3),
       "This depth is not supportet, use 8 or 24 bit!"},
      {"compressed", withField32(good, 30, 1), "Compressed bmps are not supportet!"},
      {"width 0", withField32(good, 18, 0), "Size 0 x 2 has no pixels or a negative width!"},
      {"negative width", withField32(good, 18, static_cast<uint32_t>(-3)),
       "Size -3 x 2 has no pixels or a negative width!"},
      {"height 0", withField32(good, 22, 0), "Size 3 x 0 has no pixels or a negative width!"},
      {"buffer size overflows", withField32(withField32(good, 18, 65536), 22, 65536),
       "Size 65536 x 65536 is too large!"},
      {"most negative height", withField32(good, 22, 0x80000000u), "Size 3 x -2147483648 is too large!"},
      {"pixel data past the end", withField32(good, 10, static_cast<uint32_t>(good.size() + 1)),
       "Pixel data offset 79 lies past the end of the file!"},
      {"pixel data offset wraps", withField32(good, 10, 0xFFFFFFF0u),
       "Pixel data offset 4294967280 lies past the end of the file!"},
      {"rows the file lacks", withField32(good, 22, 3), "File ends before the last row of pixels!"},
      {"width the rows lack", withField32(good, 18, 5), "File ends before the last row of pixels!"},
      {"index past the palette", palette, "Palette index 2 lies outside the palette!"},
      {"no palette at all", noPalette, "Palette index 0 lies outside the palette!"},
  };
}

TEST_F(LoadTest, UntrustworthyFilesAreRefusedWithTheirReason) {
  // Each file must be refused with its exact reason after the name, leaving currentImage as SetUp
  // set it.
  for (const BadFile& bad : badFiles()) {
    SCOPED_TRACE(bad.what);
    writeData("bad.bmp", bad.bytes);
    EXPECT_FALSE(loadBmp("bad.bmp"));
    EXPECT_EQ(lastLogLine(), "### bad.bmp: " + bad.message);
    expectUnchanged();
  }
}

TEST_F(LoadTest, OnlyRegularFilesBelowTheDataDirectoryAreRead) {
  // A directory, a FIFO and a link to a device all carry a .bmp name but are no regular files.
  mkdir(sim.dataPath("folder.bmp").c_str(), 0755);
  sim.makeFifo(dataFile("pipe.bmp"));  // no writer: an ordinary open would wait for ever
  ASSERT_EQ(symlink("/dev/null", sim.dataPath("device.bmp").c_str()), 0);
  writeData("x.bmp", smallTrueColourFile());
  // A name of 300 characters; the log line quotes only its first 200.
  const std::string longName(300, 'n');
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing.bmp", "missing.bmp: Can't open file!"},
      {"folder.bmp", "folder.bmp: Not a regular file!"},
      {"pipe.bmp", "pipe.bmp: Not a regular file!"},
      {"device.bmp", "device.bmp: Not a regular file!"},
      {"../Tarnok/x.bmp", "../Tarnok/x.bmp: Name leads outside the data directory!"},
      {"pics/../../x.bmp", "pics/../../x.bmp: Name leads outside the data directory!"},
      {"..", "..: Name leads outside the data directory!"},
      {"/etc/passwd", "/etc/passwd: Name leads outside the data directory!"},
      {longName, longName.substr(0, 200) + ": Name is too long!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Names that climb out with ".." or are absolute are refused before any open; "missing.bmp" is
    // the only one merely absent.
    EXPECT_FALSE(loadBmp(c.name.c_str()));
    EXPECT_EQ(lastLogLine(), "### " + c.message);
    expectUnchanged();
  }
}

// Files of the kernel's pseudo file systems are regular files that do not behave like stored ones.
TEST_F(LoadTest, FilesThatLieAboutTheirLengthAreRefused) {
  const char* noSeek = "/proc/self/status";                  // seeking to the end fails
  const char* shortRead = "/sys/devices/system/cpu/online";  // claims 4096 bytes, reads a few
  // Skipped where /proc or /sys is absent.
  if (access(noSeek, R_OK) != 0 || access(shortRead, R_OK) != 0) GTEST_SKIP() << "no /proc or /sys here";
  ASSERT_EQ(symlink(noSeek, sim.dataPath("status.bmp").c_str()), 0);
  ASSERT_EQ(symlink(shortRead, sim.dataPath("online.bmp").c_str()), 0);
  // What a read really yields, to compare with the size stat claims for the same file.
  std::ifstream in(shortRead);
  std::stringstream content;
  content << in.rdbuf();
  struct stat status;
  ASSERT_EQ(stat(shortRead, &status), 0);

  EXPECT_FALSE(loadBmp("status.bmp"));
  EXPECT_EQ(lastLogLine(), "### status.bmp: Can't find the length of the file!");
  EXPECT_FALSE(loadBmp("online.bmp"));
  EXPECT_EQ(lastLogLine(), "### online.bmp: Unexpected end of file! Requested " + std::to_string(status.st_size) +
                               " bytes, got " + std::to_string(content.str().size()) + ".");
  expectUnchanged();
}

TEST_F(LoadTest, NameMayLiveInTheScratchText) {
  writeData("x.bmp", smallTrueColourFile());
  // The name is passed in the shared scratchText buffer; both a success and a refusal must still
  // read it correctly, and the log shows "y.bmp".
  std::strcpy(scratchText, "x.bmp");
  EXPECT_TRUE(loadBmp(scratchText));
  keptBuffers.push_back(currentImage.pixels);
  std::strcpy(scratchText, "y.bmp");
  EXPECT_FALSE(loadBmp(scratchText));
  EXPECT_EQ(lastLogLine(), "### y.bmp: Can't open file!");
}

TEST_F(LoadTest, RawFileIsTakenAsItIs) {
  // Raw bytes are copied as they stand, with no header; width and height stay the 7 x 9 set in
  // SetUp.
  writeData("screen.raw", std::string("\x20\x00\xff\xff\x00\xf8", 6));
  ASSERT_TRUE(loadRawImage("screen.raw"));
  EXPECT_EQ(currentImage.width, 7);
  EXPECT_EQ(currentImage.height, 9);
  EXPECT_EQ(std::memcmp(currentImage.pixels, "\x20\x00\xff\xff\x00\xf8", 6), 0);
  keptBuffers.push_back(currentImage.pixels);

  // Puts the sentinel back so the refusals below are checked against it; the raw buffer is already
  // kept.
  currentImage.pixels = sentinel;
  sim.makeFifo(dataFile("pipe.raw"));
  // A missing file, a FIFO and a name leading out of the data directory all get the same plain
  // line.
  for (const char* name : {"missing.raw", "pipe.raw", "../screen.raw"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(loadRawImage(name));
    EXPECT_EQ(lastLogLine(), "### Error opening image!");
    expectUnchanged();
  }
}

// Counts entries of /proc/self/fd. These include ".", ".." and the descriptor opendir itself
// holds, the same extras on every call, so two counts compare; -1 without /proc.
int openDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int count = 0;
  while (readdir(folder)) ++count;
  closedir(folder);
  return count;
}

TEST_F(LoadTest, LoadersCloseTheFilesTheyOpen) {
  writeData("screen.raw", std::string("\x20\x00", 2));
  writeData("small.bmp", smallTrueColourFile());
  writeData("plain.bmp", "not a picture");
  const struct {
    const char* name;
    bool (*load)(const char*);
    bool loaded;
  } cases[] = {
      {"screen.raw", loadRawImage, true},
      {"missing.raw", loadRawImage, false},
      {"small.bmp", loadBmp, true},
      {"plain.bmp", loadBmp, false},
  };
  // The count before any load must be met again after each one, successful or not.
  const int before = openDescriptors();
  ASSERT_GT(before, 0) << "no /proc here";
  for (const auto& c : cases) {
    EXPECT_EQ(c.load(c.name), c.loaded) << c.name;
    EXPECT_EQ(openDescriptors(), before) << c.name;
    if (c.loaded) keptBuffers.push_back(currentImage.pixels);
  }
}

// Pictures shipped in assets, loaded at the sizes their settings give; the top-left pixel of each
// is the key colour.
TEST_F(LoadTest, ShippedPicturesLoadAtTheirSettingsSizes) {
  const struct {
    const char* name;
    int size;
  } pictures[] = {{"x.bmp", 100}, {"o.bmp", 100}, {"exit.bmp", 22}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    writeData(picture.name, sourceFile(std::string("assets/") + picture.name));
    ASSERT_TRUE(loadBmp(picture.name));
    keptBuffers.push_back(currentImage.pixels);
    EXPECT_EQ(currentImage.width, picture.size);
    EXPECT_EQ(currentImage.height, picture.size);
    EXPECT_EQ(currentImage.pixels[0], 0xF800) << "the corners are transparent";
  }
  // Index of pixel 50, 50 in a picture 100 wide.
  const int middle = 50 * 100 + 50;
  // x.bmp and o.bmp were kept third and second from the end, in load order.
  EXPECT_EQ(keptBuffers[keptBuffers.size() - 3][middle] & 0x20, 0x20) << "the strokes of the X cross in the middle";
  EXPECT_EQ(keptBuffers[keptBuffers.size() - 2][middle], 0xF800) << "the O has a hole";
}

// A picture whose every pixel tells its own column and row (and has the key bit set).
uint16_t tell(int column, int row) { return static_cast<uint16_t>(column << 11 | row << 6 | 0x20); }

// Row by row; tell packs the column into the red bits and the row into the green bits, five bits
// each, so both must stay below 32.
std::vector<uint16_t> tellingPicture(int width, int height) {
  std::vector<uint16_t> pixels;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) pixels.push_back(tell(column, row));
  return pixels;
}

// A drawing page in memory, fenced by guard bytes that drawing must never touch.
class DrawTest : public ::testing::Test {
 protected:
  // 64 bytes of 0xAB before and after the pages; guardsIntact checks them all.
  static constexpr size_t guard = 64;
  static constexpr uint8_t guardByte = 0xAB;
  std::unique_ptr<MemoryPage> page;
  std::vector<uint16_t> picture;
  int bytesPerPixel = 2;

  void SetUp() override { usePanel(480, 272); }
  void TearDown() override {
    // blitTarget is cleared as the page goes, so no later draw writes into freed memory.
    page.reset();
    blitTarget = nullptr;
  }

  // A new panel keeps the virtual screen and the rotations of the one before.
  void usePanel(int width, int height, int bits = 16, int pages = 1, int extraColumns = 0, int xoffset = 0) {
    bytesPerPixel = bits / 8;
    SimPanel panel{width, height, bits, pages};
    panel.extraColumns = extraColumns;
    panel.xoffset = xoffset;
    panel.rotate90 = canvas.rotate90;
    panel.rotate180 = canvas.rotate180;
    panel.virtualWidth = canvas.virtualWidth;
    panel.virtualHeight = canvas.virtualHeight;
    page.reset();
    page = std::make_unique<MemoryPage>(panel, guard, guardByte);
    // Drawing writes through blitTarget into the new page's pixels.
    blitTarget = page->pages();
  }
  // Virtual coordinates equal to the panel's make mapToPhysical the identity (or the half turn).
  void useVirtualScreenOfPanel() {
    canvas.virtualWidth = canvas.page.width;
    canvas.virtualHeight = canvas.page.height;
  }
  void usePicture(std::vector<uint16_t> pixels, int width, int height) {
    picture = std::move(pixels);
    currentImage = {picture.data(), width, height};
  }

  // Reads one 2-byte word at rows of panel().width pixels from the page start; memcpy avoids an
  // unaligned read.
  uint16_t at(int x, int y) const {
    uint16_t word;
    std::memcpy(&word, page->pages() + (static_cast<size_t>(y) * page->panel().width + x) * 2, 2);
    return word;
  }
  size_t pageBytes() const { return page->pagesLength(); }
  bool guardsIntact() const {
    const uint8_t* bytes = page->guarded();
    const size_t length = page->guardedLength();
    for (size_t i = 0; i < guard; ++i)
      if (bytes[i] != guardByte || bytes[length - 1 - i] != guardByte) return false;
    return true;
  }
  // Counts 2-byte words not both zero; a fresh page counts 0, as the tests expect.
  int writtenPixels() const {
    int count = 0;
    for (size_t i = 0; i < pageBytes(); i += 2) count += page->pages()[i] != 0 || page->pages()[i + 1] != 0;
    return count;
  }
};

// The 22 x 22 virtual area 376, 232 to 398, 254 covers panel columns 451 to 477 and rows 247 to
// 269, 27 x 23 pixels. The tables give each one's nearest source column or row, repeating an entry
// where the picture is stretched.
TEST_F(DrawTest, ExitPictureFillsItsMappedAreaSamplingNearestPixels) {
  usePicture(tellingPicture(22, 22), 22, 22);
  drawImageKeyed(22, 0, 0, 22, 22, 376, 232, 398, 254);
  const int columns[27] = {0,  1,  2,  2,  3,  4,  5,  5,  6,  7,  8,  9,  9, 10,
                           11, 12, 12, 13, 14, 15, 16, 16, 17, 18, 19, 19, 20};
  const int rows[23] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 17, 18, 19, 20};
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 27; ++x) {
      ASSERT_EQ(at(451 + x, 247 + y), tell(columns[x], rows[y])) << "panel pixel " << 451 + x << ", " << 247 + y;
    }
  EXPECT_EQ(writtenPixels(), 27 * 23);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(DrawTest, KeyedDrawingLeavesKeyPixelsAndOpaqueDrawingCopiesThem) {
  useVirtualScreenOfPanel();
  const uint16_t blue = 0x003F;
  // The top-left and bottom-right pixels are the key 0xF800.
  usePicture({0xF800, blue, 0xFFFF, 0xF800}, 2, 2);
  const uint16_t background = 0x1234;
  // A 4 x 2 background under both draws, so the pixels keyed drawing leaves out stay visible.
  for (int y = 10; y < 12; ++y)
    for (int x = 10; x < 14; ++x) std::memcpy(page->pages() + (y * 480 + x) * 2, &background, 2);

  // Keyed into the left 2 x 2, opaque into the right 2 x 2, one panel pixel per source pixel.
  drawImageKeyed(2, 0, 0, 2, 2, 10, 10, 12, 12);
  drawImageOpaque(2, 0, 0, 2, 2, 12, 10, 14, 12);
  EXPECT_EQ(at(10, 10), background);
  EXPECT_EQ(at(11, 10), blue);
  EXPECT_EQ(at(10, 11), 0xFFFF);
  EXPECT_EQ(at(11, 11), background);
  EXPECT_EQ(at(12, 10), 0xF800);
  EXPECT_EQ(at(13, 11), 0xF800);
}

TEST_F(DrawTest, CornersInReverseOrderMirrorThePicture) {
  useVirtualScreenOfPanel();
  // 3 x 3 pixels into 2 x 2 panel pixels: the walk steps by exactly one source pixel.
  usePicture(tellingPicture(3, 3), 3, 3);
  const struct {
    int x0, y0, x1, y1;
    int firstColumn, columnStep, firstRow, rowStep;
  } cases[] = {{10, 10, 12, 12, 0, 1, 0, 1},
               {12, 10, 10, 12, 2, -1, 0, 1},
               {10, 12, 12, 10, 0, 1, 2, -1},
               {12, 12, 10, 10, 2, -1, 2, -1}};
  // Every case draws over the same 2 x 2, so each check sees only its own draw.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "corners " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    drawImageOpaque(3, 0, 0, 3, 3, c.x0, c.y0, c.x1, c.y1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(at(10 + x, 10 + y), tell(c.firstColumn + x * c.columnStep, c.firstRow + y * c.rowStep));
  }
}

TEST_F(DrawTest, PictureStaysUprightOnTheVirtualScreenUnderEveryRotation) {
  usePicture(tellingPicture(2, 2), 2, 2);
  for (const bool quarter : {false, true})
    for (const bool half : {false, true}) {
      SCOPED_TRACE(testing::Message() << "rotate90 " << quarter << ", rotate180 " << half);
      if (quarter)
        usePanel(272, 480);
      else
        usePanel(480, 272);
      canvas.rotate90 = quarter;
      canvas.rotate180 = half;
      drawImageOpaque(2, 0, 0, 2, 2, 100, 60, 140, 100);
      // The middle of each quarter of the virtual area shows that quarter of the picture.
      for (const int row : {0, 1})
        for (const int column : {0, 1}) {
          // canvasPoint maps a virtual point to its panel pixel under the current turns; 110 or
          // 130 and 70 or 90 are the middles of the four 20 x 20 quarters.
          const Point p = canvasPoint(110 + 20 * column, 70 + 20 * row);
          EXPECT_EQ(at(p.x, p.y), tell(column, row)) << "quarter " << column << ", " << row;
        }
      EXPECT_TRUE(guardsIntact());
    }
}

TEST_F(DrawTest, AreaReachingPastThePanelIsClippedPixelByPixel) {
  useVirtualScreenOfPanel();
  // 5 x 4 pixels into 4 x 3 panel pixels: the walk steps by exactly one source pixel.
  usePicture(tellingPicture(5, 4), 5, 4);

  // With the half turn the virtual corner (480, 272) maps to (-1, -1), one outside the panel.
  canvas.rotate180 = true;
  // Under the half turn, virtual 476..479 and 269..271 fall on panel columns 3 down to 0 and rows
  // 2 down to 0; only columns 0 to 2 and rows 0 and 1 are written, source column 3 - x.
  drawImageOpaque(5, 0, 0, 5, 4, 476, 269, 480, 272);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(x, y), tell(3 - x, 2 - y)) << "panel pixel " << x << ", " << y;
  EXPECT_EQ(writtenPixels(), 3 * 2);
  EXPECT_TRUE(guardsIntact());

  // A fresh page, so the first draw's pixels are not counted again.
  usePanel(480, 272);
  canvas.rotate180 = false;
  // Right and bottom edges 481, 273 lie past the panel; only 477..479 by 270..271 are written.
  drawImageOpaque(5, 0, 0, 5, 4, 477, 270, 481, 273);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(at(477 + x, 270 + y), tell(x, y)) << "panel pixel " << 477 + x << ", " << 270 + y;
  EXPECT_EQ(writtenPixels(), 3 * 2);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(DrawTest, EmptyAreasAndSourcesOutsideThePictureDrawNothing) {
  usePicture(tellingPicture(4, 3), 4, 3);
  const struct {
    const char* what;
    int stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1;
  } cases[] = {
      {"x0 equals x1", 4, 0, 0, 4, 3, 10, 10, 10, 40},
      {"y0 equals y1", 4, 0, 0, 4, 3, 10, 10, 40, 10},
      {"columns past the stride", 4, 1, 0, 4, 3, 10, 10, 40, 40},
      {"rows past the picture", 4, 0, 1, 4, 3, 10, 10, 40, 40},
      {"stride past the picture", 5, 0, 0, 4, 3, 10, 10, 40, 40},
      {"negative column", 4, -1, 0, 2, 3, 10, 10, 40, 40},
      {"no width", 4, 0, 0, 0, 3, 10, 10, 40, 40},
      {"no stride", 0, 0, 0, 1, 1, 10, 10, 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drawImageOpaque(c.stride, c.srcX, c.srcY, c.srcW, c.srcH, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(writtenPixels(), 0);
  }
  // Source 1, 1 of 3 x 2 lies inside the 4 x 3 picture.
  drawImageOpaque(4, 1, 1, 3, 2, 10, 10, 40, 40);
  EXPECT_GT(writtenPixels(), 0) << "a rectangle inside the picture is drawn";
}

TEST_F(DrawTest, LoadedPictureIsNeverReadPastItsBuffer) {
  SimRoot sim;
  sim.writeFile(std::string(dataDirectory) + "small.bmp", smallTrueColourFile());
  ASSERT_TRUE(loadBmp("small.bmp"));
  keptBuffers.push_back(currentImage.pixels);
  currentImage.width = 100;  // as the settings of a picture larger than its file would
  currentImage.height = 100;
  // Stride 100 over 100 rows would need 10000 words from a buffer loaded with 6, so nothing is
  // drawn.
  drawImageOpaque(100, 0, 0, 100, 100, 10, 10, 100, 100);
  EXPECT_EQ(writtenPixels(), 0);
  drawImageOpaque(3, 0, 0, 3, 2, 10, 10, 100, 100);
  EXPECT_GT(writtenPixels(), 0);
}

// A panel 480 pixels wide whose lines are padded to 512 and which is panned 16 pixels sideways:
// pictures still go to rows of 480 pixels from the start of the page.
TEST_F(DrawTest, PictureRowsAreTheVisibleWidthApartWhateverTheLinesAndThePan) {
  // 32 extra columns make lines of 512 pixels, and the pan moves the view 16 pixels.
  usePanel(480, 272, 16, 1, 32, 16);
  useVirtualScreenOfPanel();
  // 4 x 3 pixels into 3 x 2 panel pixels: the walk steps by exactly one source pixel.
  usePicture(tellingPicture(4, 3), 4, 3);
  // A 4 x 3 source into a 3 x 2 panel area.
  drawImageOpaque(4, 0, 0, 4, 3, 10, 20, 13, 22);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(10 + x, 20 + y), tell(x, y)) << "picture pixel " << x << ", " << y;
  EXPECT_EQ(writtenPixels(), 3 * 2);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(DrawTest, ThirtyTwoBitPageGetsBlueGreenRedAndZero) {
  usePanel(480, 272, 32);
  useVirtualScreenOfPanel();
  // Red 31, green 16, key bit, blue 1: the page gets blue 1 << 3 = 8, green 16 << 3 = 128, red 31
  // << 3 = 248, then 0.
  const uint16_t word = 31 << 11 | 16 << 6 | 0x20 | 1;
  usePicture({word, 0xF800, 0xFFFF, 0x0020}, 2, 2);
  drawImageKeyed(2, 0, 0, 2, 2, 10, 10, 12, 12);
  const auto pixel = [&](int x, int y) {
    const uint8_t* bytes = page->pages() + (y * 480 + x) * 4;
    return std::vector<uint8_t>(bytes, bytes + 4);
  };
  EXPECT_EQ(pixel(10, 10), (std::vector<uint8_t>{8, 128, 248, 0}));
  EXPECT_EQ(pixel(11, 10), (std::vector<uint8_t>{0, 0, 0, 0})) << "the key pixel is left out";
  // 0xFFFF gives 248 for every component.
  EXPECT_EQ(pixel(10, 11), (std::vector<uint8_t>{248, 248, 248, 0}));
  EXPECT_EQ(pixel(11, 11), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(guardsIntact());
}

TEST_F(DrawTest, DoubleBufferingDrawsIntoThePageNotOnShow) {
  // Two pages; at() counts rows from the start of the first page, so row 272 + 10 is on the second
  // page.
  usePanel(480, 272, 16, 2);
  useVirtualScreenOfPanel();
  usePicture({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 2, 2);
  drawImageOpaque(2, 0, 0, 2, 2, 10, 10, 12, 12);
  EXPECT_EQ(at(10, 272 + 10), 0xFFFF);
  EXPECT_EQ(at(10, 10), 0);
  EXPECT_TRUE(guardsIntact());
}

}  // namespace
