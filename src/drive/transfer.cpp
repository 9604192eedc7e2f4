#include "drive/transfer.h"

#include "drive/drive_session.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>

#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "link/wait.h"
#include "base/conv.h"
#include "base/cp1252.h"
#include "model/descriptions.h"
#include "base/drive_rules.h"
#include "model/global.h"
#include "model/language.h"
#include "param/param_set.h"
#include "base/paths.h"

namespace vesk {

namespace {

void call(const std::function<void()>& f) { if (f) f(); }
template <class T>
void call(const std::function<void(T)>& f, T v) { if (f) f(v); }

uint16_t indexedParameter(const ParamSetState& set) { return IndexedParameter(set.HydMaster); }
// A description the transfers write (and read all reads) is present, visible and writable; an
// element read all reads is present and visible.
constexpr int kWrittenFlags = kFlagPresent | kFlagVisible | kFlagReadWrite;
constexpr int kShownFlags = kFlagPresent | kFlagVisible;
bool hasFlags(const TParamDesc& d, int flags) { return (d.Flags & flags) == flags; }
bool writable(const ParamSetState& set, const TParamDesc& d) {
  return hasFlags(d, kWrittenFlags) && d.Number != 0 && IsParameterUsable(d.Number, set.MotorTypeFlag, set.HydMaster);
}
uint8_t writeCommand(int32_t number) { return IsWrittenWithoutStoring(number) ? kCmdWritePara : kCmdWriteStore; }

// Each step of an element's handshake has 2000 ms, and the four exchanges it may take at the
// line's speed, before the drive counts as not confirming.
int elementStepMs() { return LineScaledMs(2000, 4); }

// A transfer or reader runs for its whole length, so the window can end it cleanly.
struct Running {
  explicit Running(WaitHost& host) : operation(host, OperationKind::Transfer) {}
  DriveOperation operation;
};

std::string joined(int a, int b) { return Texts(a) + "\r" + Texts(b); }

// The element in a read of the indexed parameter while the drive has D's index selected; none
// while another element is still selected. The drive answers index x kElementFactor + value, so a
// negative value lowers the millions: a remainder below zero counts when the element allows it.
std::optional<int32_t> elementValue(int32_t answer, const TParamDesc& d) {
  const int64_t r = int64_t(answer) - int64_t(d.Index) * kElementFactor;
  if ((r >= 0 && r < kElementFactor) || (r < 0 && r > -kElementFactor && r >= d.Min)) return static_cast<int32_t>(r);
  return std::nullopt;
}

// An element of the indexed parameter that read all fetches.
bool readElement(const ParamSetState& set, const TParamDesc& d) {
  return d.Number == indexedParameter(set) && hasFlags(d, kShownFlags);
}

}  // namespace

int DriveSession::message(const std::string& text, TMsgDlgType type, unsigned buttons) {
  return view.message ? view.message(text, type, buttons) : (buttons & mbOK ? mrOk : mrCancel);
}

// Runs ELEMENT with the description cursor on every description KEEP accepts, until a failure.
template <class Keep, class Element>
void DriveSession::forEachElement(CursorList<TParamDesc>& descriptions, Keep keep, Element element) {
  for (size_t i = 0; i < descriptions.size() && !Link.BusyFlag; ++i) {
    if (!keep(descriptions.items()[i])) continue;
    descriptions.select(i);
    element();
  }
}

// An element the drive did not confirm ends the walk as a wrong echo.
void DriveSession::endElement(bool done) {
  operation.disarm();
  if (!done) {
    Link.BusyFlag = true;
    Link.CommStatus = kCommEcho;
  }
}

// A closing window ends the operation as if the user had cancelled.
bool DriveSession::aborted() {
  if (!operation.cancelled()) return false;
  Link.BusyFlag = true;
  Link.CommStatus = kCommCancelled;
  return true;
}

// Ends the drive's transfer state after a transfer that did not complete; false when the drive
// did not take it. The failure that ended the transfer stays in BusyFlag and CommStatus, so the
// caller goes on as the failure asks.
bool DriveSession::releaseFraming() {
  const bool busy = Link.BusyFlag;
  const int32_t status = Link.CommStatus;
  const bool sent = exchange(kCmdWritePara, kPnuTransfer, 0, 0).answered;
  Link.BusyFlag = busy;
  Link.CommStatus = status;
  return sent;
}

// The user has already seen why the walk stopped (Cancel in the retry question, the window
// closing): a second message would only name a made-up error.
void DriveSession::reportWalkEnd() {
  if (Link.CommStatus != kCommCancelled) ShowCommError();
}

int LineScaledMs(int baseMs, int exchanges) {
  const int64_t baud = BaudTable[static_cast<size_t>(std::clamp(CfgRec.Baudrate, 0, 8))];
  // A request and a value answer, 11 bits a character (start, 8 data, parity, stop).
  const int64_t exchangeMs = 2 * kRequestLength * 11 * 1000 / baud + std::max(CfgRec.Min_Delay, 0);
  return static_cast<int>(std::min<int64_t>(baseMs + exchanges * exchangeMs, INT32_MAX));
}

void DriveSession::DelayMs(int ms) {
  PauseMs(ms, EndsOn::Cancel, {}, 5);
}

bool DriveSession::DriveTypeTest() {
  const ExchangeResult type = exchange(kCmdReadDescription, kPnuDriveType, kDriveTypeIndex);
  if (!type) return false;
  Link.HydDrive = IsHydraulicTypeText(UpperCase(type.text()));
  return true;
}

// Opens the link and checks that the drive is of the set's model; tells the user why not.
bool DriveSession::OpenAndMatchDrive(const ParamSetState& set) {
  OpenSerialPort();
  if (!DriveTypeTest()) {
    ShowCommError();
    return false;
  }
  if (set.HydMaster != Link.HydDrive) {
    if (view.plainMessage) view.plainMessage(Texts(449));
    return false;
  }
  return true;
}

// --- Write all ---

void DriveSession::WriteIndexedPara(CursorList<TParamDesc>& descriptions) {
  TParamDesc& d = *descriptions.current();
  enum { Select, ConfirmSelection, WriteValue, ConfirmValue } state = Select;
  bool done = false;
  int32_t counter = 0;
  operation.TransferTimeout = false;
  const uint16_t selector = SelectorParameter(d.Number);
  const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(d.Value1) + static_cast<uint32_t>(d.Index) * static_cast<uint32_t>(kElementFactor));
  while (!Link.BusyFlag && !operation.timedOut(NowMs()) && !done && !aborted()) {
    int32_t v;
    switch (state) {
      case Select:
        if (exchange(kCmdWritePara, selector, 0, d.Index)) {
          state = ConfirmSelection;
          operation.arm(NowMs(), elementStepMs());
          counter = Link.TelegramCounter;
        }
        break;
      case ConfirmSelection:
        Link.TelegramCounter = counter;
        if (read(d.Number, &v) && elementValue(v, d)) {
          state = WriteValue;
          operation.disarm();
        }
        break;
      case WriteValue:
        Link.TelegramCounter = counter + 1;
        if (exchange(kCmdWritePara, d.Number, 0, d.Value1)) {
          state = ConfirmValue;
          operation.arm(NowMs(), elementStepMs());
        }
        break;
      case ConfirmValue:
        Link.TelegramCounter = counter + 2;
        if (read(d.Number, &v) && v == expected) done = true;
        break;
    }
    DelayMs(300);
    ServeWindowAfterAnswer();
  }
  endElement(done);
}

void DriveSession::WriteIndexedParas(const ParamSetState& set, CursorList<TParamDesc>& descriptions) {
  const uint16_t n = indexedParameter(set);
  // A hydraulic set writes its writable elements only; a standard set writes every element.
  forEachElement(
      descriptions, [n, &set](const TParamDesc& d) { return d.Number == n && (!set.HydMaster || hasFlags(d, kWrittenFlags)); },
      [this, &descriptions] { WriteIndexedPara(descriptions); });
}

// A set to send: the described set, or in value-list mode the value list.
bool HaveSetToWrite(const ParamSetState& set, const CursorList<TParamDesc>& descriptions) {
  return set.ValueListMode || (set.ParamSetValid && !descriptions.empty());
}

void DriveSession::WriteAll(const ParamSetState& set, CursorList<TParamDesc>& descriptions) {
  if (!HaveSetToWrite(set, descriptions)) return;
  Running running{*this};
  if (!OpenAndMatchDrive(set)) return;
  Link.StartTime = NowMs();
  int32_t saved1401 = -1;
  int32_t v;
  if (read(kPnuStatus, &v)) {
    if (v & kStatusTransferRefused) {
      message(joined(73, 74), mtError, mbOKOnly);
      return;
    }
  } else {
    ShowCommError();
  }
  if (read(kPnuActiveSet, &v)) saved1401 = v;
  call(view.setUiEnabled, false);

  const auto finish = [&] {  // tool bar on, port closed
    call(view.setUiEnabled, true);
    ReleasePort();
  };
  if (read(kPnuInputs, &v)) {
    if (v & kInputEnable) {
      message(joined(43, 44), mtError, mbOKOnly);
      return finish();  // nothing has gone to the drive
    }
  } else {
    ShowCommError();
  }
  const bool framed = exchange(kCmdWritePara, kPnuTransfer, 0, kTransferStart).answered;
  if (!framed) ShowCommError();

  // Start handshake: the drive confirms with its transfer bit.
  operation.arm(NowMs(), LineScaledMs(5000, 8));
  bool confirmed = false;
  while (!Link.BusyFlag && !confirmed && !operation.timedOut(NowMs()) && !aborted()) {
    if (read(kPnuStatus, &v)) confirmed = (v & kStatusTransferRunning) != 0;
    else ShowCommError();
    ServeWindowAfterAnswer();
  }
  operation.disarm();
  Link.TelegramCounter = 0;
  if (operation.TransferTimeout) message(joined(39, 40), mtError, mbOKOnly);

  bool released = false, walked = false;
  std::string walkEnd;  // why the walk ended early; said once, with what that leaves in the drive
  if (!Link.BusyFlag && !operation.TransferTimeout) {
    walked = true;
    int32_t saved1989 = 0;
    if (set.ValueListMode) {
      for (size_t i = 0; i < set.ValueList.size() && !operation.TransferTimeout && !Link.BusyFlag && !aborted();) {
        const TValueEntry e = set.ValueList[i];
        bool again = false;  // the user asked for this value once more
        if (e.Number == kPnuTransfer) {
          saved1989 = static_cast<int32_t>(static_cast<uint32_t>(e.Value) << 16);
        } else if (IsParameterNumber(e.Number)) {  // never masked into another parameter
          if (e.Number == kPnuMotorPower) DelayMs(kMotorPowerPauseMs);
          Link.BuildSendTelegram(writeCommand(e.Number), 1, static_cast<uint16_t>(e.Number), 0, e.Value);
          again = TransferRetry().status == kCommRetry;
        }
        ServeWindowAfterAnswer();
        if (!again) ++i;
      }
    } else {
      int max = 0;
      for (const TParamDesc& d : descriptions.items()) {
        if (writable(set, d)) ++max;
        if (d.Number == indexedParameter(set)) max += 4;
      }
      call(view.setProgressMax, max);
      auto& items = descriptions.items();
      for (size_t i = 0; i < items.size() && !Link.BusyFlag && !aborted();) {
        const TParamDesc& d = items[i];
        bool again = false;  // the user asked for this value once more
        if (writable(set, d)) {
          if (d.Number == kPnuActiveSet) saved1401 = -1;  // the set's own value stands
          if (d.Number == kPnuTransfer) {
            saved1989 = static_cast<int32_t>(static_cast<uint32_t>(d.Value1) << 16);
          } else if (!(d.Number == kPnuSpecialFunction && d.Value1 < 0)) {
            Link.BuildSendTelegram(writeCommand(d.Number), 1, d.Number, 0, d.Value1);
            again = TransferRetry().status == kCommRetry;
          }
        }
        ServeWindowAfterAnswer();
        if (!again) ++i;
      }
    }
    if (!Link.BusyFlag) WriteIndexedParas(set, descriptions);
    if (Link.BusyFlag) {
      // The user has already seen why after Cancel; the window closing needs no word.
      if (Link.CommStatus != kCommCancelled) walkEnd = CommErrorMessage();
    } else {
      released = true;
      if (!exchange(kCmdWritePara, kPnuTransfer, 0, saved1989)) ShowCommError();
    }
  }
  if (!released) {
    const bool releaseSent = releaseFraming();
    // A walk that did not end leaves values of the set in the drive, the others as they were;
    // and where the release did not reach it, the drive stays in its transfer state.
    std::string left;
    if (walked) left = Texts(651);
    if (framed && !releaseSent) left += (left.empty() ? "" : "\r") + Texts(652);
    if (!left.empty() && !operation.cancelled()) {
      if (!walkEnd.empty() && view.showError) view.showError(walkEnd + "\r\r" + left);
      else message(left, mtWarning, mbOKOnly);
    } else if (!walkEnd.empty()) {
      ShowCommError();
    }
  }
  // Every way out from here gives the drive its own active set back.
  if (saved1401 != -1) exchange(kCmdWriteStore, kPnuActiveSet, 0, saved1401);

  // End handshake: the drive clears its transfer bit when it has stored the values. A drive that
  // never reports the end must not hold the program: the wait has a bound of its own.
  call(view.setStatusText, 45);
  call(view.setMarquee, true);
  const bool startTimedOut = operation.TransferTimeout;  // skips this wait
  operation.arm(NowMs(), kStoreWaitMs);
  operation.TransferTimeout = startTimedOut;
  bool finished = false;
  while (!Link.BusyFlag && !finished && !operation.TransferTimeout && !aborted()) {
    if (read(kPnuStatus, &v)) finished = (v & kStatusTransferRunning) == 0;
    else ShowCommError();
    ServeWindowAfterAnswer();
    // Once every value is in the drive, only the end is unconfirmed: the user must not think
    // the transfer failed.
    if (!finished && operation.timedOut(NowMs()))
      message(released ? joined(39, 485) : joined(39, 40), released ? mtWarning : mtError, mbOKOnly);
  }
  call(view.setMarquee, false);
  call(view.setStatusText, 46);
  finish();
}

// --- Read all ---

void DriveSession::ReadIndexedPara(CursorList<TParamDesc>& descriptions) {
  TParamDesc& d = *descriptions.current();
  bool selected = false, done = false;
  int32_t counter = 0;
  operation.TransferTimeout = false;
  while (!Link.BusyFlag && !operation.timedOut(NowMs()) && !done && !aborted()) {
    if (!selected) {
      if (exchange(kCmdWritePara, SelectorParameter(d.Number), 0, d.Index)) {
        selected = true;
        operation.arm(NowMs(), elementStepMs());
        counter = Link.TelegramCounter;
      } else {
        ShowCommError();
      }
    } else {
      Link.TelegramCounter = counter;
      int32_t v;
      if (!read(d.Number, &v)) {
        ShowCommError();
      } else if (const auto element = elementValue(v, d)) {
        d.Value1 = *element;
        done = true;
      }
    }
    ServeWindowAfterAnswer();
  }
  endElement(done);
}

void DriveSession::ReadIndexedParas(const ParamSetState& set, CursorList<TParamDesc>& descriptions,
                                    const std::function<void(size_t)>& onRead) {
  forEachElement(descriptions, [&set](const TParamDesc& d) { return readElement(set, d); }, [&] {
    ReadIndexedPara(descriptions);
    if (!Link.BusyFlag && onRead) onRead(static_cast<size_t>(descriptions.cursor()));
  });
}

void DriveSession::ReadAll(ParamSetState& set, CursorList<TParamDesc>& descriptions) {
  if (set.ValueListMode) return call(view.newSet);
  Link.StartTime = NowMs();
  // The drive's values go into the loaded master's descriptions; without them there is no set.
  if (!set.ParamSetValid || descriptions.empty()) return;
  if (view.askSaveIfModified && view.askSaveIfModified()) return;
  Running running{*this};
  if (!OpenAndMatchDrive(set)) return;
  int32_t v;
  if (!read(kPnuStatus, &v)) return ShowCommError();
  if (v & kStatusTransferRefused) {
    message(joined(73, 74), mtError, mbOKOnly);
    return;
  }
  if (!exchange(kCmdWritePara, kPnuTransfer, 0, kTransferStart)) ShowCommError();
  call(view.setStatusText, 454);
  call(view.setUiEnabled, false);
  ForgetSetFile(set, info);
  call(view.showTypeData);
  call(view.showFaultLogs);
  call(view.showOperatingData);
  call(view.hourglass, true);

  // Wait until the drive's enable input is off; bounded, so a drive left enabled cannot
  // hold the program forever. Giving up ends the framing the drive was asked for.
  const auto giveUp = [this] {
    releaseFraming();
    call(view.setUiEnabled, true);
    call(view.hourglass, false);
  };
  operation.arm(NowMs(), kReadyWaitMs);
  for (;;) {
    if (!read(kPnuInputs, &v) || aborted()) {
      ShowCommError();
      return giveUp();
    }
    if (!(v & kInputEnable)) break;
    ServeWindowAfterAnswer();
    if (operation.timedOut(NowMs())) {
      message(joined(43, 44), mtError, mbOKOnly);
      return giveUp();
    }
  }
  operation.disarm();  // the drive is ready: the walk's handshakes arm their own time
  call(view.setStatusText, 46);
  Link.TelegramCounter = 0;
  call(view.hourglass, false);
  ServeWindowAfterAnswer();

  auto& items = descriptions.items();
  int max = 98;
  for (const TParamDesc& d : items) {
    if (writable(set, d)) ++max;
    if (d.Number == indexedParameter(set)) ++max;
  }
  call(view.setProgressMax, max);

  size_t i = 0, last = 0;  // LAST: the description the walk is at
  bool limitStop = false;  // the user stopped the walk at the limit question
  std::vector<uint8_t> fromDrive(items.size(), 0);  // the values this read has taken
  while (i < items.size() && !Link.BusyFlag && !aborted()) {
    TParamDesc& d = items[last = i];
    bool retry = false;
    if (hasFlags(d, kWrittenFlags)) {
      if (d.Number == kPnuTransfer) {
        d.Value1 = 0;
      } else if (d.Number != 0 && IsParameterUsable(d.Number, set.MotorTypeFlag, set.HydMaster)) {
        if (!read(d.Number, &v)) {
          ShowCommError();
        } else {
          d.Value1 = v;
          fromDrive[i] = 1;
          if (d.Number == kPnuMotorType) set.MotorTypeFlag = v == 1;
          if (IsSpeedLimited(d.Number)) d.Max = set.MaxSpeedValue;
          // The limits as the file reader takes them: above 2^31 - 1 the values are unsigned.
          if (LimitValue(d, v) > d.Max || LimitValue(d, v) < d.Min) {
            const int r = message(Texts(334) + "\rParameter: " + IntToText(d.Number), mtError, mbCancelRetryIgnore);
            if (r == mrRetry) {
              retry = true;
              --Link.TelegramCounter;
            } else {
              Link.BusyFlag = true;
              Link.CommStatus = r == mrIgnore ? kCommErrorAnswer : kCommOk;
              limitStop = true;
            }
          } else if (d.Number == kPnuMaxSpeed) {
            set.MaxSpeedValue = v;
          }
        }
      }
    }
    ServeWindowAfterAnswer();
    if (!retry) ++i;
  }
  const int32_t stoppedAt = items.empty() ? 0 : items[last].Number;

  bool rawList = false;
  if (Link.BusyFlag && Link.CommStatus == kCommErrorAnswer &&
      message(joined(313, 314), mtConfirmation, mbYesNo) == mrYes) {
    rawList = true;
    limitStop = false;  // what the raw reads leave behind is news to the user
    for (TValueEntry& e : set.ValueList) e.Number = 0;
    size_t slot = 0;
    int leftOut = 0;  // entries beyond the list's last slot
    const auto store = [&](int32_t number, int32_t value) {
      if (slot < set.ValueList.size()) set.ValueList[slot++] = {number, value};
      else ++leftOut;
    };
    for (const TParamDesc& d : items) {
      if (d.Number < 1900) store(d.Number, d.Value1);
      if (d.Number == stoppedAt) break;
    }
    Link.TelegramCounter = 0;
    call(view.setProgressMax, 89);
    for (uint16_t n = 1900; n <= 1988 && !aborted(); ++n)
      if (read(n, &v)) store(n, v);
    set.ParamSetValid = false;
    set.ValueListMode = true;
    call(view.showRawList);
    if (leftOut > 0) message(Texts(482) + " " + IntToText(leftOut), mtWarning, mbOKOnly);
  }

  if (!Link.BusyFlag) ReadIndexedParas(set, descriptions, [&fromDrive](size_t k) { fromDrive[k] = 1; });
  const bool endedEarly = Link.BusyFlag;
  if (!Link.BusyFlag) {
    if (!exchange(kCmdWritePara, kPnuTransfer, 0, 0)) ShowCommError();
  } else {
    // After the limit question the answer buffer holds a value, not an error answer.
    if (!limitStop) reportWalkEnd();
    releaseFraming();
  }

  if (!rawList) {
    set.ValueListMode = false;
    Link.BatchMode = true;
    ReadTypeData();
    ReadFaultLogs();
    ReadOperatingData();
    Link.BatchMode = false;
    set.CurrentFile = JoinPath(Frame.WorkFolder, "Noname.RXP");
    set.ChangedOnly = false;
    set.ParamSetValid = true;
    // After an early end the set mixes the drive's values with earlier ones: the lists mark
    // the values that did not come from the drive.
    int toRead = 0, got = 0;
    if (endedEarly) {
      set.NotFromDrive.assign(items.size(), 0);
      for (size_t k = 0; k < items.size(); ++k) {
        const TParamDesc& d = items[k];
        if (!(writable(set, d) && d.Number != kPnuTransfer) && !readElement(set, d)) continue;
        ++toRead;
        got += fromDrive[k];
        set.NotFromDrive[k] = !fromDrive[k];
      }
    }
    call(view.showReadSet);
    set.ParamSetModified = true;
    call(view.setUiEnabled, true);
    if (endedEarly && !operation.cancelled())
      message(Texts(480) + " " + IntToText(got) + " / " + IntToText(toRead) + "\r" + Texts(481), mtWarning,
              mbOKOnly);
  }
  ReleasePort();
}

// --- Drive information ---

namespace {
// The common frame of the readers: outside read all they own the link and the tool bar.
struct ReaderFrame {
  ReaderFrame(DriveSession& s, int progressMax) : s(s) {
    if (s.Link.BatchMode) return;
    s.Link.StartTime = s.NowMs();
    s.OpenSerialPort();
    call(s.view.setUiEnabled, false);
    call(s.view.setProgressMax, progressMax);
  }
  ~ReaderFrame() {
    if (s.Link.BatchMode) return;
    s.ReleasePort();
    call(s.view.setUiEnabled, true);
  }
  DriveSession& s;
};
}  // namespace

void DriveSession::ReadTypeData() {
  {
    Running running{*this};
    ReaderFrame frame(*this, 27);
    ServeWindowAfterAnswer();
    // The rows show one drive only: the first telegram marks every row as not read, and each
    // answer fills its own row. Nothing of an earlier drive or file survives a read that
    // fails part-way (the printout's header takes its serial number from here).
    bool marked = false;
    for (size_t k = 0; k < info.TypeData.size() && !Link.BusyFlag && !aborted(); ++k) {
      if (!marked) {
        for (TTyp& t : info.TypeData) {
          t.Value.clear();
          t.NotRead = true;
        }
        marked = true;
      }
      TTyp& row = info.TypeData[k];
      const uint16_t n = static_cast<uint16_t>(TypePnus[k]);
      // The drive's texts are Windows-1252, like its files; the program holds texts as UTF-8.
      if (const ExchangeResult r = exchange(k + 1 < info.TypeData.size() ? kCmdFetchText : kCmdReadPara, n)) {
        row.Value = r.code() == kAnswerText ? Cp1252ToUtf8(r.text()) : IntToText(r.value());
        row.NotRead = false;
      } else {
        ShowCommError();
      }
      if (n == kPnuDriveType) {
        if (const ExchangeResult r = exchange(kCmdReadDescription, kPnuDriveType, kDriveTypeIndex)) {
          if (!row.NotRead) row.Value = Cp1252ToUtf8(r.text()) + " - " + row.Value;
        } else {
          ShowCommError();
        }
      }
      ServeWindowAfterAnswer();
    }
  }
  call(view.showTypeData);
}

void DriveSession::ReadOperatingData() {
  {
    Running running{*this};
    ReaderFrame frame(*this, 6);
    // As for the type data: a value this read does not get is marked, never left from before.
    bool marked = false;
    for (size_t i = 0; i < info.OperatingData.size() && !Link.BusyFlag && !aborted(); ++i) {
      if (!marked) {
        info.OperatingData.fill(0);
        info.OperatingNotRead.fill(true);
        marked = true;
      }
      int32_t v;
      if (read(static_cast<uint16_t>(OperPnus[i]), &v)) {
        info.OperatingData[i] = v;
        info.OperatingNotRead[i] = false;
      } else {
        ShowCommError();
      }
    }
  }
  call(view.showOperatingData);
}

void DriveSession::ReadFaultLogs() {
  {
    Running running{*this};
    // Inside read all there is no time-out message, but the wait is bounded all the same. The
    // bound covers the reader's telegrams and the ring's polls at the line's speed.
    operation.arm(NowMs(), LineScaledMs(8000, 2 * kFaultLogTelegrams));
    ReaderFrame frame(*this, kFaultLogTelegrams);
    ServeWindowAfterAnswer();
    // The log shows one drive only: the first answer empties it, so entries this read does not
    // reach stay empty instead of showing what an earlier read or file left there. A read
    // that gets no answer at all keeps the table as it was.
    bool fresh = false;
    // A field an answer fills loses its not-read mark; the others keep it and show so.
    const auto entry = [this, &fresh](int record, uint8_t field) -> TFaultEntry& {
      if (!fresh) {
        // The ring's entries have no value field to read.
        for (size_t r = 0; r < info.FaultLog.size(); ++r) info.FaultLog[r] = UnreadFaultEntry(r);
        fresh = true;
      }
      TFaultEntry& e = info.FaultLog[static_cast<size_t>(record)];
      e.NotRead = static_cast<uint8_t>(e.NotRead & ~field);
      return e;
    };
    for (int i = 0; i < 10 && !Link.BusyFlag && !aborted(); ++i) {
      int32_t v;
      if (read(kPnuAlarmCode, &v, static_cast<uint8_t>(i))) entry(i, kCodeNotRead).Code = v;
      if (!Link.BusyFlag && read(kPnuAlarmValue, &v, static_cast<uint8_t>(i))) entry(i, kValueNotRead).Value = v;
      if (!Link.BusyFlag && read(kPnuAlarmTime, &v, static_cast<uint8_t>(i))) entry(i, kTimeNotRead).Time = v;
      if (Link.BusyFlag) ShowCommError();
      ServeWindowAfterAnswer();
    }
    int state = 0;
    int32_t toggle = 0, p = 0, start = 0, v = 0;
    int entries = 0;  // ring positions whose entry was read
    bool done = false, badPosition = false;
    while (!Link.BusyFlag && !operation.timedOut(NowMs()) && !done && !aborted()) {
      switch (state) {
        case 0:
          if (read(kPnuStatus, &v)) { toggle = v & kStatusRingMoved; state = 1; }
          break;
        case 1:
          // A position outside the ring names no entry of the log, and the walk would never
          // come back to it: such a ring is not read.
          if (read(kPnuRingPosition, &v)) {
            p = start = v;
            if (p >= 1 && p <= 10) state = 2;
            else done = badPosition = true;
          }
          break;
        case 2:
        case 3:
          if (read(state == 2 ? kPnuRingCode : kPnuRingTime, &v)) {
            TFaultEntry& e = entry(p + 9, state == 2 ? kCodeNotRead : kTimeNotRead);
            (state == 2 ? e.Code : e.Time) = v;
            if (state == 2) ++entries;  // a position whose code was read shows as read
            state = state == 2 ? 3 : 4;
          }
          break;
        case 4:
          p = p + 1 > 10 ? 1 : p + 1;
          if (p == start) done = true;
          else state = 5;
          break;
        case 5:
          if (exchange(kCmdWritePara, kPnuRingPosition, 0, p)) state = 6;
          break;
        case 6: {
          const bool ok = read(kPnuStatus, &v);
          --Link.TelegramCounter;  // polling the toggle does not move the bar
          if (ok && (v & kStatusRingMoved) != toggle) {
            toggle = v & kStatusRingMoved;
            state = 2;
          } else if (ok) {
            DelayMs(kToggleReadGapMs);  // the drive is moving the ring: give it time
          }
          break;
        }
      }
      if (Link.BusyFlag) ShowCommError();
      ServeWindowAfterAnswer();
    }
    // A reader that got no answer at all has said why with the link error and changed nothing.
    if (fresh && !operation.cancelled()) {
      const std::string incomplete = Texts(484) + " " + IntToText(entries) + " / 10";
      // The drive is blamed only when it did not answer: a ring that answered every poll but
      // never moved says so, and inside read all the bound's end is no time-out of the drive.
      if (badPosition) message(Texts(483) + " " + IntToText(start), mtWarning, mbOKOnly);
      else if (operation.TransferTimeout && state == 6) message(Texts(551) + "\r" + incomplete, mtWarning, mbOKOnly);
      else if (operation.TransferTimeout && !Link.BatchMode) message(Texts(39) + "\r" + incomplete, mtError, mbOKOnly);
      else if (!done) message(incomplete, mtWarning, mbOKOnly);
    }
  }
  call(view.showFaultLogs);
}

}  // namespace vesk
