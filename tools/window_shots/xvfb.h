// A private X server for tests and tools that need the real xcb platform, and a look at the
// windows it shows.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vesk::xvfb {

class Server {
 public:
  Server() = default;
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts Xvfb on a display it picks itself (-displayfd), so parallel runs do not clash,
  // with a screen of SIZE ("WIDTHxHEIGHT"). False, with the reason, when it cannot be started.
  bool start(std::string* error = nullptr, const std::string& size = "1280x1024");
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The titles of the top-level windows mapped on DISPLAY (empty titles left out).
std::vector<std::string> MappedWindowTitles(const std::string& display);

}  // namespace vesk::xvfb
