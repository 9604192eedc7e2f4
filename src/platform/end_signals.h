// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), delivered in the GUI
// thread: the handler only writes the signal's number into a pipe that the event loop
// watches, so the program ends its work the usual way instead of dying in the middle of it.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vesk {

class EndSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one instance at a time. The destructor puts the defaults back.
  explicit EndSignals(QObject* parent = nullptr);
  ~EndSignals() override;
  bool isWatching() const { return notifier_ != nullptr; }

 signals:
  void received(int signalNumber);

 private:
  void readPipe();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vesk
