// Writes the default pictures x.bmp, o.bmp and exit.bmp into a folder, as 24-bit bottom-up BMP
// files. The game scales them by nearest neighbour without blending, so the shapes are bold, the
// background is the key colour (255, 0, 0) and an edge pixel that a shape only partly covers is
// mixed with the board's light grey instead of the key colour.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Colour {
  double red;
  double green;
  double blue;
};

const Colour keyColour{255, 0, 0};
const Colour boardGrey{240, 240, 240};
const Colour xBlue{30, 90, 210};
const Colour oOrange{235, 115, 15};
const Colour exitRed{205, 40, 40};
const Colour white{255, 255, 255};

// Below this share of a pixel a shape leaves the pixel transparent.
constexpr double coverageThreshold = 0.25;
constexpr int subsamples = 4;  // a side

Colour mix(const Colour& a, const Colour& b, double shareOfA) {
  return {a.red * shareOfA + b.red * (1 - shareOfA), a.green * shareOfA + b.green * (1 - shareOfA),
          a.blue * shareOfA + b.blue * (1 - shareOfA)};
}

using Shape = std::function<bool(double x, double y)>;

double coverage(const Shape& inside, int px, int py) {
  int hits = 0;
  for (int i = 0; i < subsamples; ++i)
    for (int j = 0; j < subsamples; ++j) hits += inside(px + (i + 0.5) / subsamples, py + (j + 0.5) / subsamples);
  return static_cast<double>(hits) / (subsamples * subsamples);
}

double distanceToSegment(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// Two strokes with round ends from corner to corner, margin away from the edges.
Shape cross(double size, double margin, double strokeWidth) {
  return [=](double x, double y) {
    const double far = size - margin;
    return distanceToSegment(x, y, margin, margin, far, far) <= strokeWidth / 2 ||
           distanceToSegment(x, y, far, margin, margin, far) <= strokeWidth / 2;
  };
}

Shape ring(double size, double outer, double inner) {
  return [=](double x, double y) {
    const double r = std::hypot(x - size / 2, y - size / 2);
    return r <= outer && r >= inner;
  };
}

Shape roundedSquare(double size, double radius) {
  return [=](double x, double y) {
    const double cx = x < radius ? radius : (x > size - radius ? size - radius : x);
    const double cy = y < radius ? radius : (y > size - radius ? size - radius : y);
    return std::hypot(x - cx, y - cy) <= radius;
  };
}

struct Picture {
  int size;
  std::vector<Colour> pixels;  // rows from the top
};

// A foreground shape on the key colour; inner, if given, is painted over it in innerColour.
Picture paint(int size, const Shape& outline, const Colour& colour, const Shape& inner = nullptr,
              const Colour& innerColour = white) {
  Picture picture{size, {}};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double outer = coverage(outline, x, y);
      if (outer < coverageThreshold) {
        picture.pixels.push_back(keyColour);
        continue;
      }
      Colour fill = colour;
      if (inner) fill = mix(innerColour, colour, coverage(inner, x, y));
      picture.pixels.push_back(mix(fill, boardGrey, outer));
    }
  return picture;
}

void put(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint8_t channel(double value) { return static_cast<uint8_t>(std::lround(value < 0 ? 0 : (value > 255 ? 255 : value))); }

bool writeBmp(const std::string& path, const Picture& picture) {
  const uint32_t rowLength = (picture.size * 3 + 3) / 4 * 4;
  const uint32_t dataLength = rowLength * picture.size;
  std::vector<uint8_t> bytes;
  bytes.push_back('B');
  bytes.push_back('M');
  put(bytes, 54 + dataLength, 4);
  put(bytes, 0, 4);
  put(bytes, 54, 4);
  put(bytes, 40, 4);
  put(bytes, picture.size, 4);
  put(bytes, picture.size, 4);
  put(bytes, 1, 2);
  put(bytes, 24, 2);
  put(bytes, 0, 4);
  put(bytes, dataLength, 4);
  put(bytes, 2835, 4);  // 72 dots per inch
  put(bytes, 2835, 4);
  put(bytes, 0, 4);
  put(bytes, 0, 4);
  for (int y = picture.size - 1; y >= 0; --y) {
    for (int x = 0; x < picture.size; ++x) {
      const Colour& c = picture.pixels[y * picture.size + x];
      bytes.push_back(channel(c.blue));
      bytes.push_back(channel(c.green));
      bytes.push_back(channel(c.red));
    }
    for (uint32_t pad = picture.size * 3; pad < rowLength; ++pad) bytes.push_back(0);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkassets FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const bool written = writeBmp(folder + "x.bmp", paint(100, cross(100, 15, 19), xBlue)) &&
                       writeBmp(folder + "o.bmp", paint(100, ring(100, 42, 25), oOrange)) &&
                       writeBmp(folder + "exit.bmp", paint(22, roundedSquare(22, 5), exitRed, cross(22, 6.5, 3.2)));
  if (!written) std::perror("mkassets");
  return written ? 0 : 1;
}
