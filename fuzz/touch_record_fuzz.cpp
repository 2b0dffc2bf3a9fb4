// Touch records: a panel header, a calibration file's 16 bytes, then a stream of input-event
// records through the sample state machine, through the reader that takes whole reports (with
// the first record's value as the driver's readings at open, and the driver going quiet after
// every seventh record), and the same bytes as character-device records.
// Header: flags (bit 0 a quarter turn), xres and yres as 16-bit little-endian, up to 4095 each.
#include "input/event_reader.h"
#include "input/touch.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t headerSize = 5;

bool inRange(int16_t coordinate, int span) { return coordinate >= -1 && coordinate <= span; }

// The driver writes pressure, x and y as signed 16-bit little-endian numbers, in that order.
int16_t field16(const uint8_t* record, size_t index) {
  return static_cast<int16_t>(record[2 * index] | record[2 * index + 1] << 8);
}

bool validSample(const TouchSample& sample, Sides spans) {
  return (sample.pressure == 0 || sample.pressure == 255) && inRange(sample.x, spans.across) &&
         inRange(sample.y, spans.down);
}

// The records handed out as a driver would, with a pause after every seventh.
const uint8_t* nextRecord = nullptr;
size_t recordsLeft = 0;
int sincePause = 0;

bool nextFuzzRecord(InputEventRecord& event) {
  if (recordsLeft == 0 || ++sincePause % 8 == 0) return false;
  event = decodeInputEvent(nextRecord);
  nextRecord += sizeof(InputEventRecord);
  recordsLeft -= 1;
  return true;
}

void checkReports(const uint8_t* records, size_t length, const TouchCalibration& calibration, Sides spans) {
  EventReader reader;
  if (length >= sizeof(InputEventRecord)) {
    const InputEventRecord first = decodeInputEvent(records);
    reader.readings = {first.value, first.value / 2, (first.code & 1) != 0, (first.code & 2) != 0};
  }
  nextRecord = records;
  recordsLeft = length / sizeof(InputEventRecord);
  sincePause = 0;
  TouchSample sample = {};
  // Each call takes at least one record or settles at a pause; a few more calls than records
  // give every held sample.
  for (size_t calls = 0; calls < 3 * (length / sizeof(InputEventRecord)) + 4; ++calls) {
    const bool given = readEventSample(reader, nextFuzzRecord, calibration, spans, sample);
    if (!validSample(sample, spans)) __builtin_trap();
    if (given && sample.pressure == 255 && (sample.x == -1 || sample.y == -1)) __builtin_trap();
  }
}

void checkCharacterRecords(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + sizeof(TouchSample) <= size; at += sizeof(TouchSample)) {
    const TouchSample sample = decodeTouchRecord(data + at);
    if (sample.pressure != field16(data + at, 0) || sample.x != field16(data + at, 1) ||
        sample.y != field16(data + at, 2))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < headerSize + sizeof(TouchCalibration)) return 0;
  const bool quarterTurn = (data[0] & 1) != 0;
  const uint32_t xres = (data[1] | data[2] << 8) & 0xfff;
  const uint32_t yres = (data[3] | data[4] << 8) & 0xfff;
  const Sides spans = turnedSides(xres, yres, quarterTurn);

  TouchCalibration calibration;
  if (!decodeCalibration(data + headerSize, calibration)) return 0;
  const uint8_t* records = data + headerSize + sizeof(TouchCalibration);
  const size_t length = size - headerSize - sizeof(TouchCalibration);

  TouchSample sample = {};
  for (size_t at = 0; at + sizeof(InputEventRecord) <= length; at += sizeof(InputEventRecord)) {
    const bool complete = applyInputEvent(decodeInputEvent(records + at), calibration, spans, sample);
    if (!validSample(sample, spans)) __builtin_trap();
    if (complete && sample.pressure == 255 && (sample.x == -1 || sample.y == -1)) __builtin_trap();
  }
  checkReports(records, length, calibration, spans);
  checkCharacterRecords(records, length);
  return 0;
}
