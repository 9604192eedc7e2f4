#include "sim_process.h"

#include <signal.h>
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
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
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
