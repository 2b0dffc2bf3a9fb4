#include "sim_watch.h"

#include "sim_folders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr char groupMessage = 'g';
constexpr char doneMessage = 'd';
constexpr int channelDescriptor = 3;
constexpr int lockDescriptor = 4;

void pauseMs(long ms) {
  const timespec pause = {0, ms * 1000000L};
  nanosleep(&pause, nullptr);
}

void killGroup(pid_t group) {
  if (group <= 0) return;
  kill(-group, SIGKILL);
  // Its members are gone (or only wait to be reaped) within a moment; the root is removed after.
  for (int tries = 0; tries < 200 && kill(-group, 0) == 0; ++tries) pauseMs(10);
}

// The watch itself: a session of its own, so that neither the terminal's Ctrl-C nor a signal to
// the simulator's group ends it, only the end of the simulator's side of the channel.
[[noreturn]] void watch(int channel, int lock, const std::string& temporaryRoot) {
  setsid();
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) signal(number, SIG_IGN);
  const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int stream = 0; stream < 3; ++stream) dup2(quiet, stream);
  dup2(channel, channelDescriptor);
  if (lock >= 0) dup2(lock, lockDescriptor);
  close_range(lock >= 0 ? lockDescriptor + 1 : channelDescriptor + 1, ~0U, 0);
  pid_t group = 0;
  for (;;) {
    char message[1 + sizeof(pid_t)];
    const ssize_t got = read(channelDescriptor, message, sizeof message);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0 && message[0] == doneMessage) _exit(0);
    if (got == static_cast<ssize_t>(sizeof message) && message[0] == groupMessage) {
      std::memcpy(&group, message + 1, sizeof group);
      continue;
    }
    if (got > 0) continue;
    break;  // the simulator ended without a word
  }
  killGroup(group);
  if (!temporaryRoot.empty()) removeFolderTree(temporaryRoot);
  _exit(0);
}

}  // namespace

bool ParentWatch::start(const std::string& temporaryRoot, int lock, std::string& error) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    error = std::string("cannot start the watch: ") + std::strerror(errno);
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(channel[1]);
    watch(channel[0], lock, temporaryRoot);
  }
  close(channel[0]);
  if (pid_ < 0) {
    close(channel[1]);
    error = std::string("cannot start the watch: ") + std::strerror(errno);
    return false;
  }
  channel_ = channel[1];
  return true;
}

void ParentWatch::watchGroup(pid_t group) {
  if (channel_ < 0) return;
  char message[1 + sizeof(pid_t)];
  message[0] = groupMessage;
  std::memcpy(message + 1, &group, sizeof group);
  if (write(channel_, message, sizeof message) < 0) return;
}

ParentWatch::~ParentWatch() {
  if (channel_ < 0) return;
  const char done = doneMessage;
  if (write(channel_, &done, 1) < 0) {
    // The watch is gone already; nothing is left to tell it.
  }
  close(channel_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}
