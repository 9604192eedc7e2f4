// Device arrivals and removals of a udev subsystem, delivered in the GUI thread.
#pragma once

#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace vesk {

class UdevMonitor : public QObject {
  Q_OBJECT
 public:
  UdevMonitor(const char* subsystem, QObject* parent = nullptr);
  ~UdevMonitor() override;
  bool isWatching() const { return monitor_ != nullptr; }

 signals:
  // ARRIVAL true for "add", false for "remove".
  void deviceChanged(bool arrival);

 private:
  void readEvents();
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vesk
