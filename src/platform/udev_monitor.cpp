/*
 * Watches one udev subsystem for devices added or removed and reports each as deviceChanged. The
 * constructor opens a netlink monitor filtered to the subsystem, and a socket notifier on the
 * monitor's descriptor calls readEvents. If any setup step fails, no notifier exists and
 * isWatching() is false.
 */
#include "platform/udev_monitor.h"

#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>

namespace vesk {

UdevMonitor::UdevMonitor(const char* subsystem, QObject* parent) : QObject(parent) {
  udev_ = udev_new();
  if (!udev_) return;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, subsystem, nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    // Without a monitor the program works on; it only misses plug and unplug.
    if (monitor_) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    return;
  }
  notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
}

UdevMonitor::~UdevMonitor() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

void UdevMonitor::readEvents() {
  // Drains every queued event at each notification; actions other than add and remove emit
  // nothing.
  while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
    const char* action = udev_device_get_action(dev);
    const bool add = action && std::strcmp(action, "add") == 0;
    const bool remove = action && std::strcmp(action, "remove") == 0;
    udev_device_unref(dev);
    if (add || remove) emit deviceChanged(add);
  }
}

}  // namespace vesk
