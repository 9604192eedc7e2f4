/*
 * Turns end-of-program signals into a Qt signal: the handler writes the signal number into a
 * file-scope pipe, and a socket notifier on its read end emits received in the event loop.
 */
#include "platform/end_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vesk {

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1};

// Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
void onSignal(int signalNumber) {
  const int saved = errno;
  const unsigned char c = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &c, 1);
  errno = saved;
}
}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
  // The pipe belongs to the file, so a second instance, or a failed pipe2, installs nothing and
  // leaves isWatching false.
  if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

EndSignals::~EndSignals() {
  if (!notifier_) return;
  // The defaults go back before the pipe closes, so no handler can write into a closed descriptor.
  for (int s : kSignals) std::signal(s, SIG_DFL);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void EndSignals::readPipe() {
  unsigned char c;
  while (::read(pipeFds[0], &c, 1) == 1) emit received(c);
}

}  // namespace vesk
