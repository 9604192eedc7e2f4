/*
 * Builds the 16-byte request telegrams and judges answers against them. EncodeTelegram lays out
 * STX, length 14, address, command nibble, parameter, index and a big-endian value, and ends with
 * an XOR check byte; the LinkState members and the recorder's BuildTelegram both go through it. An
 * answer in RecvBuf counts when its length byte and check byte agree, its parameter and index echo
 * the request, and its answer code is one that the request's command code allows. CheckAnswer
 * turns these tests into CommStatus bits and BusyFlag.
 */
#include "link/telegram.h"

#include "model/global.h"

namespace vesk {

// Indexed by the command code (the high nibble); codes with no name map to empty strings.
const std::array<const char*, 16> CommandNames = {
    "No action", "Read_Para", "Write_Para", "Write_Para2", "Read_description", "", "", "", "", "", "", "", "",
    "EE_Write", "Read_text", "Write_Text"};

const std::array<int32_t, 9> BaudTable = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 115200};

uint8_t Bcc(const uint8_t* t, int n) {
  uint8_t x = 0;
  for (int i = 0; i < n; ++i) x ^= t[i];
  return x;
}

void EncodeTelegram(uint8_t* b, uint8_t command, uint8_t address, uint16_t paramNo, uint8_t index, int64_t value) {
  // Only the low 32 bits are sent, so -1 goes out as FF FF FF FF.
  const uint32_t v = static_cast<uint32_t>(static_cast<uint64_t>(value));
  b[0] = kSTX;
  b[1] = 14;
  b[2] = address;
  // Parameter bits 8 to 11 share byte 3 with the command nibble: command 0x10 with parameter 0x123
  // gives 0x11 and 0x23; bits above 11 are dropped.
  b[3] = static_cast<uint8_t>(command | ((paramNo >> 8) & 0x0F));
  b[4] = static_cast<uint8_t>(paramNo & 0xFF);
  b[5] = 0;
  b[6] = index;
  b[7] = static_cast<uint8_t>(v >> 24);
  b[8] = static_cast<uint8_t>(v >> 16);
  b[9] = static_cast<uint8_t>(v >> 8);
  b[10] = static_cast<uint8_t>(v);
  b[11] = b[12] = b[13] = b[14] = 0;
  b[15] = Bcc(b, 15);
}

void LinkState::BuildSendTelegram(uint8_t command, uint8_t address, uint16_t paramNo, uint8_t index, int64_t value) {
  EncodeTelegram(SendBuf.data(), command, address, paramNo, index, value);
}

void BuildTelegram(std::array<uint8_t, 16>& buffer, uint8_t command, uint8_t address, uint16_t paramNo,
                   uint8_t index, int64_t value) {
  // The sum wraps in uint8_t.
  EncodeTelegram(buffer.data(), command, static_cast<uint8_t>(address + 0x80), paramNo, index, value);
}

bool SameEcho(const uint8_t* a, const uint8_t* b) { return (a[3] & 0x0F) == (b[3] & 0x0F) && a[4] == b[4] && a[6] == b[6]; }

namespace {
// The answer codes the drive gives to a command code, as a set of bits; an error answer (7)
// fits every command. Codes the program never sends take any answer.
uint16_t answerCodes(uint8_t command) {
  constexpr uint16_t error = 1u << kAnswerError;
  // The cases are command codes (the high nibble), the value TelegramCode returns.
  switch (command) {
    case kCmdReadPara >> 4: return error | 1u << kAnswerValue;
    case kCmdWritePara >> 4: case 3: case kCmdEEWrite >> 4: case kCmdWriteStore >> 4:
      return error | 1u << kAnswerValueWritten;
    case kCmdReadDescription >> 4: return error | 1u << kAnswerDescription;
    case kCmdFetchText >> 4: return error | 1u << kAnswerText | 1u << kAnswerValue;
    default: return 0xFFFF;
  }
}
}  // namespace

bool AnswerFits(const uint8_t* answer, const uint8_t* request) {
  // A read request allows bits 7 and 1 (0x82): answer code 1 fits, answer code 2 does not.
  return (answerCodes(TelegramCode(request)) >> TelegramCode(answer)) & 1u;
}

bool SameAnswer(const uint8_t* a, const uint8_t* b) {
  // The error bit is masked off, so two commands that share only the error answer do not count as
  // one kind.
  return SameEcho(a, b) && (answerCodes(TelegramCode(a)) & answerCodes(TelegramCode(b)) & ~(1u << 7)) != 0;
}

namespace {
bool wholeAnswer(const std::array<uint8_t, 101>& r) {
  const int n = r[1];
  // An answer of LGE n takes n + 2 bytes, with its check byte at n + 1; the cap keeps that index
  // within the buffer.
  return n <= kMaxAnswerLge && Bcc(r.data(), n + 1) == r[static_cast<size_t>(n) + 1];
}
}  // namespace

bool LinkState::StaleAnswer(const uint8_t* request) const {
  // A broken answer is never called stale.
  return wholeAnswer(RecvBuf) && !(SameEcho(RecvBuf.data(), request) && AnswerFits(RecvBuf.data(), request));
}

void LinkState::CheckAnswer(bool recording) {
  const auto& r = RecvBuf;
  if (!wholeAnswer(r)) {
    // An answer too long for the buffer is refused like a broken one.
    CommStatus = kCommBcc;
  } else {
    CommStatus = kCommOk;
    if (TelegramCode(r.data()) == kAnswerError) CommStatus |= kCommErrorAnswer;
    // An answer of another kind (a read's late answer to a write) is no answer to this request.
    if (!recording && !(SameEcho(r.data(), SendBuf.data()) && AnswerFits(r.data(), SendBuf.data())))
      CommStatus |= kCommEcho;
  }
  // Any set bit, an error answer included, leaves the exchange busy.
  BusyFlag = CommStatus != kCommOk;
}

int32_t TelegramValue(const uint8_t* r) {
  return static_cast<int32_t>((uint32_t(r[7]) << 24) | (uint32_t(r[8]) << 16) | (uint32_t(r[9]) << 8) | r[10]);
}

int32_t LinkState::AnswerPWE() const { return TelegramValue(RecvBuf.data()); }

std::string TelegramText(const uint8_t* r) {
  const int n = r[1];
  if (n < 11 || n > kMaxAnswerLge) return {};
  // The text is n - 10 bytes from byte 7: LGE 14 gives 4 bytes.
  return std::string(reinterpret_cast<const char*>(r) + 7, static_cast<size_t>(n - 10));
}

std::string LinkState::AnswerText() const { return TelegramText(RecvBuf.data()); }

// Gives a 12-bit number, from 0 to 4095.
uint16_t TelegramParam(const uint8_t* t) { return static_cast<uint16_t>(((t[3] & 0x0F) << 8) | t[4]); }
uint8_t TelegramCode(const uint8_t* t) { return t[3] >> 4; }

}  // namespace vesk
