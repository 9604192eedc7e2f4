// One exchange with the drive: the request in SendBuf goes out over the USB adapter when it
// is present, else over the COM port, and the answer lands in RecvBuf. A fixed number of
// tries, each with the answer time-out; every wait is bounded and keeps the window alive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/operation.h"
#include "link/serial.h"
#include "link/telegram.h"
#include "link/wait.h"
#include "platform/usb_report_port.h"

namespace vesk {

// Where a try goes (see DriveLink::LineOfTry).
enum class TryLine { Com, Usb, AdapterGone };
// What ReceiveAnswer found (see there).
enum class Answer { None, Match, Stale };

// What came of one exchange: its status (CommStatus), whether it has an answer (BusyFlag clear)
// and the answer itself.
struct ExchangeResult {
  int32_t status = 0;
  bool answered = false;
  std::array<uint8_t, 101> answer{};
  // The answer's value (PWE).
  int32_t value() const { return TelegramValue(answer.data()); }
  std::string text() const { return TelegramText(answer.data()); }
  uint8_t code() const { return TelegramCode(answer.data()); }
  explicit operator bool() const { return answered; }
};

// The link to the drive and everything that lives as long as it: the line (the serial component
// and the transport the exchange uses), the adapter, the clock, the window the operations report
// to (view), the running operation (operation), the exchange's state (Link), the answer still owed
// and the trace. The drive session is one; it is made with its clock and view, and with the
// transport when that is not its own serial component (a test's simulator line).
class DriveLink : public WaitHost {
  // The registry of a link made on a line of its own: no port is present for its COM component.
  std::unique_ptr<TCOMManager> ownPorts_;

 public:
  // PORTS: the machine's registry (or a test's), whose ports the COM component opens.
  DriveLink(Clock& clock, DriveView& view, TCOMManager& ports);
  // A link whose serial tries go over LINE; its COM component sees no ports.
  DriveLink(ByteTransport& line, Clock& clock, DriveView& view);
  ~DriveLink();

  // The window's component starts with no port: the registry's first port is nobody's choice.
  TSerial SerCom;
  ByteTransport* serial;             // the line the serial tries use: SerCom, or a test's
  UsbReportPort* usb = nullptr;      // the adapter's device, while one is known
  // Grows with every adapter handed to the link: an operation knows its adapter by it.
  uint64_t adapterCount = 0;
  std::string adapterName, lastAdapterName;  // the adapter in use, and the last one used
  LinkState Link;

  // The trace: DumpOn switches it; the file is the one OpenTrace opened.
  bool DumpOn = false;
  std::FILE* DumpFile = nullptr;

  // The answer to the last request whose try ended without it: it may still arrive, late, and
  // must not be taken for the answer to a later request that echoes the same parameter and index.
  struct OwedAnswer {
    bool live = false;
    std::array<uint8_t, kRequestLength> request{};
    int64_t from = 0, until = 0;  // when its try began, and how long it is awaited
  };
  // What an exchange keeps between its tries and between operations; one reset drops it whole.
  struct State {
    OwedAnswer owed;
    bool repeatOfOwed = false;  // the request on the line repeats the owed one byte for byte
    std::string removedAdapter;  // the adapter a try found gone, as the message names it
    std::string tracePath = "Dump.txt";
    int traceOpenError = 0;  // errno of a failed open, reported at the first line traced
  } state;

  // Prepares the link before an operation: reopens the COM port with the settings unless the
  // USB adapter is present; clears BusyFlag. The outermost operation's line is the one it opens
  // here: its tries go over it to its end.
  void OpenSerialPort();
  // The adapter NAME (nullptr: none) carries the operations opened from now on.
  void SetAdapter(UsbReportPort* port, const std::string& name);
  // Where a try goes: the running operation's line. An operation opened over an adapter that has
  // gone since (pulled out, or another one in its place) goes nowhere: it ends with the
  // device-removed status and never moves to the COM port or another adapter. Outside an
  // operation the adapter in use is taken while there is one.
  TryLine LineOfTry();
  // Sets the device-removed status (BusyFlag on) and notes the adapter to name.
  void NoteAdapterGone();
  // Closes the COM port at the end of an operation, unless an operation it runs inside goes on
  // with it.
  void ReleasePort();
  // One exchange with up to 2 tries; what came of it (also left in Link for what shows it).
  ExchangeResult Transfer();
  // One exchange with up to 5 tries and the Cancel / Retry / Ignore question on failure.
  // A line that is gone (the COM port closed or hung up, the operation's adapter pulled out)
  // ends it with BusyFlag and the line's status, without the question. Answered after Retry
  // or Ignore too: the walk goes on (status kCommRetry: the same request again).
  ExchangeResult TransferRetry();
  // Whether the last exchange failed because its line is gone and is gone still.
  bool LineGone();
  // One try over one transport.
  void SerialTransfer();
  // The serial try's steps, shared with the recorder's own telegrams. PrepareLine, called just
  // before REQUEST is written, waits (bounded by the answer time-out) until the port has sent
  // what it holds and drops stale input. When an earlier try was left without its answer and that
  // answer would echo the same parameter and index as REQUEST, it is awaited and dropped first
  // (bounded by the time-out after that try's own deadline): otherwise it would be taken for
  // REQUEST's answer. A repeat of the very same request needs no such wait: either answer is its.
  void PrepareLine(ByteTransport& t, const uint8_t* request);
  // Waits until T has a byte; false once DEADLINE has passed, even while bytes keep coming, and at
  // once when the line is gone or the running operation ends the wait (a cancel after the try
  // began, an operation nested in this wait that used the line).
  bool WaitForByte(ByteTransport& t, int64_t deadline);
  // Reads one answer frame into RecvBuf (noise before its STX dropped); true when it came whole
  // before DEADLINE. An LGE too long for RecvBuf sets CommStatus to the broken-answer status.
  bool ReceiveFrame(ByteTransport& t, int64_t deadline);
  // Reads frames until one answers REQUEST (its echo names REQUEST's parameter and index) or
  // DEADLINE passes. A whole frame with another echo is the answer to an earlier, abandoned
  // request: it is passed over. Stale: nothing answered REQUEST by the deadline, but the drive
  // sent a frame with another echo, which RecvBuf then holds (the answer check calls it a wrong
  // echo). A try that ends without REQUEST's answer notes it as owed (see PrepareLine).
  Answer ReceiveAnswer(ByteTransport& t, int64_t deadline, const uint8_t* request);
  // Another line takes the place of the one the owed answer was to come on: nothing is owed.
  void ForgetOwedAnswer();
  // The status for a line that cannot carry anything now: the COM port not open (kCommPortClosed),
  // or a line that hung up or whose device went away (kCommLineLost); 0 while it is usable.
  int32_t LineGoneStatus(ByteTransport& t);
  void UsbTransfer();
  // Waits, serving the window (through PUMP when given), until the adapter's input report answers
  // REQUEST or DEADLINE passes. Reports with another echo are left from earlier requests and
  // passed over; when nothing else came, the last of them stays in RecvBuf with UsbAnswerFlag set
  // (a wrong echo). False at once when the running operation ends a wait on ENDS.
  bool AwaitUsbAnswer(int64_t deadline, const uint8_t* request, EndsOn ends, const std::function<void()>& pump);
  // Sends COUNT bytes of TELEGRAM to the adapter as output report 4 and clears UsbAnswerFlag;
  // false when there is no adapter or it refused the report.
  bool SendUsbReport(const uint8_t* telegram, int count);
  // An input report of the adapter (the bytes after the report id).
  void HidDataReceived(const uint8_t* data, int size);

  // The communication-error message for the current CommStatus; empty for status 0. An error
  // answer names the parameter of REQUEST (nullptr: the one in SendBuf).
  std::string CommErrorMessage(const uint8_t* request = nullptr);
  void ShowCommError();
  void ShowCommErrorRetry();

  // Trace lines.
  std::string TraceRequestLine(int64_t elapsedMs);
  std::string TraceAnswerLine(int64_t elapsedMs);
  // The request line of any telegram (the recorder sends its own prebuilt ones), and the
  // trace writer (nothing happens while the trace is off or closed).
  std::string TraceRequestLine(int64_t elapsedMs, const uint8_t* telegram);
  void WriteTrace(const std::string& line);
  // Opens the trace file PATH for writing. One that cannot be written is reported with the
  // system's reason at the first line traced, once; the trace is then switched off.
  void OpenTrace(const std::string& path);
  void CloseTrace();

 private:
  DriveLink(Clock& clock, DriveView& view, TCOMManager* ports);
  ExchangeResult result() const;
  void oneTry();
  void runTries(int tries);
  void telegramDone();
  void writeTrace(const std::string& line);
  void traceFailed(int error);
  bool owes(const uint8_t* request);
  int WaitForBytes(ByteTransport& t, int64_t deadline);
};

}  // namespace vesk
