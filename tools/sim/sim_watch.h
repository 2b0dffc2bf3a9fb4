// A small process that outlives the simulator to clean up after it when it ends without doing so
// itself: killed (SIGKILL), crashed, or ended by a library (a lost display ends the process from
// inside the X library). It then kills the game's process group and removes the temporary root.
// The simulator tells it when it has cleaned up itself, and it ends quietly. The watch makes the
// temporary root itself, so that there is no moment in which the root stands and nobody would
// remove it.
#pragma once

#include <string>
#include <sys/types.h>

class ParentWatch {
 public:
  ParentWatch() = default;
  ~ParentWatch();  // the simulator has cleaned up: the watch ends quietly
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

  // Starts the watch; with makeTemporaryRoot it makes a temporary root, whose path it hands back
  // in temporaryRoot and which it removes when the simulator is lost; lock (an open descriptor,
  // or -1) is held until then. False with error set when it cannot start or make the root.
  bool start(bool makeTemporaryRoot, int lock, std::string& temporaryRoot, std::string& error);
  // The process group that the watch kills when the simulator is lost.
  void watchGroup(pid_t group);

 private:
  int channel_ = -1;
  pid_t pid_ = -1;
};
