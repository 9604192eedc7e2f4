/*
 * Launches an Xvfb child that reports its own display number through a pipe, stops it when the
 * Server is destroyed, and lists the titles of viewable top-level windows on a display over xcb.
 * display() holds a usable name only after start returns true. MappedWindowTitles opens its own
 * connection on each call and closes it before returning.
 */
#include "xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vesk::xvfb {

// pid_ is positive only for a started child; the blocking waitpid reaps it so no zombie is left
// behind.
Server::~Server() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Server::start(std::string* error, const std::string& size) {
  int fds[2];
  if (::pipe(fds) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // If fork fails, pid_ stays negative, so the destructor does nothing.
  pid_ = ::fork();
  if (pid_ < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    ::close(fds[0]);
    // Xvfb's output is discarded; only the display number written to the pipe is read.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // -displayfd takes the write end's descriptor number, which stays open across execlp because
    // the pipe has no close-on-exec flag.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = size + "x24";
    // -noreset: the server would otherwise reset whenever its last client leaves (a look at
    // its windows does that), and a client connecting during the reset is refused.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each poll waits up to 20 seconds for more bytes; EOF, such as after a failed exec, ends the
  // loop early. For example, "7\n" becomes display ":7".
  while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
    char buf[32];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Timeout, EOF and read errors all land here; pid_ is reset so the destructor does not signal
  // the child again.
  if (number.find('\n') == std::string::npos) {
    if (error) *error = "Xvfb did not start (is it installed?)";
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

namespace {
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
  // The length is in 32-bit units, so at most 4096 bytes of a value of any type are read.
  auto cookie = xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
  if (!r) return {};
  std::string s(static_cast<const char*>(xcb_get_property_value(r)),
                static_cast<size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return s;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}
}  // namespace

std::vector<std::string> MappedWindowTitles(const std::string& display) {
  std::vector<std::string> titles;
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return titles;
  }
  const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
  // Only the first screen's root is searched.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree) {
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      // A failed attributes reply counts as not viewable.
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (!viewable) continue;
      // WM_NAME is used only when _NET_WM_NAME is missing or empty; the bytes are not decoded.
      std::string title = netName != XCB_ATOM_NONE ? property(c, kids[i], netName) : std::string();
      if (title.empty()) title = property(c, kids[i], XCB_ATOM_WM_NAME);
      if (!title.empty()) titles.push_back(title);
    }
    std::free(tree);
  }
  xcb_disconnect(c);
  return titles;
}

}  // namespace vesk::xvfb
