// The main window's side of the drive link: the view the drive operations report to, the USB adapter
// and device changes, and the single-telegram page.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <climits>
#include <cmath>

#include "app/main_window.h"
#include "app/wait_discipline.h"
#include "drive/adapter.h"
#include "drive/session.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "base/conv.h"
#include "base/cp1252.h"
#include "model/global.h"
#include "model/language.h"
#include "platform/hid_adapter.h"
#include "platform/udev_monitor.h"
#include "platform/widgets.h"

namespace vesk {

namespace {
// How the adapter's rule is installed (as the README gives it).
const char* const kInstallRule =
    "sudo cp udev/70-orvanta-kembarune.rules /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm trigger";

// A drive's text as the page shows it: bytes that print nothing (control characters, the
// code points Windows-1252 leaves empty) are written as \xNN, so every byte is seen.
std::string VisibleText(const std::string& cp1252) {
  static const std::string unassigned = "\x81\x8D\x8F\x90\x9D";
  std::string shown;
  for (const char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || unassigned.find(c) != std::string::npos) {
      static const char hex[] = "0123456789ABCDEF";
      shown += std::string("\\x") + hex[b >> 4] + hex[b & 15];
    } else {
      shown += Cp1252ToUtf8(std::string(1, c));
    }
  }
  return shown;
}

// Why TEXT is no whole number from LOW to HIGH: not a number at all, a number with a fraction,
// or a whole number beyond the range; each said as it is, with both bounds of the range.
std::string NumberFieldProblem(const std::string& text, int64_t low, int64_t high) {
  int64_t whole = 0;
  double v = 0;
  const int problem = StrToIntStrict(text, whole) ? 259 : !StrToFloatStrict(text, v) ? 536 : v != std::floor(v) ? 563 : 259;
  return Texts(problem) + "\r(" + std::to_string(low) + " .. " + std::to_string(high) + ")";
}
}  // namespace

void TForm1::ConnectLink() {
  DriveView& h = session_.view;
  // Every wait on the drive serves the window the same way (see WaitDiscipline).
  h.pump = [this] {
    transferBar_->flushIfDue();
    ProcessMessages();
  };
  h.operationsEnded = [this] {
    waits_->repaintAllSlices();
    ShowTransferBar();
    OperationsEnded();
  };
  // Looked up once: a search of the window's widgets per telegram costs more than the telegram.
  // The bars move on a clock: a bar set after every telegram costs each exchange its time (the
  // transfer bar lays out its percentage anew at every value), for pictures the window shows
  // only at the repaint clock's ticks.
  auto* pb = w<QProgressBar>("PB");
  transferBar_ = std::make_unique<LiveValue<int>>(session_.clock(), [pb] { return pb->value(); }, [pb](const int& v) { pb->setValue(v); },
                                                  WaitDiscipline::kBarMoveMs);
  h.telegramDone = [this, pb, polls = std::array{w<QProgressBar>("PB_M"), w<QProgressBar>("PB_DCP")},
                    barsMove = NotBefore()]() mutable {
    if (pb->isVisible()) transferBar_->set(std::min(session_.Link.TelegramCounter, pb->maximum()));
    const bool move = barsMove.passed();
    for (QProgressBar* bar : polls) {
      if (!bar->isVisible()) continue;
      if (session_.Link.TelegramCounter > 26) session_.Link.TelegramCounter = 1;
      if (move) bar->setValue(session_.Link.TelegramCounter);
    }
    if (move) barsMove.set(session_.clock(), WaitDiscipline::kBarMoveMs);
  };
  h.askRetry = [this](const std::string& text) { return MessageDialog(text, mtError, mbCancelRetryIgnore); };
  h.showError = [this](const std::string& text) { MessageDialog(text, mtError, mbOKOnly); };
  session_.SerCom.MainThreadDispatcher = [](std::function<void()> f) {
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
  };

  auto* tty = new UdevMonitor("tty", this);
  connect(tty, &UdevMonitor::deviceChanged, this, [this](bool arrival) {
    session_.SerCom.Registry().DeviceChange(arrival);
    ReportUnnumberedPorts();
  });
  hid_ = session_.hid;
  if (!hid_) hid_ = new HidapiBackend(this);
  connect(hid_, &HidBackend::devicesChanged, this, &TForm1::HidCtlDeviceChange);
  // The adapter is looked for once the message loop runs, and at every plug and unplug.
  QTimer::singleShot(0, this, [this] { HidCtlDeviceChange(); });

  connect(w<QPushButton>("BB_Send"), &QPushButton::clicked, this, &TForm1::BB_SendClick);
  connect(w<QComboBox>("CB_PKW"), &QComboBox::currentIndexChanged, this, &TForm1::CB_PKWChange);
}

void TForm1::HidCtlDeviceChange() {
  AdapterChoice choice = ChooseAdapter(*hid_, hidDevice_ ? hidPath_ : std::string());
  DevListBox.clear();
  for (const HidDeviceInfo& info : choice.devices) DevListBox.push_back(HidDeviceText(info));
  // The adapter in use stays while it is plugged in: an operation opened over it runs on it to
  // its end. Gone, it is let go, and another one carries the operations opened from now on.
  if (!choice.kept) {
    session_.UseAdapter(nullptr);
    hidDevice_ = std::move(choice.adapter);
    hidPath_.clear();
    if (hidDevice_) {
      const HidDeviceInfo& used = *choice.chosen;
      hidPath_ = used.path;
      session_.UseAdapter(hidDevice_.get(), AdapterName(used));
      // Another adapter than the one used before: said once, so that no drive is reached
      // through it unawares.
      if (!lastAdapter_.empty() && lastAdapter_ != AdapterIdentity(used))
        adapterNotes_.push_back({[name = AdapterName(used)] { return Texts(655) + "\r" + name; }, mtInformation});
      lastAdapter_ = AdapterIdentity(used);
    }
  }
  // The maker's other adapters are named once while they stay plugged in; they are not used.
  std::set<std::string> present;
  for (const HidDeviceInfo& other : choice.others) {
    present.insert(AdapterIdentity(other));
    if (!hidDevice_ || othersNamed_.count(AdapterIdentity(other))) continue;
    othersNamed_.insert(AdapterIdentity(other));
    adapterNotes_.push_back({[name = AdapterName(other), used = session_.adapterName] {
                               return Texts(654) + "\r" + name + "\r\r" + Texts(653) + "\r" + used;
                             },
                             mtInformation});
  }
  std::erase_if(othersNamed_, [&present](const std::string& id) { return !present.count(id); });
  auto* label = w<QWidget>("FX_USB");
  label->setEnabled(session_.Link.UsbMode);
  label->setToolTip(session_.Link.UsbMode ? QString::fromStdString(Texts(653) + " " + session_.adapterName) : QString());
  // Our adapter is there but cannot be used: say why once, or "USB" stays grey with no reason.
  if (!session_.Link.UsbMode && choice.refused && !hidAccessReported_) {
    hidAccessReported_ = true;
    const HidDeviceInfo refused = *choice.refused;
    const HidAccess access = hid_->access(refused);
    adapterNotes_.push_back({[refused, access, reason = choice.reason] {
                               std::string m = Texts(463) + "\r" + AdapterName(refused) +
                                               (reason.empty() ? std::string() : ": " + reason);
                               if (access.kind == HidAccess::RuleMissing)
                                 m += "\r\r" + Texts(656) + "\r" + kInstallRule;
                               if (access.kind == HidAccess::NotInGroup)
                                 m += "\r\r" + Texts(657) + " " + access.group + "\r" + Texts(658) + "\r" +
                                      "sudo adduser " + access.user + " " + access.group;
                               return m;
                             },
                             mtWarning});
  }
  SayAdapterNotes();
}

void TForm1::SayAdapterNotes() {
  // Start-up has not loaded the language yet, or an operation runs: said when it is done.
  if (FirstActivate || session_.RunningOperations() > 0) return;
  const auto notes = std::move(adapterNotes_);
  adapterNotes_.clear();
  for (const auto& [text, type] : notes) MessageDialog(text(), type, mbOKOnly);
}

void TForm1::CB_PKWChange() {
  const int i = w<QComboBox>("CB_PKW")->currentIndex();
  const bool write = i == 1 || i == 2;
  w<QWidget>("NIO_Wert")->setVisible(write);
  w<QWidget>("L3")->setVisible(write);
}

void TForm1::BB_SendClick() {
  const int item = w<QComboBox>("CB_PKW")->currentIndex();
  if (item < 0 || item > 3) return;  // no command chosen
  // Each field must hold a whole number within its range; otherwise nothing is sent and the
  // field is named. The value counts only for the two write commands that show it.
  const bool write = item == 1 || item == 2;
  const struct { const char* name; int caption; bool used; } fields[] = {
      {"NIO_Para", 281, true}, {"NIO_Index", 282, true}, {"NIO_Wert", 283, write}};
  int64_t values[3] = {};
  for (int k = 0; k < 3; ++k) {
    auto* field = w<TNumIO>(fields[k].name);
    if (field->wholeValue(values[k])) continue;
    values[k] = 0;  // the hidden value of a read command: the drive does not look at it
    if (!fields[k].used) continue;
    MessageDialog(Texts(fields[k].caption) + " \"" + field->text().toStdString() + "\"\r" +
                      NumberFieldProblem(field->text().toStdString(), static_cast<int64_t>(field->RangeLow),
                                         static_cast<int64_t>(field->RangeHigh)),
                  mtError, mbOKOnly);
    field->setFocus();
    field->selectAll();
    return;
  }
  auto* progress = w<QLabel>("L42");
  auto* answer = w<QGroupBox>("GB_Empfang");
  const SingleRequest request{item, static_cast<uint16_t>(values[0]), static_cast<uint8_t>(values[1] & 0xFF),
                              static_cast<int32_t>(values[2])};
  session_.SendSingleTelegram(
      request, [progress] { progress->setText(QString::fromStdString(Texts(286))); },
      [&](const SingleAnswer& a) {
        answer->setVisible(a.answered);
        if (!a.answered) {
          progress->setText(QString::fromStdString(Texts(288)));
          return;
        }
        w<QWidget>("NIO_WE")->setVisible(!a.isText);
        w<QWidget>("Lab_text")->setVisible(a.isText);
        if (a.isText) {
          auto* shown = w<QLineEdit>("Lab_text");
          shown->setText(QString::fromStdString(VisibleText(a.text)));
          shown->setCursorPosition(0);  // the text's start; the rest scrolls within the field
        } else {
          w<TNumIO>("NIO_WE")->setValue(a.value);
        }
        w<QLabel>("L3_1")->setText(QString::fromStdString(Texts(a.isText ? 298 : 283)));
        w<TNumIO>("NIO_PE")->setValue(a.number);
        w<TNumIO>("NIO_IE")->setValue(a.index);
        const int result = a.result == SingleAnswer::ValueWritten ? 296 : a.result == SingleAnswer::TextReceived ? 297 : 295;
        w<QLabel>("Lab_res")->setText(QString::fromStdString(Texts(result)));
        progress->setText(QString::fromStdString(Texts(287)));
      });
}

}  // namespace vesk
