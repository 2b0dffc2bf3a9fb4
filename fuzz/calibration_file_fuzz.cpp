// Any bytes as the touch calibration file, read by opening the input-event device: it is taken
// exactly when it holds 16 bytes with two spans, then as those 16 bytes, and every record
// calibrated with it lands on the panel.
#include "display/canvas.h"
#include "fuzz_root.h"
#include "input/touch.h"
#include "input/touch_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

const char calibrationFile[] = "/mnt/flash/sysfile/cal";

void prepareDevices() {
  prepareFuzzDataDirectory();
  std::filesystem::create_directories(resolvedFuzzPath("/mnt/flash/sysfile"));
  std::filesystem::create_directories(resolvedFuzzPath("/dev/input"));
  const std::string event = resolvedFuzzPath("/dev/input/event0");
  unlink(event.c_str());
  if (mkfifo(event.c_str(), 0644) != 0) std::abort();
  canvas.page.width = 480;
  canvas.page.height = 272;
}

bool hasTwoSpans(const uint8_t* data) {
  TouchCalibration calibration;
  std::memcpy(&calibration, data, sizeof calibration);
  return calibration.rawX0 != calibration.rawX1 && calibration.rawY0 != calibration.rawY1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareDevices(), true);
  (void)prepared;
  writeFuzzFile(calibrationFile, data, size);

  const bool expected = size >= sizeof(TouchCalibration) && hasTwoSpans(data);
  const bool opened = openTouch();
  if (opened != expected) std::abort();
  if (!opened) return 0;
  if (std::memcmp(&touchCalibration, data, sizeof touchCalibration) != 0) std::abort();
  for (const int32_t raw : {-32768, -1, 0, 1, 32767}) {
    TouchSample sample = {255, -1, -1, 0};
    const Sides spans = turnedSides(canvas.page.width, canvas.page.height, false);
    applyInputEvent({0, 0, eventAbsolute, absoluteX, raw}, touchCalibration, spans, sample);
    applyInputEvent({0, 0, eventAbsolute, absoluteY, raw}, touchCalibration, spans, sample);
    if (sample.x < 0 || sample.x > spans.across || sample.y < 0 || sample.y > spans.down) std::abort();
  }
  closeTouch();
  return 0;
}
