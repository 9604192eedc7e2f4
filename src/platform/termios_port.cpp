#include "platform/termios_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace vesk {

namespace {
speed_t standardSpeed(int32_t baud) {
  switch (baud) {
    case 50: return B50;        case 75: return B75;        case 110: return B110;
    case 134: return B134;      case 150: return B150;      case 200: return B200;
    case 300: return B300;      case 600: return B600;      case 1200: return B1200;
    case 1800: return B1800;    case 2400: return B2400;    case 4800: return B4800;
    case 9600: return B9600;    case 19200: return B19200;  case 38400: return B38400;
    case 57600: return B57600;  case 115200: return B115200; case 230400: return B230400;
    case 460800: return B460800; case 500000: return B500000; case 576000: return B576000;
    case 921600: return B921600;
    default: return 0;
  }
}

bool isPseudoTerminal(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;  // Unix 98 pseudo-terminal slaves
}
}  // namespace

// poll() reports a hung-up line or a vanished device at once and for good; a caller that only
// asked for POLLIN would wait again and spin, so the state is kept for it to see.
bool TermiosPort::waitFor(short events, int timeoutMs) const {
  if (fd_ < 0) return false;
  pollfd p{fd_, events, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
  while (r < 0 && errno == EINTR);
  if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
  return r > 0 && (p.revents & events);
}

bool BuildTermios(const LineSettings& s, termios& t, const char** refused) {
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: *refused = "data bits"; return false;
  }
  switch (s.parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: *refused = "parity"; return false;
  }
  if (s.stopBits == 1 && s.dataBits != 5) {  // one and a half stop bits go with 5 data bits only
    *refused = "stop bits";
    return false;
  }
  if (s.stopBits != 0) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(INPCK | IGNPAR | IXON | IXOFF | IXANY);
  if (s.parityCheck) t.c_iflag |= INPCK;
  if (s.rtsCts) t.c_cflag |= CRTSCTS;
  if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (const speed_t sp = standardSpeed(s.baud); sp != 0) {
    ::cfsetispeed(&t, sp);
    ::cfsetospeed(&t, sp);
  }
  return true;
}

TermiosPort::~TermiosPort() { close(); }

bool TermiosPort::open(const std::string& device, const LineSettings& s, std::string* error) {
  close();
  // The system's reason alone: the caller puts the port's name in front of it.
  auto fail = [&](const char* refusedSetting) {
    if (error) *error = (refusedSetting ? std::string(refusedSetting) + ": " : std::string()) + std::strerror(errno);
    close();
    return false;
  };
  hungUp_ = false;
  inUse_ = false;
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    inUse_ = errno == EBUSY;  // another holder set TIOCEXCL
    return fail(nullptr);
  }
  // No sharing while we hold it. The advisory lock is the one serial tools take, and it holds
  // for root too; the kernel lets it go with the last descriptor, however the program ends.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    inUse_ = errno == EWOULDBLOCK;
    if (inUse_) errno = EBUSY;
    return fail(nullptr);
  }
  // A second opener that is not root gets EBUSY, as on the drive maker's platform. close()
  // lifts it again, or the tty stays locked for every later open that is not root's as long
  // as any other process (the simulator, another tool) keeps it open.
  exclusive_ = ::ioctl(fd_, TIOCEXCL) == 0;
  termios t;
  if (::tcgetattr(fd_, &t) != 0) return fail(nullptr);
  const char* refused = nullptr;
  if (!BuildTermios(s, t, &refused)) {
    errno = EINVAL;
    return fail(refused);
  }
  const speed_t sp = standardSpeed(s.baud);
  // A pseudo-terminal has no parity hardware: the kernel drops the parity bits and the C
  // library then reports the whole setting as refused, although everything else was applied.
  if (::tcsetattr(fd_, TCSANOW, &t) != 0 && !(errno == EINVAL && isPseudoTerminal(fd_))) return fail(nullptr);
  if (sp == 0 && !SetCustomBaud(fd_, s.baud)) return fail("baud rate");
  int lines = 0;
  if (!s.rtsCts) lines |= TIOCM_RTS;
  lines |= TIOCM_DTR;
  const int on = (s.rts ? TIOCM_RTS : 0) | (s.dtr ? TIOCM_DTR : 0);
  const int off = lines & ~on;
  if (on) ::ioctl(fd_, TIOCMBIS, &on);   // pseudo-terminals have no modem lines: not checked
  if (off) ::ioctl(fd_, TIOCMBIC, &off);
  ::tcflush(fd_, TCIOFLUSH);
  return true;
}

void TermiosPort::close() {
  if (fd_ >= 0) {
    // Only our own claim is lifted: a tty another holder made exclusive stays so.
    if (exclusive_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  exclusive_ = false;
  fd_ = -1;
  hungUp_ = false;
}

int TermiosPort::inQueCount() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

int TermiosPort::outQueCount() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

int TermiosPort::read(uint8_t* buf, int count) {
  if (fd_ < 0 || count <= 0) return 0;
  ssize_t r;
  do r = ::read(fd_, buf, static_cast<size_t>(count));
  while (r < 0 && errno == EINTR);
  if (r < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) hungUp_ = true;
  return r > 0 ? static_cast<int>(r) : 0;
}

int TermiosPort::write(const uint8_t* buf, int count) {
  if (fd_ < 0 || count <= 0) return 0;
  ssize_t r;
  do r = ::write(fd_, buf, static_cast<size_t>(count));
  while (r < 0 && errno == EINTR);
  writeFailed_ = r < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
  return r > 0 ? static_cast<int>(r) : 0;
}

bool TermiosPort::waitReadable(int timeoutMs) const { return waitFor(POLLIN, timeoutMs); }
bool TermiosPort::waitWritable(int timeoutMs) const { return waitFor(POLLOUT, timeoutMs); }

int TermiosPort::modemLines() const {
  int m = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &m) != 0) return 0;
  return m;
}

}  // namespace vesk
