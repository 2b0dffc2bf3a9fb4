/*
 * Reads and writes the simulated framebuffer's screen information as "name value" text lines, and
 * fills the kernel's fixed and variable screen-info structures from it. One table of member
 * pointers drives both directions, so a name added to it is both parsed and saved. A write goes to
 * a ".new" file beside the path and is then renamed over it. A pan changes the offsets only after
 * they are checked against the virtual screen.
 */
#include "platform/sim_fb_info.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <unistd.h>

namespace {

// Every entry in fields sets exactly one of number and flag, and reading and writing pick the
// member by testing number first.
struct Field {
  const char* name;
  uint32_t SimFbInfo::*number;
  bool SimFbInfo::*flag;
};

// Lines are written in this order.
const Field fields[] = {
    {"xres", &SimFbInfo::xres, nullptr},
    {"yres", &SimFbInfo::yres, nullptr},
    {"xres_virtual", &SimFbInfo::xresVirtual, nullptr},
    {"yres_virtual", &SimFbInfo::yresVirtual, nullptr},
    {"bits_per_pixel", &SimFbInfo::bitsPerPixel, nullptr},
    {"line_length", &SimFbInfo::lineLength, nullptr},
    {"xoffset", &SimFbInfo::xoffset, nullptr},
    {"yoffset", &SimFbInfo::yoffset, nullptr},
    {"pan_count", &SimFbInfo::panCount, nullptr},
    {"smem_len", &SimFbInfo::smemLen, nullptr},
    {"fail_fix", nullptr, &SimFbInfo::failFix},
    {"fail_var", nullptr, &SimFbInfo::failVar},
    {"fail_put", nullptr, &SimFbInfo::failPut},
    {"fail_pan", nullptr, &SimFbInfo::failPan},
};

}  // namespace

bool simFbInfoPath(char* out, unsigned long outSize) { return resolvePath("/dev/fb.info", out, outSize); }

// A name not in the table is skipped, and a member with no line keeps what info held before, so
// the caller's values stand for missing lines; "fail_pan 2" sets failPan true.
bool readSimFbInfo(const char* path, SimFbInfo& info) {
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  char name[64];
  unsigned long value = 0;
  // Reading stops at the end of the file or at the first pair that does not parse, and any lines
  // after it are ignored.
  while (std::fscanf(file, "%63s %lu", name, &value) == 2) {
    for (const Field& field : fields) {
      if (std::strcmp(field.name, name) != 0) continue;
      if (field.number) info.*field.number = static_cast<uint32_t>(value);
      if (field.flag) info.*field.flag = value != 0;
    }
  }
  std::fclose(file);
  return true;
}

bool writeSimFbInfo(const char* path, const SimFbInfo& info) {
  char temporary[4096];
  // snprintf returns the length it would have written, so a result of the buffer size or more
  // means the name was cut.
  if (std::snprintf(temporary, sizeof temporary, "%s.new", path) >= static_cast<int>(sizeof temporary)) return false;
  // A fresh file: a link, or a second name of another file, left at the temporary name is taken
  // away rather than written through.
  unlink(temporary);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!file) {
    if (fd >= 0) close(fd);
    return false;
  }
  for (const Field& field : fields) {
    const unsigned long value = field.number ? info.*field.number : (info.*field.flag ? 1 : 0);
    std::fprintf(file, "%s %lu\n", field.name, value);
  }
  const bool written = std::fclose(file) == 0;
  // On any failure the temporary is removed, and the file at path keeps its old content.
  if (!written || std::rename(temporary, path) != 0) {
    unlink(temporary);
    return false;
  }
  return true;
}

void fillFixInfo(const SimFbInfo& info, const char* id, uint64_t memoryLength, fb_fix_screeninfo& fix) {
  std::memset(&fix, 0, sizeof fix);
  std::snprintf(fix.id, sizeof fix.id, "%s", id);
  // A nonzero smemLen wins; otherwise the length is clamped to fit the 32-bit field, so 960 * 544
  // = 522240 passes unchanged while anything past UINT32_MAX gives UINT32_MAX.
  fix.smem_len = info.smemLen != 0           ? info.smemLen
                 : memoryLength > UINT32_MAX ? UINT32_MAX
                                             : static_cast<uint32_t>(memoryLength);
  fix.type = FB_TYPE_PACKED_PIXELS;
  fix.visual = FB_VISUAL_TRUECOLOR;
  fix.ypanstep = 1;
  fix.line_length = info.lineLength;
}

void fillVarInfo(const SimFbInfo& info, fb_var_screeninfo& var) {
  std::memset(&var, 0, sizeof var);
  var.xres = info.xres;
  var.yres = info.yres;
  var.xres_virtual = info.xresVirtual;
  var.yres_virtual = info.yresVirtual;
  var.xoffset = info.xoffset;
  var.yoffset = info.yoffset;
  var.bits_per_pixel = info.bitsPerPixel;
}

bool panSimFb(SimFbInfo& info, const fb_var_screeninfo& var) {
  // With yres 272 and yresVirtual 544, a yoffset of 272 is accepted (272 + 272 = 544) and 273 is
  // refused.
  if (var.yoffset + info.yres > info.yresVirtual || var.xoffset + info.xres > info.xresVirtual) return false;
  info.xoffset = var.xoffset;
  info.yoffset = var.yoffset;
  // panCount grows only after both checks pass.
  info.panCount += 1;
  return true;
}
