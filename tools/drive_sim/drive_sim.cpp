/*
 * A simulated drive that answers 16-byte request telegrams. serve checks a request's framing,
 * checksum and address, logs it, picks the configured fault rules that strike, and executes it
 * against a table of parameters keyed by number and index. It then encodes a value, text or error
 * answer and bends those bytes by the struck faults. Unpinned live parameters are all derived from
 * one ride cycle at nowMs(), so speed, current, inputs and status agree. Handshake bits, ring
 * toggle and selector changes show only after a count of later reads, so a caller must keep
 * polling to see them; FrameAssembler cuts a byte stream into request frames.
 */
#include "drive_sim.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "link/telegram.h"
#include "model/descriptions.h"
#include "model/global.h"

namespace vesk::sim {

namespace {

// f[1] is the length byte; the checksum covers bytes 0..lge and lands at index lge+1, the frame's
// last byte. For example lge 14 gives 16 bytes, with bytes 0..14 summed into byte 15.
void SetBcc(std::vector<uint8_t>& f) {
  const int n = f[1];
  f[static_cast<size_t>(n) + 1] = Bcc(f.data(), n + 1);
}

// The frame is lge+2 zeroed bytes. The code takes the high nibble of byte 3 and the number's top
// four bits the low nibble, so numbers are 12-bit: 1614 = 0x64E puts 6 in byte 3's low nibble and
// 0x4E in byte 4. Byte 5 stays zero.
std::vector<uint8_t> Frame(uint8_t lge, uint8_t address, uint8_t code, uint16_t number, uint8_t index) {
  std::vector<uint8_t> f(static_cast<size_t>(lge) + 2, 0);
  f[0] = kSTX;
  f[1] = lge;
  f[2] = address;
  f[3] = static_cast<uint8_t>((code << 4) | ((number >> 8) & 0x0F));
  f[4] = static_cast<uint8_t>(number & 0xFF);
  f[6] = index;
  return f;
}

// Big-endian in bytes 7..10; a negative value goes out as its two's-complement bit pattern.
void PutValue(std::vector<uint8_t>& f, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  f[7] = static_cast<uint8_t>(v >> 24);
  f[8] = static_cast<uint8_t>(v >> 16);
  f[9] = static_cast<uint8_t>(v >> 8);
  f[10] = static_cast<uint8_t>(v);
}

// The parameter number an answer names.
uint16_t AnswerNumber(const std::vector<uint8_t>& f) { return static_cast<uint16_t>(((f[3] & 0x0F) << 8) | f[4]); }

// A lift that rides up and down one floor distance, over and over. Everything live is drawn
// from this one state so that speed, current, inputs and status words agree with each other.
constexpr int64_t kCycleMs = 16000;
constexpr double kCreepSpeed = 50;  // mm/s

// One instant of the ride, recomputed from scratch for every live value.
struct Ride {
  int phase = 0;      // 0 standstill, 1 accelerate, 2 travel, 3 decelerate, 4 creep, 5 stopping
  double speed = 0;   // mm/s, signed: up is positive
  double reference = 0;
  double travelled = 0;  // mm from the start floor
  double distance = 0;   // mm of one ride
  bool up = true;
  bool riding() const { return phase >= 1 && phase <= 4; }
};

// A 16 s cycle: even cycles ride up, odd ones down, and a negative t counts as 0. Standstill lasts
// to 3 s, acceleration to 5 s reaching vmax after vmax mm, then travel to 9 s, deceleration to
// creep speed by 11 s, and creep to 12 s. With vmax 1000 the ride covers 6*1000 + 2*50 = 6100 mm.
Ride RideAt(int64_t t, double vmax) {
  Ride r;
  const int64_t cycle = t >= 0 ? t / kCycleMs : 0;
  const double u = static_cast<double>(t >= 0 ? t % kCycleMs : 0);
  r.up = cycle % 2 == 0;
  r.distance = 6 * vmax + 2 * kCreepSpeed;
  double v = 0;
  if (u < 3000) {
    r.phase = 0;
  } else if (u < 5000) {
    // At s = 2 the speed reaches vmax and the distance vmax, where the travel phase starts.
    const double s = (u - 3000) / 1000;
    r.phase = 1, v = vmax / 2 * s, r.travelled = vmax / 4 * s * s;
  } else if (u < 9000) {
    r.phase = 2, v = vmax, r.travelled = vmax + vmax * (u - 5000) / 1000;
  } else if (u < 11000) {
    // The distance runs from 5*vmax to 6*vmax + creep speed at s = 2, where the creep phase
    // continues it.
    const double s = (u - 9000) / 1000, a = (vmax - kCreepSpeed) / 2;
    r.phase = 3, v = vmax - a * s, r.travelled = 5 * vmax + vmax * s - a / 2 * s * s;
  } else if (u < 12000) {
    r.phase = 4, v = kCreepSpeed, r.travelled = 6 * vmax + kCreepSpeed + kCreepSpeed * (u - 11000) / 1000;
  } else {
    // Phase 5 holds for half a second after arrival; the ride then stands still until the cycle
    // ends.
    r.phase = u < 12500 ? 5 : 0, r.travelled = r.distance;
  }
  const double dir = r.up ? 1 : -1;
  r.reference = dir * v;
  r.speed = dir * (r.phase == 1 ? v * 0.98 : v);  // the motor trails its reference while accelerating
  return r;
}

// Rounds half away from zero.
int64_t Round(double x) { return static_cast<int64_t>(std::lround(x)); }

}  // namespace

// Length byte 14 makes a 16-byte answer, as long as a request.
std::vector<uint8_t> EncodeValueAnswer(uint8_t address, uint8_t code, uint16_t number, uint8_t index, int32_t value) {
  auto f = Frame(14, address, code, number, index);
  PutValue(f, value);
  SetBcc(f);
  return f;
}

std::vector<uint8_t> EncodeTextAnswer(uint8_t address, uint8_t code, uint16_t number, uint8_t index,
                                      std::string_view text) {
  // Clipping to kMaxAnswerLge - 10 keeps the length byte 10 + n within kMaxAnswerLge; the text
  // starts at byte 7.
  const size_t n = std::min<size_t>(text.size(), kMaxAnswerLge - 10);
  auto f = Frame(static_cast<uint8_t>(10 + n), address, code, number, index);
  std::copy_n(text.begin(), n, f.begin() + 7);
  SetBcc(f);
  return f;
}

// The error number sits in byte 10, the last of the value bytes.
std::vector<uint8_t> EncodeErrorAnswer(uint8_t address, uint16_t number, uint8_t index, uint8_t error) {
  auto f = Frame(14, address, kAnswerError, number, index);
  f[10] = error;
  SetBcc(f);
  return f;
}

// Byte 0 is the report id and byte 1 the answer's full size, even when the copy from byte 2 is cut
// short by a smaller report. The report is never shorter than 2 bytes.
std::vector<uint8_t> UsbInputReport(const std::vector<uint8_t>& answer, uint8_t reportId, size_t length) {
  std::vector<uint8_t> r(std::max<size_t>(length, 2), 0);
  r[0] = reportId;
  r[1] = static_cast<uint8_t>(answer.size());
  std::copy_n(answer.begin(), std::min(answer.size(), r.size() - 2), r.begin() + 2);
  return r;
}

// Bytes only accumulate here; next() consumes them.
void FrameAssembler::feed(const uint8_t* bytes, size_t count) { buf_.insert(buf_.end(), bytes, bytes + count); }

// Anything before an STX is discarded, and an STX not followed by a request's length byte is
// dropped so the search resumes one byte later. A false return means more bytes are needed. The
// checksum is not checked here.
bool FrameAssembler::next(std::array<uint8_t, 16>& frame) {
  for (;;) {
    const auto stx = std::find(buf_.begin(), buf_.end(), kSTX);
    buf_.erase(buf_.begin(), stx);
    if (buf_.size() < 2) return false;
    if (buf_[1] != kRequestLength - 2) {
      buf_.erase(buf_.begin());
      continue;
    }
    if (buf_.size() < frame.size()) return false;
    std::copy_n(buf_.begin(), frame.size(), frame.begin());
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(frame.size()));
    return true;
  }
}

namespace {
// Both lookups below search this table linearly: an unlisted kind is named "?" and an unknown name
// gives nullopt.
constexpr std::pair<FaultKind, const char*> kFaultNames[] = {
    {FaultKind::NoAnswer, "no-answer"}, {FaultKind::BadBcc, "bad-bcc"},   {FaultKind::WrongEcho, "wrong-echo"},
    {FaultKind::ErrorAnswer, "error"},  {FaultKind::Garbage, "garbage"},  {FaultKind::Partial, "partial"},
    {FaultKind::Late, "late"},          {FaultKind::LongLge, "long-lge"}, {FaultKind::ZeroLge, "zero-lge"},
    {FaultKind::HangUp, "hang-up"},
};
}  // namespace

const char* FaultKindName(FaultKind kind) {
  for (const auto& [k, name] : kFaultNames)
    if (k == kind) return name;
  return "?";
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (const auto& [k, n] : kFaultNames)
    if (name == n) return k;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

DriveSim::DriveSim(DriveModel model, const std::string& masterPath) : model_(model) {
  // The text that the type description request (code 4) answers.
  typeText_ = model == DriveModel::Hydraulic ? "PNV_745 V4.12" : "RX745 V4.12";
  // The built-in table comes first so that a master's entries override it.
  buildTable();
  if (!masterPath.empty()) loadMaster(masterPath);
}

// Replaces any entry for the key, with the current and stored value both set to VALUE.
void DriveSim::def(uint16_t number, uint8_t index, int64_t value, int64_t min, int64_t max, bool readOnly) {
  table_[{number, index}] = Param{value, value, min, max, readOnly, false};
}

// Public entry to def with the same arguments.
void DriveSim::define(uint16_t number, uint8_t index, int64_t value, int64_t min, int64_t max, bool readOnly) {
  def(number, index, value, min, max, readOnly);
}

// The drive's own parameters: those the handshakes, readers and monitor use, a few ordinary
// settings, and the indexed parameter of the model. A master adds or overrides the rest.
void DriveSim::buildTable() {
  const bool hyd = model_ == DriveModel::Hydraulic;
  constexpr int64_t kI32 = INT32_MAX, kU32 = 4294967295LL;
  // Settings.
  def(110, 0, 0, 0, 1, false);
  def(120, 0, 1100, 50, 20000, false);
  def(124, 0, 2350, 100, 30000, false);
  def(416, 0, 2500, 500, 3500, false);
  def(451, 0, 3200, 100, 100000, true);
  def(1401, 0, 0, 0, 4, false);
  def(1920, 0, 1000, 100, 4000, false);
  // 1921 starts at 50 and 1922..1925 at 300.
  for (uint16_t n : {1921, 1922, 1923, 1924, 1925}) def(n, 0, n == 1921 ? 50 : 300, 0, 4000, false);
  def(1950, 0, 0, 0, 6, false);
  if (hyd) def(3209, 0, 0, 0, 3, false);
  // The indexed parameter and its selector.
  if (hyd) {
    def(1986, 0, 0, 0, 255, false);
    // Ten curve elements, then elements 10 and 11 with limits of their own; 1986 is the selector.
    const int64_t curve[10] = {0, 150, 420, 700, 1000, 0, 200, 450, 750, 1000};
    for (uint8_t i = 0; i < 10; ++i) def(1987, i, curve[i], 0, 1000, false);
    def(1987, 10, 300, 0, 5000, false);
    def(1987, 11, 0, 0, 1, true);
  } else {
    def(1977, 0, 0, 0, 255, false);
    // Elements 0..9 hold 0, 3000 … 27000 and element 10 holds 0; 1977 is the selector.
    for (uint8_t i = 0; i < 11; ++i) def(1978, i, i < 10 ? i * 3000 : 0, 0, 999999, false);
    def(1978, 11, 0, -50, 50, false);
  }
  // Handshake and status.
  def(kPnuTransfer, 0, 0, 0, kU32, false);
  def(kPnuType, 0, hyd ? 1745 : 745, 0, 65535, true);
  def(1991, 0, 412, 0, 9999, true);
  def(kPnuStatus, 0, 0, 0, kU32, true);
  def(1993, 0, 0, 0, 2, true);
  // Operating data, alarm log, fault ring.
  const int64_t oper[6] = {12345, 8123, 45678, 321, 2, 5};
  // Parameters 1500..1505, all read-only.
  for (uint16_t i = 0; i < 6; ++i) def(static_cast<uint16_t>(1500 + i), 0, oper[i], 0, kI32, true);
  // Only the first four entries are given; the remaining six are zero.
  const int32_t alarmCode[10] = {12, 9, 24, 3}, alarmValue[10] = {6543, 712, 88, 405},
                alarmTime[10] = {12001, 11890, 10455, 9870};
  for (uint8_t i = 0; i < 10; ++i) {
    def(1530, i, alarmCode[i], 0, 999, true);
    def(1531, i, alarmValue[i], INT32_MIN, kI32, true);
    def(1532, i, alarmTime[i], 0, kI32, true);
  }
  def(kPnuRingPosition, 0, 1, 1, 10, false);
  def(kPnuRingCode, 0, 0, 0, 999, true);
  def(kPnuRingTime, 0, 0, 0, kI32, true);
  setFaultRing(4, {{{11, 9800}, {3, 10012}, {18, 11020}, {9, 12001}}});
  // Type data: texts, but rated power (kW) and mains voltage (V) only as numbers, the way a
  // drive may answer a text request with a value.
  const std::pair<uint16_t, std::string> typeData[] = {
      {1540, "ORVANTA DRIVES"}, {1541, hyd ? "PNV745" : "RX745"},
      {1542, "BG3"},            {1543, "4.12"},
      {1544, "2023-09-14"},     {1545, ""},
      {1546, hyd ? "PNV745-11" : "RX745-11"},
      {1547, "23.5 / 47.0"},    {1549, ""},
      {1550, "intern"},         {1551, "4711-0815"},
      {1553, "C"},              {1560, "LT-11 rev 3"},
      {1561, "SK-745 rev 7"},   {1562, "GK-TTL"},
      {1563, "-"},              {1570, "1.03"},
      {1571, "4.2"},            {1572, "2.10"},
      {1573, "RS232"},          {1574, "2023-09-20"},
      {1575, "2023-09-18"},     {1576, "K-10023"},
      {1577, "A-556677"},
  };
  for (const auto& [n, text] : typeData) {
    // Every type-data number gets a table entry so lookupError passes; 1545 and 1549 carry 11 and
    // 400 as values, and only non-empty texts are stored for text requests.
    def(n, 0, n == 1545 ? 11 : n == 1549 ? 400 : 0, 0, 65535, true);
    if (!text.empty()) texts_[{n, 0}] = text;
  }
  // Live values.
  for (uint16_t n : {1601, 1602, 1610, 1611, 1612, 1613, 1614, 1615, 1620, 1621, 1640, 1660, 1973, 1974, 3440, 3441,
                     3457, 3458, 3459})
    def(n, 0, 0, INT32_MIN, kU32, true);
  // Read-only, and wide enough for signed and unsigned values; the table value 0 is only the
  // fallback when live() has none.
  if (hyd) {
    def(1617, 0, 0, -40, 150, true);
    def(1618, 0, 0, 0, 1000, true);
  }
}

bool DriveSim::loadMaster(const std::string& path) {
  // The path splits at its last '/'; with none, the folder is ".".
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const MasterDescription master = ReadMasterDescription(folder, name);
  const bool ok = master.result.ok();
  if (ok) {
    for (const TParamDesc& d : master.list.items()) {
      // Number 0 and indices that do not fit a byte are skipped.
      if (d.Number == 0 || d.Index > 255) continue;
      const bool writable = (d.Flags & kFlagReadWrite) != 0;
      // An entry is read-only unless its description carries kFlagReadWrite.
      def(d.Number, static_cast<uint8_t>(d.Index), d.FactoryValue, d.Min, d.Max, !writable);
    }
  }
  // Stays true once any load has succeeded, even if a later one fails.
  masterLoaded_ = masterLoaded_ || ok;
  return ok;
}

// With no time source, time stands at manualMs_, moved only by the caller.
int64_t DriveSim::nowMs() const { return timeSource_ ? timeSource_() : manualMs_; }

bool DriveSim::has(uint16_t number, uint8_t index) const { return table_.count({number, index}) != 0; }

int64_t DriveSim::tableValue(uint16_t number, uint8_t index, int64_t fallback) const {
  const auto it = table_.find({number, index});
  return it == table_.end() ? fallback : it->second.value;
}

int64_t DriveSim::current(const Key& k, const Param& p) const {
  // A value pinned by setValue beats live data; otherwise live() answers by number alone, whatever
  // the index, and the table value is the fallback.
  if (p.pinned) return p.value;
  return live(k.first, nowMs()).value_or(p.value);
}

int64_t DriveSim::value(uint16_t number, uint8_t index) const {
  // The status word is built from the table value plus the handshake bits.
  if (number == kPnuStatus && index == 0) return statusWord();
  if (number == kPnuInputs && index == 0)
    return (current({number, 0}, table_.at({number, 0})) & ~int64_t(kInputEnable)) | (enable_ ? int64_t(kInputEnable) : 0);
  if (index == 0) {
    // Ring code and time come from slot ringPos_ - 1; ringPos_ stays within 1..10 through
    // setFaultRing's clamp and the position parameter's limits.
    if (number == kPnuRingPosition) return ringShown_.value_or(ringPos_);
    if (number == kPnuRingCode) return ring_[static_cast<size_t>(ringPos_ - 1)].code;
    if (number == kPnuRingTime) return ring_[static_cast<size_t>(ringPos_ - 1)].time;
  }
  const auto it = table_.find({number, index});
  // An unknown key reads as 0.
  return it == table_.end() ? 0 : current(it->first, it->second);
}

int64_t DriveSim::storedValue(uint16_t number, uint8_t index) const {
  const auto it = table_.find({number, index});
  return it == table_.end() ? 0 : it->second.stored;
}

void DriveSim::setValue(uint16_t number, uint8_t index, int64_t value) {
  // Creates the entry if it is missing.
  Param& p = table_[{number, index}];
  // Limits that are both zero widen to the full int32 range so that later writes to this entry
  // pass the limit check.
  if (p.max == 0 && p.min == 0) p.min = INT32_MIN, p.max = INT32_MAX;
  p.value = value;
  p.pinned = true;
}

void DriveSim::setText(uint16_t number, uint8_t index, std::string text) { texts_[{number, index}] = std::move(text); }
void DriveSim::clearText(uint16_t number, uint8_t index) { texts_.erase({number, index}); }

void DriveSim::setEnable(bool on, int dropAfterReads) {
  // Switching off also stops the countdown, which rests at -1.
  enable_ = on;
  // With dropAfterReads 2, the third read of the inputs clears enable before the value is built
  // (see read).
  enableDropReads_ = on ? dropAfterReads : -1;
}

void DriveSim::setFaultRing(int position, const std::array<RingEntry, 10>& entries) {
  ring_ = entries;
  ringPos_ = std::clamp(position, 1, 10);
}

// Element 0 until a selection has been shown.
int DriveSim::selectedElement(uint16_t indexedNumber) const {
  const auto it = selShown_.find(indexedNumber);
  return it == selShown_.end() ? 0 : it->second;
}

// The seen and struck counters start at zero.
void DriveSim::addFault(const FaultRule& rule) { faults_.push_back({rule, 0, 0}); }

// ---------------------------------------------------------------------------------------------

std::optional<int64_t> DriveSim::live(uint16_t number, int64_t t) const {
  const bool hyd = model_ == DriveModel::Hydraulic;
  // vmax comes from parameter 1920, at least 1 so the divisions for 3459 and 1974 never divide by
  // zero.
  const double vmax = static_cast<double>(std::max<int64_t>(tableValue(1920, 0, 1000), 1));
  const Ride r = RideAt(t, vmax);
  const double dir = r.up ? 1 : -1;
  const bool moving = r.riding(), energised = moving || r.phase == 5;
  const double ratedCurrent = static_cast<double>(tableValue(124, 0, 2350));  // A * 100
  // Climbs from 35 to 44 one step a minute, then wraps.
  const double heatSink = 35 + static_cast<double>((t / 60000) % 10);
  switch (number) {
    case 3457: return Round(r.reference * 100);
    // With vmax 1000 in upward travel: 3458 = 100000, 1601 = 1500, 1610 = 500.
    case 3458: return Round(r.speed * 100);
    case 3459: return Round((r.reference - r.speed) / vmax * 1000);
    case 1601: return Round(r.speed * 1.5);
    case 1602: return Round(r.reference * 1.5);
    case 1610: return Round(r.speed * 1.5 / 3);  // Hz * 10 of a four-pole motor
    case 1611: return Round(std::min(400.0, std::fabs(r.speed) * 0.4));
    case 1612: return r.phase == 3 ? 600 : r.phase == 1 ? 545 : 560;
    case 1613: {
      const double torque[6] = {0, 1200, 400, -300, 150, 0};
      return Round(dir * torque[r.phase]);
    }
    case 1614: {
      const double share[6] = {0, 1.5, 0.6, 0.5, 0.4, 0.3};
      return Round(ratedCurrent * share[r.phase]);
    }
    case 1615: return Round(heatSink);
    case 1617: return 28 + (t / 120000) % 8;
    case 1618: return !moving ? 250 : r.up ? 380 : 200;
    case 1620: return Round(r.up ? r.travelled : r.distance - r.travelled);
    case 1621: return moving ? Round(r.distance - r.travelled) : 0;
    case 1640: return 350;
    case kPnuInputs: {
      int64_t v = 0;
      if (moving) v |= r.up ? 0x02 : 0x04;
      if (r.phase == 3 || r.phase == 4) v |= 0x10;
      if (r.phase == 1 || r.phase == 2) v |= hyd ? 0x40 : 0x80;
      return v;
    }
    case 3441: {
      int64_t v = 0x01;                               // ready
      if (std::fabs(r.speed) < 300) v |= hyd ? 0x20 : 0x10;
      if (moving) v |= 0x40;                          // travel active
      if (r.phase == 2) v |= hyd ? 0x80 : 0x20;       // speed reached
      if (hyd) {
        if (moving) v |= r.up ? 0x04 : 0x08;          // valve up / down
        if (moving && r.up) v |= 0x10;                // the pump runs upwards only
      } else {
        if (moving) v |= 0x04;                        // brake open
        if (energised) v |= 0x08;                     // motor contactor
      }
      return v;
    }
    case 1660: return (moving ? 0x1 : 0) | (energised ? 0x2 : 0) | (heatSink >= 40 || moving ? 0x4 : 0);
    case kPnuStatus:  // the state 1..6 in bits 0..2, then drive enabled, brake released, contactor closed
      return (r.phase + 1) | (energised ? 0x20 : 0) | (moving ? 0x40 : 0) | (energised ? 0x80 : 0);
    case 1973: {
      // Command bits in byte 0, the remaining distance in cm in DB1/DB2, a toggle in byte 3.
      const int64_t rest = std::min<int64_t>(moving ? Round((r.distance - r.travelled) / 10) : 0, 0xFFFF);
      // Example with vmax 1000 going up at 7 s into the cycle: travelled 3000 of 6100 mm, so rest
      // 310 cm and cmd 0x0B, giving 0x0B | 310 << 8 plus the half-second toggle in bit 24.
      int64_t cmd = moving ? 0x01 | (r.up ? 0x02 : 0x04) | (r.phase <= 2 ? 0x08 : 0x10) : 0;
      return cmd | (rest << 8) | (((t / 500) % 2) << 24);
    }
    case 1974: {
      const int64_t percent = Round(std::fabs(r.speed) / vmax * 100);
      return percent | 0x100 | (moving ? 0x200 : 0) | (energised ? 0x400 : 0) | (int64_t(r.phase) << 16);
    }
    // The table value plus one per hour of simulated time.
    case 1500: return tableValue(1500, 0, 0) + t / 3600000;
    // Numbers without live data fall back to their table value in current().
    default: return std::nullopt;
  }
}

uint32_t DriveSim::statusWord() const {
  const auto it = table_.find({kPnuStatus, 0});
  uint32_t v = it == table_.end() ? 0 : static_cast<uint32_t>(current(it->first, it->second));
  // The three handshake bits never come from the table or live data, only from the shown states
  // below.
  v &= ~(kStatusTransfer | kStatusRefuse | kStatusRingToggle);
  if (transferShown_) v |= kStatusTransfer;
  if (refuse_) v |= kStatusRefuse;
  if (toggleShown_) v |= kStatusRingToggle;
  return v;
}

void DriveSim::readStatus() {
  // Each status read counts a lag down. With lag 2 the reads at 2 and 1 keep the old bit, and the
  // third read shows the target.
  if (transferShown_ != transferTarget_ && transferLag_-- <= 0) transferShown_ = transferTarget_;
  if (toggleShown_ != toggleTarget_ && toggleLag_-- <= 0) toggleShown_ = toggleTarget_;
}

// Why (NUMBER, INDEX) cannot be reached, if it cannot.
std::optional<uint8_t> DriveSim::lookupError(uint16_t number, uint8_t index) const {
  // The lowest entry with this number: none means the number is unknown.
  const auto first = table_.lower_bound({number, 0});
  if (first == table_.end() || first->first.first != number) return kErrUnknownParam;
  // An indexed parameter is addressed only at index 0; the selector chooses its element.
  if (isIndexed(number)) return index == 0 ? std::nullopt : std::optional<uint8_t>(kErrIndex);
  if (table_.count({number, index})) return std::nullopt;
  const auto next = std::next(first);
  const bool array = next != table_.end() && next->first.first == number;
  // A number with several entries has indices, so a missing one is an index error; a single entry
  // means the parameter takes no index.
  return array ? kErrIndex : kErrNotIndexed;
}

DriveSim::Outcome DriveSim::read(uint16_t number, uint8_t index) {
  Outcome o;
  if (const auto e = lookupError(number, index)) return Fail(*e);
  // The handshake lag advances before the value is built, so the read that reaches the target
  // already shows it.
  if (number == kPnuStatus) readStatus();
  if (number == kPnuInputs && enable_ && enableDropReads_ >= 0 && enableDropReads_-- == 0) enable_ = false;
  if (isIndexed(number)) {
    int& shown = selShown_[number];
    if (shown != selTarget_[number] && selLag_[number]-- <= 0) shown = selTarget_[number];
    // The answer encodes the shown element and its value, element * kElementFactor + value; the
    // selection catches up after reads, as the status bits do.
    o.value = static_cast<int32_t>(int64_t(shown) * kElementFactor + value(number, static_cast<uint8_t>(shown)));
    return o;
  }
  o.value = static_cast<int32_t>(value(number, index));
  return o;
}

DriveSim::Outcome DriveSim::write(uint16_t number, uint8_t index, int32_t wire, bool store) {
  Outcome o;
  o.code = kAnswerValueWritten;
  o.value = wire;
  if (const auto e = lookupError(number, index)) return Fail(*e);
  // Writes to an indexed parameter go to the element currently shown, not to INDEX.
  const uint8_t element = isIndexed(number) ? static_cast<uint8_t>(selectedElement(number)) : index;
  const auto it = table_.find({number, element});
  if (it == table_.end()) return Fail(kErrIndex);
  Param& p = it->second;
  if (p.readOnly) return Fail(kErrReadOnly);
  // While enabled, only 1900..1999 are writable.
  if (enable_ && (number < 1900 || number > 1999)) return Fail(kErrDriveEnabled);
  // Limits beyond 32 bits take the value as unsigned.
  const int64_t v = p.max > INT32_MAX ? int64_t(static_cast<uint32_t>(wire)) : int64_t(wire);
  if (number == kPnuTransfer) {
    // 256 starts a transfer; anything else (the set's own value shifted up, or 0) ends it.
    if (v == kTransferStart && refuse_) return Fail(kErrState);
    // The transfer parameter skips the limit check; its bit follows only after reactionReads_
    // status reads.
    transferTarget_ = v == kTransferStart;
    transferLag_ = reactionReads_;
  } else if (v < p.min || v > p.max) {
    return Fail(kErrLimits);
  } else if (isSelector(number)) {
    // A selector's indexed parameter is the next number; the chosen element must exist.
    const auto target = static_cast<uint16_t>(number + 1);
    if (!table_.count({target, static_cast<uint8_t>(v)})) return Fail(kErrIndex);
    selTarget_[target] = static_cast<int>(v);
    selLag_[target] = reactionReads_;
  } else if (number == kPnuRingPosition) {
    ringPos_ = static_cast<int>(v);
    // Each position write flips the ring toggle, again shown after the lag.
    toggleTarget_ = !toggleTarget_;
    toggleLag_ = reactionReads_;
  }
  p.value = v;
  // Only codes 13 and 14 store, so storedValue keeps the last of those writes.
  if (store) p.stored = v;
  return o;
}

DriveSim::Outcome DriveSim::execute(const Request& r) {
  switch (r.code) {
    case 1: return read(r.number, r.index);
    case 2: return write(r.number, r.index, r.value, false);
    case 13:
    case 14: return write(r.number, r.index, r.value, true);
    case 4: {
      // Only the type text at kTypeTextIndex is described; other known numbers give an index
      // error.
      if (r.number == kPnuType && r.index == kTypeTextIndex) return Text(kAnswerDescription, typeText_);
      if (const auto e = lookupError(r.number, 0)) return Fail(*e);
      return Fail(kErrIndex);  // the drive describes only its type text
    }
    case 15: {
      const auto t = texts_.find({r.number, r.index});
      // A stored text answers only where the key itself is reachable.
      if (t != texts_.end() && !lookupError(r.number, r.index)) return Text(kAnswerText, t->second);
      return read(r.number, r.index);  // no text: the value, as a read answers it
    }
    default: return Fail(kErrCommand);
  }
}

std::string DriveSim::requestLog() const {
  // One line per logged request: its 16 bytes as upper-case hex pairs separated by spaces.
  static const char kHex[] = "0123456789ABCDEF";
  std::string log;
  for (const Request& r : requests_) {
    for (size_t i = 0; i < r.frame.size(); ++i) {
      if (i > 0) log += ' ';
      log += kHex[r.frame[i] >> 4];
      log += kHex[r.frame[i] & 15];
    }
    log += '\n';
  }
  return log;
}

// Delay and hang-up information from serve are dropped here.
std::vector<uint8_t> DriveSim::handle(const uint8_t* request, size_t len) { return serve(request, len).bytes; }

Reply DriveSim::serve(const uint8_t* q, size_t len) {
  Reply reply;
  // Malformed requests are counted and get no answer; foreign addresses below get none either but
  // are not counted.
  if (len != kRequestLength || q[0] != kSTX || q[1] != kRequestLength - 2 || Bcc(q, 15) != q[15]) {
    ++rejected_;
    return reply;
  }
  // The drive listens to its address, and to the recorder's form of it (address + 0x80).
  constexpr uint8_t kAddress = 1;
  if (q[2] != kAddress && q[2] != static_cast<uint8_t>(kAddress + 0x80)) return reply;
  // After a hang-up nothing more is answered or logged.
  if (hungUp_) return reply;

  Request r;
  r.address = q[2];
  r.code = TelegramCode(q);
  r.number = TelegramParam(q);
  r.index = q[6];
  r.value = static_cast<int32_t>((uint32_t(q[7]) << 24) | (uint32_t(q[8]) << 16) | (uint32_t(q[9]) << 8) | q[10]);
  r.timeMs = nowMs();
  std::copy_n(q, r.frame.size(), r.frame.begin());
  // Logged before faults, so requests that go unanswered still appear in the log.
  requests_.push_back(r);
  if (watcher_) watcher_(r);

  std::vector<const FaultRule*> struck;
  for (ActiveFault& f : faults_) {
    // A rule that has struck its times no longer counts requests; every = 3 strikes on the 3rd,
    // 6th, … matching request, and times 0 means no limit.
    if (f.rule.param != kAnyParam && f.rule.param != r.number) continue;
    if (f.rule.times > 0 && f.struck >= f.rule.times) continue;
    if (++f.seen % std::max(f.rule.every, 1) != 0) continue;
    ++f.struck;
    struck.push_back(&f.rule);
  }
  // Several rules may strike at once; each kind uses the first struck rule of that kind.
  const auto find = [&](FaultKind k) -> const FaultRule* {
    for (const FaultRule* f : struck)
      if (f->kind == k) return f;
    return nullptr;
  };
  if (find(FaultKind::HangUp)) {
    // Sticky: every later request is ignored.
    hungUp_ = true;
    reply.hangUp = true;
    return reply;
  }
  if (find(FaultKind::NoAnswer)) return reply;

  std::vector<uint8_t>& a = reply.bytes;
  if (const FaultRule* f = find(FaultKind::ErrorAnswer)) {
    a = EncodeErrorAnswer(r.address, r.number, r.index, f->errorNumber);
  } else {
    const Outcome o = execute(r);
    if (!o.ok)
      a = EncodeErrorAnswer(r.address, r.number, r.index, o.error);
    else if (o.text)
      a = EncodeTextAnswer(r.address, o.code, r.number, r.index, *o.text);
    else
      a = EncodeValueAnswer(r.address, o.code, r.number, r.index, o.value);
  }
  // Faults on the way back, in the order a line would add them.
  if (find(FaultKind::WrongEcho)) {
    // The echoed number is one higher, wrapping at 12 bits: 4095 becomes 0.
    const auto other = static_cast<uint16_t>((AnswerNumber(a) + 1) & 0x0FFF);
    a[3] = static_cast<uint8_t>((a[3] & 0xF0) | (other >> 8));
    a[4] = static_cast<uint8_t>(other & 0xFF);
    SetBcc(a);
  }
  if (const FaultRule* f = find(FaultKind::LongLge)) {
    // The BCC byte is dropped, the frame padded with zeros to the new length, and a fresh BCC
    // written, so only the length is wrong.
    const int lge = std::clamp(f->lge, kMaxAnswerLge + 1, 255);
    a.pop_back();
    a.resize(static_cast<size_t>(lge) + 2, 0);
    a[1] = static_cast<uint8_t>(lge);
    SetBcc(a);
  }
  // Just STX and a zero length byte.
  if (find(FaultKind::ZeroLge)) a = {kSTX, 0};
  if (find(FaultKind::BadBcc)) a.back() ^= 0x5A;
  if (const FaultRule* f = find(FaultKind::Garbage)) {
    std::vector<uint8_t> noise;
    // Alternating 0xFF and 0x55 in front of the answer.
    for (int i = 0; i < f->garbageBytes; ++i) noise.push_back(static_cast<uint8_t>(i % 2 ? 0x55 : 0xFF));
    a.insert(a.begin(), noise.begin(), noise.end());
  }
  if (const FaultRule* f = find(FaultKind::Partial))
    a.resize(std::min(a.size(), static_cast<size_t>(std::max(f->partialBytes, 0))));
  if (const FaultRule* f = find(FaultKind::Late)) {
    // A rule with afterWaits passes that count on with no delay; otherwise it delays by delayMs.
    reply.delayMs = f->afterWaits > 0 ? 0 : f->delayMs;
    reply.afterWaits = f->afterWaits;
  }
  return reply;
}

}  // namespace vesk::sim
