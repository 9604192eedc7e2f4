// A drive on the other end of the link, for tests: it reads request telegrams, checks them and
// answers like an RX745 or PNV745 would, with the handshakes of write all and read all, the
// indexed parameters, the fault ring, the drive information and live values of a lift that
// keeps riding. Faults are injected by rule. Time is the simulator's own clock, which tests
// set and move; nothing here reads the wall clock unless a program hands it in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::sim {

enum class DriveModel { Standard, Hydraulic };

// Answer codes in the high nibble of byte 3.
enum : uint8_t {
  kAnswerValueRead = 1,
  kAnswerValueWritten = 2,
  kAnswerDescription = 4,  // the type text of 1990 index 6
  kAnswerError = 7,
  kAnswerText = 15,
};

// Error numbers of an error answer (byte 10), as the tool's error messages know them.
enum : uint8_t {
  kErrUnknownParam = 0,
  kErrReadOnly = 1,
  kErrLimits = 2,
  kErrIndex = 3,
  kErrNotIndexed = 4,
  kErrCommand = 5,      // a command code the drive does not serve
  kErrState = 17,       // not possible in the current operating state
  kErrAccess = 130,
  kErrDriveEnabled = 131,
};

// Parameters the handshakes and readers rely on.
enum : uint16_t {
  kPnuActiveSet = 1401,
  kPnuRingPosition = 1980,
  kPnuRingCode = 1981,
  kPnuRingTime = 1982,
  kPnuTransfer = 1989,
  kPnuType = 1990,
  kPnuStatus = 1992,
  kPnuInputs = 3440,
};
// Bits of the status word 1992 and of the inputs 3440 that the drive controls.
enum : uint32_t {
  kStatusTransfer = 0x100,   // a parameter transfer is running (set after 1989 := 256)
  kStatusRefuse = 0x200,     // the drive refuses a transfer now
  kStatusRingToggle = 0x800, // flips when the fault ring has moved to a written position
  kInputEnable = 0x1,
};
constexpr int32_t kTransferStart = 256;
constexpr int kTypeTextIndex = 6;
constexpr int32_t kElementFactor = 1000000;  // an indexed element reads as index * this + value

// Answer frames as the drive sends them. ADR is echoed; PNU bits above 12 are dropped.
std::vector<uint8_t> EncodeValueAnswer(uint8_t address, uint8_t code, uint16_t number, uint8_t index, int32_t value);
// LGE = 10 + the text length (the text is cut to fit an LGE of 99).
std::vector<uint8_t> EncodeTextAnswer(uint8_t address, uint8_t code, uint16_t number, uint8_t index,
                                      std::string_view text);
std::vector<uint8_t> EncodeErrorAnswer(uint8_t address, uint16_t number, uint8_t index, uint8_t error);

// The adapter's input report around an ANSWER: report id, one unused byte (the answer's
// length), the answer, zeros up to LENGTH. An answer longer than the report is cut.
std::vector<uint8_t> UsbInputReport(const std::vector<uint8_t>& answer, uint8_t reportId = 0, size_t length = 65);

// Cuts request frames out of a byte stream: bytes before an STX are dropped, and an STX not
// followed by the request length 14 is passed over.
class FrameAssembler {
 public:
  void feed(const uint8_t* bytes, size_t count);
  bool next(std::array<uint8_t, 16>& frame);
  size_t buffered() const { return buf_.size(); }

 private:
  std::vector<uint8_t> buf_;
};

enum class FaultKind {
  NoAnswer,    // the request is lost: nothing is done, nothing answered
  BadBcc,      // the answer's BCC is wrong
  WrongEcho,   // the answer names the next parameter number
  ErrorAnswer, // an error answer with errorNumber; nothing is done
  Garbage,     // garbageBytes of noise (never an STX) before the answer
  Partial,     // only the first partialBytes of the answer, the rest never comes
  Late,        // the answer comes delayMs after the request (or after afterWaits reader waits)
  LongLge,     // the answer carries LGE = lge (above 99) and a matching BCC
  ZeroLge,     // the answer is cut to its STX and an LGE of 0
  HangUp,      // the drive hangs up: no answer to this or any later request
};
constexpr int kAnyParam = -1;

// One fault rule. It counts the requests for its parameter and strikes on every n-th of them,
// `times` times (0: for good). Several rules may strike on one request.
struct FaultRule {
  FaultKind kind = FaultKind::NoAnswer;
  int param = kAnyParam;
  int times = 1;
  int every = 1;
  uint8_t errorNumber = kErrState;
  int garbageBytes = 4;
  int partialBytes = 8;
  int64_t delayMs = 2000;
  int afterWaits = 0;  // with a value above 0 a late answer waits for reader waits, not time
  int lge = 100;
};
const char* FaultKindName(FaultKind kind);
// Accepts the names printed by FaultKindName ("no-answer", "bad-bcc", ...).
std::optional<FaultKind> FaultKindFromName(std::string_view name);

// What one request leaves on the line.
struct Reply {
  std::vector<uint8_t> bytes;  // empty: no answer
  int64_t delayMs = 0;         // readable this long after the request
  int afterWaits = 0;          // or after this many waits of the reader
  bool hangUp = false;         // the line is dead from now on
};

// One request as it reached the drive (a valid frame for this drive's address).
struct Request {
  uint8_t address = 0;
  uint8_t code = 0;
  uint16_t number = 0;
  uint8_t index = 0;
  int32_t value = 0;
  int64_t timeMs = 0;
  std::array<uint8_t, 16> frame{};  // the telegram as it came, byte for byte
};

// An entry of the fault ring.
struct RingEntry {
  int32_t code = 0;
  int32_t time = 0;
};

class DriveSim {
 public:
  // MASTERPATH, when given, seeds the parameter table from a master file; see masterLoaded().
  explicit DriveSim(DriveModel model = DriveModel::Standard, const std::string& masterPath = {});

  DriveModel model() const { return model_; }
  // Adds every record of a master file to the table (value = factory value, limits, writable
  // when the flags carry the read/write bit). The program's description list is left as it was.
  bool loadMaster(const std::string& path);
  bool masterLoaded() const { return masterLoaded_; }

  // One request of LEN bytes; the answer frame (empty when the drive stays silent). The drive
  // has address 1 and answers the recorder's form of it (0x81) too, echoing the address.
  std::vector<uint8_t> handle(const uint8_t* request, size_t len);
  // The same with the timing and hang-up of an injected fault.
  Reply serve(const uint8_t* request, size_t len);

  // Time: a clock of its own that tests set and move, or a source a program hands in.
  int64_t nowMs() const;
  void setTimeMs(int64_t ms) { manualMs_ = ms; }
  void advanceMs(int64_t ms) { manualMs_ += ms; }
  void setTimeSource(std::function<int64_t()> source) { timeSource_ = std::move(source); }
  bool manualTime() const { return !timeSource_; }

  // The table, by parameter number and index. Elements of the indexed parameters (1978 and
  // 1987) stand at their element index; on the wire they are reached through the selector.
  void define(uint16_t number, uint8_t index, int64_t value, int64_t min, int64_t max, bool readOnly);
  bool has(uint16_t number, uint8_t index = 0) const;
  // The value as a read would show it now (live values included), without counting as a read.
  int64_t value(uint16_t number, uint8_t index = 0) const;
  // The value last written with a storing command (13 or 14); the start value otherwise.
  int64_t storedValue(uint16_t number, uint8_t index = 0) const;
  // Sets a value; a live value stays at it from now on.
  void setValue(uint16_t number, uint8_t index, int64_t value);
  // Command 15 answers with this text; without one it answers the value.
  void setText(uint16_t number, uint8_t index, std::string text);
  void clearText(uint16_t number, uint8_t index);
  // The type text answered for 1990 index 6 with command 4.
  void setTypeText(std::string text) { typeText_ = std::move(text); }
  const std::string& typeText() const { return typeText_; }

  // Drive state behind the handshakes.
  // The enable input (3440 bit 0); with DROPAFTERREADS >= 0 it drops by itself after that
  // many reads of 3440.
  void setEnable(bool on, int dropAfterReads = -1);
  void setTransferRefused(bool on) { refuse_ = on; }
  // How many reads still show the old state after the drive was asked to change it: the
  // transfer bit, the ring toggle and an element selection. Default 1.
  void setReactionReads(int reads) { reactionReads_ = reads < 0 ? 0 : reads; }
  bool transferActive() const { return transferShown_; }
  void setFaultRing(int position, const std::array<RingEntry, 10>& entries);
  int ringPosition() const { return ringPos_; }
  // A broken drive: reads of 1980 answer POSITION, whatever the ring holds (nullopt: mended).
  void reportRingPosition(std::optional<int> position) { ringShown_ = position; }
  int selectedElement(uint16_t indexedNumber) const;
  bool hungUp() const { return hungUp_; }
  void setHungUp(bool on) { hungUp_ = on; }

  // Faults, consumed as requests arrive.
  void addFault(const FaultRule& rule);
  void clearFaults() { faults_.clear(); }

  // Every valid request for this drive, in order.
  const std::vector<Request>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }
  // The request log as text: each request's bytes in hex, one request a line.
  std::string requestLog() const;
  // Called with each valid request as it arrives, before it is answered (tests end a run
  // after a number of requests with it).
  void setRequestWatcher(std::function<void(const Request&)> watcher) { watcher_ = std::move(watcher); }
  // Frames refused before they were read: wrong length, STX, LGE or BCC.
  int rejectedFrames() const { return rejected_; }

 private:
  struct Param {
    int64_t value = 0;
    int64_t stored = 0;
    int64_t min = 0;
    int64_t max = 0;
    bool readOnly = false;
    bool pinned = false;  // a live value set by hand
  };
  struct ActiveFault {
    FaultRule rule;
    int seen = 0;
    int struck = 0;
  };
  using Key = std::pair<uint16_t, uint8_t>;

  // The outcome of executing one request: an answer or an error number.
  struct Outcome {
    bool ok = true;
    uint8_t error = 0;
    uint8_t code = kAnswerValueRead;
    int32_t value = 0;
    std::optional<std::string> text;
  };
  static Outcome Fail(uint8_t error) { return {false, error, kAnswerError, 0, std::nullopt}; }
  static Outcome Text(uint8_t code, std::string text) { return {true, 0, code, 0, std::move(text)}; }

  void buildTable();
  void def(uint16_t number, uint8_t index, int64_t value, int64_t min, int64_t max, bool readOnly);
  Outcome execute(const Request& r);
  Outcome read(uint16_t number, uint8_t index);
  Outcome write(uint16_t number, uint8_t index, int32_t wire, bool store);
  std::optional<uint8_t> lookupError(uint16_t number, uint8_t index) const;
  bool isIndexed(uint16_t number) const { return number == 1978 || number == 1987; }
  bool isSelector(uint16_t number) const { return isIndexed(uint16_t(number + 1)); }
  int64_t current(const Key& k, const Param& p) const;
  std::optional<int64_t> live(uint16_t number, int64_t t) const;
  uint32_t statusWord() const;
  int64_t tableValue(uint16_t number, uint8_t index, int64_t fallback) const;
  void readStatus();  // a read of 1992 lets pending reactions advance

  DriveModel model_;
  std::map<Key, Param> table_;
  std::map<Key, std::string> texts_;
  std::string typeText_;
  bool masterLoaded_ = false;

  int64_t manualMs_ = 0;
  std::function<int64_t()> timeSource_;

  bool enable_ = false;
  int enableDropReads_ = -1;
  bool refuse_ = false;
  int reactionReads_ = 1;
  bool transferShown_ = false, transferTarget_ = false;
  int transferLag_ = 0;
  bool toggleShown_ = false, toggleTarget_ = false;
  int toggleLag_ = 0;
  std::map<uint16_t, int> selShown_, selTarget_, selLag_;
  std::array<RingEntry, 10> ring_{};
  int ringPos_ = 1;
  std::optional<int> ringShown_;
  bool hungUp_ = false;

  std::vector<ActiveFault> faults_;
  std::vector<Request> requests_;
  std::function<void(const Request&)> watcher_;
  int rejected_ = 0;
};

}  // namespace vesk::sim
