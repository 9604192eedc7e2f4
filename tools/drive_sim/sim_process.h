// The simulator program as a child process serving a pseudo-terminal: for end-to-end tests
// and benchmarks of the real serial component.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vesk::sim {

class SimProcess {
 public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() { stop(); }

  // Starts PROGRAM with ARGS and reads the device path it prints; false when it does not come.
  bool start(const std::string& program, const std::vector<std::string>& args = {});
  // Ends the child (closing its stdin first, then SIGTERM) and waits for it.
  void stop();
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string path_;
};

}  // namespace vesk::sim
