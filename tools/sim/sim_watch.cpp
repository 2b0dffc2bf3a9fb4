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

void writeWhole(int file, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(file, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<size_t>(count);
  }
}

// The reply to the simulator: 'P' and the temporary root's path, or 'E' and why it was not made.
std::string makeRootFor(int reply) {
  std::string error;
  const std::string root = makeTemporaryFolder("inarow-sim", error);
  writeWhole(reply, root.empty() ? "E" + error : "P" + root);
  close(reply);
  return root;
}

// The watch itself: a session of its own, so that neither the terminal's Ctrl-C nor a signal to
// the simulator's group ends it, only the end of the simulator's side of the channel.
[[noreturn]] void watch(int channel, int lock, int reply) {
  setsid();
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) signal(number, SIG_IGN);
  const std::string temporaryRoot = reply >= 0 ? makeRootFor(reply) : "";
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

bool ParentWatch::start(bool makeTemporaryRoot, int lock, std::string& temporaryRoot, std::string& error) {
  int channel[2];
  int reply[2] = {-1, -1};
  if (pipe2(channel, O_CLOEXEC) != 0 || (makeTemporaryRoot && pipe2(reply, O_CLOEXEC) != 0)) {
    error = std::string("cannot start the watch: ") + std::strerror(errno);
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(channel[1]);
    if (reply[0] >= 0) close(reply[0]);
    watch(channel[0], lock, reply[1]);
  }
  close(channel[0]);
  if (reply[1] >= 0) close(reply[1]);
  if (pid_ < 0) {
    close(channel[1]);
    if (reply[0] >= 0) close(reply[0]);
    error = std::string("cannot start the watch: ") + std::strerror(errno);
    return false;
  }
  channel_ = channel[1];
  if (!makeTemporaryRoot) return true;
  std::string answer;
  char buffer[4096];
  for (ssize_t count; (count = read(reply[0], buffer, sizeof buffer)) != 0;)
    if (count > 0)
      answer.append(buffer, static_cast<size_t>(count));
    else if (errno != EINTR)
      break;
  close(reply[0]);
  if (answer.size() > 1 && answer[0] == 'P') {
    temporaryRoot = answer.substr(1);
    return true;
  }
  error = answer.size() > 1 ? answer.substr(1) : "the watch made no temporary root";
  return false;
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
