/*
 * Follows the game's log by size: begin notes the file's present length, and poll reads whatever
 * lies beyond it, splits complete lines off partial_ and echoes each through printable after the
 * game prefix.
 */
#include "sim_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

off_t sizeOf(const std::string& path) {
  struct stat entry;
  // A file that cannot be examined counts as empty, so poll then reads nothing.
  return stat(path.c_str(), &entry) == 0 ? entry.st_size : 0;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7f) {
      appendEscaped(out, byte);
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      appendEscaped(out, byte);
      appendEscaped(out, next);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void GameLogFollower::begin(const std::string& path, std::FILE* out) {
  path_ = path;
  out_ = out;
  read_ = sizeOf(path);
  partial_.clear();
  lines_.clear();
}

void GameLogFollower::poll() {
  if (path_.empty() || sizeOf(path_) <= read_) return;
  const int file = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  char buffer[4096];
  ssize_t count = 0;
  // pread from read_ onward, so the offset lives in the follower and not in the file, which is
  // reopened on each poll.
  while ((count = pread(file, buffer, sizeof buffer, read_)) > 0) {
    read_ += count;
    partial_.append(buffer, static_cast<size_t>(count));
  }
  close(file);
  for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
    lines_.push_back(partial_.substr(0, end));
    if (out_) std::fprintf(out_, "%s%s\n", gameLogPrefix, printable(lines_.back()).c_str());
    partial_.erase(0, end + 1);
  }
  if (out_) std::fflush(out_);
}
