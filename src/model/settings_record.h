// The user settings record: what the settings file holds, as the program uses it. It stands
// apart from the file that stores it (model/settings.h): the texts every file reader speaks in
// take the window's language from it, and the settings file is read by those readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vesk {

constexpr int32_t kNoColour = 0x1000009;  // TKanal.Farbe when no colour is set

// One measurement channel (1 to 4 analog, 5 to 8 digital).
struct TKanal {
  bool Aktiv = false;
  int32_t PNum = 0;
  uint8_t Adresse = 1;
  std::string Typ = "RX745";
  std::string Einheit;
  int32_t Idx = 0;
  int32_t Divisor = 0;
  uint8_t Flag = 0;
  uint8_t Bit = 0;
  uint8_t Slot = 0;
  int32_t Farbe = kNoColour;
};

struct TCfgRec {
  int32_t Port = 1;
  int32_t Baudrate = 8;
  int32_t USB = 64560;
  int32_t Min_Delay = 4;
  int32_t Timeout = 1200;
  bool Hilfen = true;
  int32_t Sprache = 0;
  std::string Master;
  int32_t Seite = 1;
  int32_t Face = 0;
  bool Status = false;
  bool Einzel = false;
  std::array<TKanal, 9> CH{};  // 1..8 used; index 0 unused so channel k is CH[k]
};

extern TCfgRec CfgRec;

}  // namespace vesk
