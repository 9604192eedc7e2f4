// The 16-byte request telegram, the answer check and the answer readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vesk {

constexpr uint8_t kSTX = 0x02;
constexpr int kRequestLength = 16;
constexpr int kMaxAnswerLge = 99;  // an answer of LGE + 2 bytes must fit the 101-byte buffer

// Result codes of an exchange (CommStatus).
enum : int32_t {
  kCommOk = 0,
  kCommTimeout = 1,
  kCommBcc = 2,
  kCommEcho = 4,        // bit: the answer names another parameter or index
  kCommErrorAnswer = 8, // bit: error answer, error number in RecvBuf[10]
  kCommUsbWrite = 5,
  kCommPortClosed = 16,  // the COM port is not open: it could not be opened, or its device went
  kCommLineLost = 32,    // the line hung up or its device went away while it was open
  kCommDeviceRemoved = 64,  // the USB adapter the operation ran over was pulled out
  kCommCancelled = 253,
  kCommRetriedDone = 254,
  kCommRetry = 255,
};

// Command bytes: the code in the high nibble.
enum : uint8_t {
  kCmdReadPara = 0x10,
  kCmdWritePara = 0x20,
  kCmdReadDescription = 0x40,
  kCmdEEWrite = 0xD0,
  // The drive's names of these two read the other way round from what they do; the trace keeps
  // the drive's names ("Read_text", "Write_Text").
  kCmdWriteStore = 0xE0,  // writes a value and stores it
  kCmdFetchText = 0xF0,   // reads a text (a parameter without one answers its value)
};

// Answer codes: the high nibble of an answer's byte 3 (TelegramCode).
enum : uint8_t {
  kAnswerValue = 1,
  kAnswerValueWritten = 2,
  kAnswerDescription = 4,
  kAnswerError = 7,
  kAnswerText = 15,
};
// An answer whose byte 3 is at least this carries a text: answer code 15, or code 14 with every
// parameter bit above the low byte set.
constexpr uint8_t kFirstTextAnswerByte = 0xEF;

// The tries of one exchange, and of a value write of write all before the user is asked.
constexpr int kTransferTries = 2;
constexpr int kTransferRetryTries = 5;

extern const std::array<const char*, 16> CommandNames;
extern const std::array<int32_t, 9> BaudTable;

// Fills a 16-byte request into BUF.
void EncodeTelegram(uint8_t* buf, uint8_t command, uint8_t address, uint16_t paramNo, uint8_t index, int64_t value);

// A request for the recorder: address + 0x80.
void BuildTelegram(std::array<uint8_t, 16>& buffer, uint8_t command, uint8_t address, uint16_t paramNo,
                   uint8_t index, int64_t value);

// The drive link's exchange state: request and answer buffers, the result of the last exchange,
// the transport switch and the run flags of the long operations. The drive session owns it.
struct LinkState {
  std::array<uint8_t, 101> SendBuf{};
  std::array<uint8_t, 101> RecvBuf{};
  bool BusyFlag = false;     // the last exchange has no valid answer (yet)
  int32_t CommStatus = 0;    // result code of the last try or exchange
  bool UsbMode = false;      // the USB adapter is present
  bool UsbAnswerFlag = false;
  int64_t UsbAnswerMs = 0;   // when the last USB answer came in
  int64_t StartTime = 0;     // when the current operation started
  int32_t TelegramCounter = 0;
  bool Polling = false;      // status monitor
  bool DcpPolling = false;   // DCP query
  bool MessungAktiv = false; // the recording
  bool BatchMode = false;
  bool HydDrive = false;     // the connected drive reported a hydraulic type text

  // The request in SendBuf (address as given; every caller passes 1).
  void BuildSendTelegram(uint8_t command, uint8_t address, uint16_t paramNo, uint8_t index, int64_t value);
  // Judges RecvBuf against SendBuf; sets CommStatus and BusyFlag. While a recording runs the
  // echo of parameter and index (and the answer's kind) is not compared.
  void CheckAnswer(bool recording);
  int32_t AnswerPWE() const;
  std::string AnswerText() const;
  // True when RecvBuf holds a whole answer (its BCC right) that names another parameter or index
  // than REQUEST, or answers another kind of command: an answer to an earlier request, not to
  // this one.
  bool StaleAnswer(const uint8_t* request) const;
};

// True when telegrams A and B name the same parameter number and index (the answer's echo).
bool SameEcho(const uint8_t* a, const uint8_t* b);
// True when the answer code of ANSWER is one the drive gives to REQUEST's command: a read is
// answered as read, a write as written, a description read as a description, a text read as a
// text or (a parameter without one) as read; an error answer fits every request.
bool AnswerFits(const uint8_t* answer, const uint8_t* request);
// True when answers to A could be taken for answers to B: the same echo and answers of one kind.
bool SameAnswer(const uint8_t* a, const uint8_t* b);

// The value (PWE, bytes 7 to 10) of a telegram or answer, and the text of an answer that carries
// one (empty when its length holds none).
int32_t TelegramValue(const uint8_t* t);
std::string TelegramText(const uint8_t* answer);
// Parameter number and command code of a telegram.
uint16_t TelegramParam(const uint8_t* t);
uint8_t TelegramCode(const uint8_t* t);
// XOR of bytes 0..n-1.
uint8_t Bcc(const uint8_t* t, int n);

}  // namespace vesk
