#include "sim_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::sim {

bool SimProcess::start(const std::string& program, const std::vector<std::string>& args) {
  stop();
  int out[2];
  int in[2];
  if (::pipe(out) != 0) return false;
  if (::pipe(in) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Spawned, not forked: a fork marks every page of this process copy-on-write, and the caller
  // (a benchmark's window, a test) would then pay a fault for each page it first writes after
  // the start, work that a drive on its own line never causes.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (const int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  pid_ = pid;
  ::close(in[0]);
  ::close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  if (pid_ < 0) {
    stop();
    return false;
  }
  char c;
  while (::read(fromChild_, &c, 1) == 1 && c != '\n') path_ += c;
  if (path_.empty()) stop();
  return !path_.empty();
}

void SimProcess::stop() {
  if (toChild_ >= 0) ::close(toChild_);  // the simulator ends when its input closes
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (fromChild_ >= 0) ::close(fromChild_);
  pid_ = -1;
  toChild_ = fromChild_ = -1;
  path_.clear();
}

}  // namespace vesk::sim
