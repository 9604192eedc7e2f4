// The simulator behind a pseudo-terminal: the program drive-sim serves one, and tests that keep
// the program and the drive in one process run one on a thread of their own.
#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "drive_sim.h"

namespace vesk::sim {

class PtyServer {
 public:
  // PACEBAUD above 0 sends the answer bytes no faster than that baud rate allows (11 bits per
  // byte: start, 8 data, parity, stop).
  explicit PtyServer(DriveSim& sim, long paceBaud = 0) : sim_(sim), paceBaud_(paceBaud) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pair, raw both ways; false with the reason in ERROR.
  bool open(std::string& error);
  // The slave's path, for the program's port map.
  const std::string& path() const { return path_; }
  // Answers requests until STOPFD is readable, or WATCHFD (when >= 0) is readable and at its
  // end. 0, or 1 when the line failed. The simulator is served under mutex().
  int run(int stopFd, int watchFd = -1);
  std::mutex& mutex() { return mutex_; }

 private:
  void closeLine();

  DriveSim& sim_;
  long paceBaud_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::mutex mutex_;
};

// A PtyServer on a thread, for tests: the program talks to the slave through its serial
// component while the test looks at the drive through with().
class PtyDriveThread {
 public:
  explicit PtyDriveThread(DriveSim& sim) : sim_(sim), server_(sim) {}
  ~PtyDriveThread() { stop(); }

  bool start(std::string& error);
  void stop();
  const std::string& path() const { return server_.path(); }
  // Runs F on the simulator while the server leaves it alone.
  template <class F>
  auto with(F f) {
    std::lock_guard<std::mutex> lock(server_.mutex());
    return f(sim_);
  }

 private:
  DriveSim& sim_;
  PtyServer server_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace vesk::sim
