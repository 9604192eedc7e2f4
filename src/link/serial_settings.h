// The serial component's settings as one record, and as a 95-character text line with a
// type tag and check digits.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

enum TDataBits : uint8_t { db_4, db_5, db_6, db_7, db_8 };
enum TParityBit : uint8_t { none, odd, even, mark, space };
enum TStopBits : uint8_t { sb_1, sb_15, sb_2 };

struct TSerialSettings {
  bool Valid = false;
  int32_t COMPort = 0;
  int32_t Baudrate = 9600;
  TDataBits DataBits = db_8;
  TParityBit ParityBit = none;
  TStopBits StopBits = sb_1;
  int32_t BufSizeTrm = 16384;
  int32_t BufSizeRec = 16384;
  bool HandshakeRtsCts = false;
  bool HandshakeDtrDsr = false;
  bool HandshakeXOnXOff = false;
  bool RTSActive = false;
  bool DTRActive = false;
  uint8_t XOnChar = 17;
  uint8_t XOffChar = 19;
  int32_t XOffLimit = 8192;
  int32_t XOnLimit = 512;
  uint8_t ErrorChar = '?';
  uint8_t EofChar = 26;
  uint8_t EventChar = 13;
  bool ContinueOnXOff = false;
  bool UseErrorChar = false;
  bool EliminateNullChar = false;
  bool AbortOnError = false;
  int32_t RecTimeOut = 0;
  int32_t TrmTimeOut = 0;
};

// The line for a valid record; empty for an invalid one.
std::string SettingsToString(const TSerialSettings& s);

// Reads LINE over CURRENT: fields are taken one by one while they are valid; Valid tells
// whether the whole line was accepted.
TSerialSettings StringToSettings(const std::string& line, const TSerialSettings& current);

}  // namespace vesk
