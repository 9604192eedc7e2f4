// The drive session: the one object that owns the drive. It is the link to the drive (the line,
// the adapter, the clock, the window's view, the exchange's state, the running operation and its
// deadline, the trace) and runs the operations on it: write all, read all, the drive-information
// readers, the polls, the single telegram and the recording, whose run state it holds. The
// program makes one with its clock and view and hands it to the main window; a test makes its
// own on the simulator's line and its own clock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drive/recording.h"
#include "drive/session.h"
#include "link/exchange.h"
#include "link/operation.h"
#include "model/global.h"

namespace vesk {

struct TParamDesc;
class HidBackend;
class HidPort;

class DriveSession : public DriveLink {
 public:
  // The program's session: its own serial component carries the serial tries, on the ports of
  // the registry PORTS (the machine's, or a test's).
  DriveSession(Clock& clock, DriveView& view, TCOMManager& ports);
  // A session whose serial tries go over LINE (a test's simulator, a benchmark's line).
  DriveSession(ByteTransport& line, Clock& clock, DriveView& view);
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  // The recording, and the run state it keeps between its start and its loop's return.
  Recording recording;
  // What the drive told about itself (its readers fill it; a set file loaded brings its own).
  DriveInfo info;
  // Where the drive maker's USB adapter is looked for (its devices, their plugs and pulls); the
  // caller keeps it. None: the window looks through hidapi.
  HidBackend* hid = nullptr;

  // --- Write all, read all and the drive-information readers ---
  // A pause that keeps the window alive; ends early when the running operation is cancelled.
  void DelayMs(int ms);
  // Reads the drive's type text and sets HydDrive; false (and no change) when the exchange fails.
  bool DriveTypeTest();
  // Opens the link and checks that the drive is of SET's model; tells the user why not.
  bool OpenAndMatchDrive(const ParamSetState& set);
  // Writes SET (its DESCRIPTIONS, or in value-list mode its value list) to the drive.
  void WriteAll(const ParamSetState& set, CursorList<TParamDesc>& descriptions);
  // Reads the drive's values into SET and its DESCRIPTIONS (the loaded master's), and the drive
  // information into info.
  void ReadAll(ParamSetState& set, CursorList<TParamDesc>& descriptions);
  // The indexed parameter's handshakes, on the element the cursor of DESCRIPTIONS is on; each
  // step's bound is the running operation's deadline.
  void WriteIndexedParas(const ParamSetState& set, CursorList<TParamDesc>& descriptions);
  void WriteIndexedPara(CursorList<TParamDesc>& descriptions);
  // ONREAD, when given, hears the position of each element read.
  void ReadIndexedParas(const ParamSetState& set, CursorList<TParamDesc>& descriptions,
                        const std::function<void(size_t)>& onRead = {});
  void ReadIndexedPara(CursorList<TParamDesc>& descriptions);
  // The drive-information readers; in BatchMode they use the open link and leave the tool bar.
  void ReadTypeData();
  void ReadFaultLogs();
  void ReadOperatingData();

  // The program ends: every run flag down (no run is on the stack any more) and the COM port
  // closed, which an operation that ended early may have left open.
  void Close();

  // --- The polls and the single telegram ---
  // Every run on the drive ends at its next step as if cancelled: the running operation, the
  // status monitor, the DCP query and the recording.
  void StopEveryRun();
  // A poll button's click: RUNNING (Link.Polling or Link.DcpPolling) flips (a start sets it, a
  // stop clears it), SHOW lets the window show the new state, and the window is served once.
  // True when the poll is to run now: it was started, no click meanwhile stopped it again, and
  // its loop is not already on the stack (a start while it is only sets its flag again, and the
  // running loop goes on).
  bool TogglePoll(bool& running, const std::function<void(bool start)>& show);
  // The whole status monitor as one operation, while Link.Polling holds. STATUS_WORD: the status
  // word is part of the cycle (the page's status group is shown).
  void RunStatusMonitor(bool statusWord, const StatusMonitorView& view);
  // The whole DCP query as one operation, while Link.DcpPolling holds.
  void RunDcpQuery(const PollView<DcpSnapshot>& view);
  // Sends REQUEST as one operation. SENDING is called once the line is open, before the window
  // is served and the telegram goes out; ANSWERED gets the answer (or the failure, before its
  // message is shown), still inside the operation.
  void SendSingleTelegram(const SingleRequest& request, const std::function<void()>& sending,
                          const std::function<void(const SingleAnswer&)>& answered);

  // --- The adapter ---
  // The operations opened from now on talk through PORT, called NAME in messages (the COM port
  // when null); one running over another adapter ends at its next try. Only the adapter in use
  // answers: its reports reach the exchange while it waits, and those still queued when the
  // port is freed go with it.
  void UseAdapter(HidPort* port, const std::string& name = {});

  // One request with two tries.
  ExchangeResult exchange(uint8_t command, uint16_t number, uint8_t index = 0, int64_t value = 0);
  // One read of NUMBER into VALUE; false when it failed (nothing shown).
  bool read(uint16_t number, int32_t* value, uint8_t index = 0);
  // One read of NUMBER into VALUE; false with the error shown when it failed.
  bool readOrSay(uint16_t number, int32_t& value);

 private:
  friend class StatusMonitor;
  friend class DcpQuery;
  int message(const std::string& text, TMsgDlgType type, unsigned buttons);
  void endElement(bool done);
  bool aborted();
  bool releaseFraming();
  void reportWalkEnd();
  template <class Keep, class Element>
  void forEachElement(CursorList<TParamDesc>& descriptions, Keep keep, Element element);
  template <class Snapshot, class Begin, class Next>
  void runPoll(bool& running, Begin begin, Next next, const PollView<Snapshot>& view);

  // The run flags of the poll loops on the stack, innermost last. Each loop takes its place for
  // its own length, so the list is empty whenever no poll runs.
  std::vector<const bool*> loopsOnStack_;
};

}  // namespace vesk
