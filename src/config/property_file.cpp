#include "config/property_file.h"

#include "device/data_file.h"
#include "device/log.h"
#include "platform/platform.h"

#include <cstdio>
#include <unistd.h>

namespace {

const char environmentHeader[] =
    "# This file contains the environmental properties for this project.\n"
    "# If you want to create a new frontend for this project you maybe\n"
    "#   need to modify and distribute this one with it.\n"
    "# Images are raw RGB565 and default but variable size is 400x256.\n"
    "# IF you broke something while editing, just delete this file.\n"
    "#\n";

const char userHeader[] =
    "# This file contains the user-depending properties for this project.\n"
    "# Some of them may not be changeable from within the application.\n"
    "# IF you know what you are doing, feel free to edit them.\n"
    "# IF you broke something while editing, just delete this file.\n"
    "#\n";

// Settings files are a few hundred bytes; a larger one is no settings file (a log or a picture
// saved under its name) and would only fill the memory.
constexpr int64_t maxPropertyFileLength = 1024 * 1024;

const char* propertyFileName(PropertyKind kind) {
  return kind == PropertyKind::Environment ? "environment.txt" : "properties.txt";
}

std::string propertyFilePath(PropertyKind kind) {
  std::snprintf(scratchText, sizeof scratchText, "%s%s", dataDirectory, propertyFileName(kind));
  return scratchText;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string withLineFeedsUnescaped(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result += '\n';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

void appendWithLineFeedsEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
}

// A read error ends the text after the last whole line read before it. A file that grows while
// it is read is read no further than its length at the open.
std::string readWholeLines(const OpenedFile& file) {
  std::string text(static_cast<size_t>(file.length), '\0');
  size_t got = 0;
  ssize_t count = 0;
  while (got < text.size() && (count = read(file.fd, &text[got], text.size() - got)) > 0)
    got += static_cast<size_t>(count);
  text.resize(got);
  if (count < 0) {
    const size_t lastLineFeed = text.rfind('\n');
    text.resize(lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
  }
  return text;
}

// The new text goes to a file beside the old one and replaces it only when it was written
// whole, so a full card or a power cut while saving cannot lose the settings.
bool replaceFile(const std::string& fixedPath, const std::string& bytes) {
  const std::string temporaryPath = fixedPath + ".new";
  FILE* file = platformFopen(temporaryPath.c_str(), "w");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fflush(file) == 0 && written;
  written = fsync(fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (written && platformRename(temporaryPath.c_str(), fixedPath.c_str()) == 0) return true;
  platformRemove(temporaryPath.c_str());
  return false;
}

}  // namespace

// A line without a separator, the empty line among them, is skipped: nothing writes such lines,
// and keeping one would give an entry with an empty key.
bool parsePropertyLine(std::string_view line, std::string& key, std::string& value) {
  if (line.empty() || line.front() == '#' || line.front() == '!') return false;
  const size_t separator = line.find_first_of("=:");
  if (separator == std::string_view::npos) return false;
  key = trimmed(line.substr(0, separator));
  value = withLineFeedsUnescaped(trimmed(line.substr(separator + 1)));
  return true;
}

void parsePropertyText(std::string_view text, PropertyTable& table) {
  std::string key;
  std::string value;
  while (!text.empty()) {
    const size_t lineFeed = text.find('\n');
    const std::string_view line = text.substr(0, lineFeed);
    if (parsePropertyLine(line, key, value)) table[key] = value;
    text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
  }
}

std::string formatPropertyFile(PropertyKind kind, const PropertyTable& table) {
  std::string bytes = kind == PropertyKind::Environment ? environmentHeader : userHeader;
  for (const auto& [key, value] : table) {
    bytes += key;
    bytes += ": ";
    appendWithLineFeedsEscaped(bytes, value);
    bytes += '\n';
  }
  return bytes;
}

FileFault readPropertyFileAt(const char* fixedPath, PropertyTable& table) {
  OpenedFile file;
  const FileFault fault = openFileToRead(fixedPath, maxPropertyFileLength, file);
  if (fault != FileFault::None) return fault;
  const std::string text = readWholeLines(file);
  platformClose(file.fd);
  parsePropertyText(text, table);
  return FileFault::None;
}

// A missing file is the usual case and goes unmentioned; one that is there but cannot be read
// as settings is worth a line.
void readPropertyFile(PropertyKind kind, PropertyTable& table) {
  char name[sizeof scratchText];
  char path[256];
  FileFault fault = dataFilePathOf(propertyFileName(kind), name, path);
  if (fault == FileFault::None) fault = readPropertyFileAt(path, table);
  if (fault != FileFault::None && fault != FileFault::Open) logFileFault(fault, name, maxPropertyFileLength);
}

bool writePropertyFile(PropertyKind kind, const PropertyTable& table) {
  return replaceFile(propertyFilePath(kind), formatPropertyFile(kind, table));
}
