/*
 * Builds a display name for a HID device, and judges why its node cannot be opened from the node's
 * owner group and the groups the program runs in.
 */
#include "platform/hid_backend.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vesk {

std::string HidDeviceText(const HidDeviceInfo& info) {
  std::string s;
  if (!info.product.empty()) {
    s = info.product;
  } else {
    char buf[64];
    // For example, vendor 0x0A1B and product 0x0002 with no product name give "Device VID=0A1B
    // PID=0002".
    std::snprintf(buf, sizeof buf, "Device VID=%.4X PID=%.4X", info.vendorId, info.productId);
    s = buf;
  }
  if (!info.serial.empty()) s += " (Serial=" + info.serial + ")";
  return s;
}

HidAccess NodeAccess(const std::string& path) {
  HidAccess a;
  struct stat node {};
  if (path.empty() || ::stat(path.c_str(), &node) != 0) return a;
  // The kernel makes hidraw nodes root's alone; only the rule hands them to a group.
  if (node.st_gid == 0) {
    a.kind = HidAccess::RuleMissing;
    return a;
  }
  // getgroups(0) returns the count, and a failure leaves the list empty. The effective group is
  // added because getgroups need not include it.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<size_t>(std::max(n, 0)));
  groups.push_back(::getegid());
  // A member of the node's group gets Unknown, since the node says nothing against access.
  if (std::find(groups.begin(), groups.end(), node.st_gid) != groups.end()) return a;
  a.kind = HidAccess::NotInGroup;
  const group* g = ::getgrgid(node.st_gid);
  a.group = g ? g->gr_name : std::to_string(node.st_gid);
  const passwd* pw = ::getpwuid(::geteuid());
  a.user = pw ? pw->pw_name : std::to_string(::geteuid());
  return a;
}


}  // namespace vesk
