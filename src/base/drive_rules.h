// The drive's parameter numbers, bits and rules that the program relies on, in one place.
// The drive defines them; every part of the program that talks to the drive, reads its files
// or shows its values takes them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vesk {

// --- Parameter numbers ---

// A telegram carries a parameter number in 12 bits; 0 marks no parameter.
constexpr int32_t kPnuFirst = 1;
constexpr int32_t kPnuLast = 4095;
constexpr bool IsParameterNumber(int64_t n) { return n >= kPnuFirst && n <= kPnuLast; }

constexpr uint16_t kPnuActiveSet = 1401;     // saved before write all and given back after it
constexpr uint16_t kPnuMaxSpeed = 1920;      // its value is the maximum of the speed-limited ones
constexpr uint16_t kPnuTransfer = 1989;      // frames a transfer: kTransferStart, then 0 or the set's value
constexpr uint16_t kPnuDriveType = 1990;     // with kDriveTypeIndex and the description command: the type text
constexpr uint8_t kDriveTypeIndex = 6;
constexpr uint16_t kPnuStatus = 1992;        // the status word, bits below
constexpr uint16_t kPnuInputs = 3440;        // the digital inputs, bits below
constexpr uint16_t kPnuHydraulicModel = 3209;  // present only in a hydraulic model's master
constexpr uint16_t kPnuMotorType = 110;      // 1: a synchronous motor (the set's motor type flag)
constexpr uint16_t kPnuMotorPower = 120;     // written from a value list only after kMotorPowerPauseMs
constexpr uint16_t kPnuSpecialFunction = 1950;  // starts a special function: a set's negative value is not sent

// The motor's equivalent-circuit data. Editing a parameter from 130 to 136 in the list goes to
// the motor data dialog (132, the drive's moment of inertia, too), whose rows are the six below.
constexpr uint16_t kPnuStatorResistance = 130;
constexpr uint16_t kPnuRotorResistance = 131;
constexpr uint16_t kPnuStatorLeakage = 133;
constexpr uint16_t kPnuRotorLeakage = 134;
constexpr uint16_t kPnuMainReactance = 135;
constexpr uint16_t kPnuMagnetisingCurrent = 136;
constexpr bool IsMotorDataParameter(int32_t number) {
  return number >= kPnuStatorResistance && number <= kPnuMagnetisingCurrent;
}
inline constexpr std::array<uint16_t, 6> kMotorDataRows = {kPnuStatorResistance, kPnuRotorResistance, kPnuStatorLeakage,
                                                           kPnuRotorLeakage,     kPnuMainReactance,   kPnuMagnetisingCurrent};

// The fault logs: the alarm log (index 0 to 9), and the ring, whose entry the drive shows at the
// position written to kPnuRingPosition (1 to 10).
constexpr uint16_t kPnuAlarmCode = 1530;
constexpr uint16_t kPnuAlarmValue = 1531;
constexpr uint16_t kPnuAlarmTime = 1532;
constexpr uint16_t kPnuRingPosition = 1980;
constexpr uint16_t kPnuRingCode = 1981;
constexpr uint16_t kPnuRingTime = 1982;

// What the status monitor and the DCP page read.
constexpr uint16_t kPnuRatedPower = 451;     // sets the current meter's range
constexpr uint16_t kPnuRatedCurrent = 124;   // in 0.01 A
constexpr uint16_t kPnuOverload = 416;       // the overload current, in 0.1 % of the rated one
constexpr uint16_t kPnuOutputs = 3441;       // the digital outputs 0 to 7
constexpr uint16_t kPnuMoreIo = 1660;        // inputs 9 and 8, output 8 (bits 0, 1, 2)
constexpr uint16_t kPnuCurrent = 1614;       // the motor current, in 0.01 A
constexpr uint16_t kPnuSpeed = 3458;         // the speed, in 0.01 of the meter's unit
constexpr uint16_t kPnuDcpCommands = 1973;   // the DCP command bytes and data bytes
constexpr uint16_t kPnuDcpStatus = 1974;     // the DCP status bits and status byte

constexpr int32_t kTransferStart = 256;  // written to kPnuTransfer: the drive takes values now

// Parameters 1900 to 1999 are written without storing them; the drive stores every other one.
constexpr bool IsWrittenWithoutStoring(int32_t number) { return number >= 1900 && number <= 1999; }
// The drive needs a moment before it takes the motor power from a value list.
constexpr int kMotorPowerPauseMs = 500;

// --- Bits ---

constexpr int32_t kStatusTransferRunning = 0x100;  // kPnuStatus: the drive is in a transfer
constexpr int32_t kStatusTransferRefused = 0x200;  // kPnuStatus: the drive allows no transfer now
constexpr int32_t kStatusRingMoved = 0x800;        // kPnuStatus: toggles when the fault ring has moved
constexpr int32_t kInputEnable = 0x1;              // kPnuInputs: the drive enable input

// --- The indexed parameter ---

// A standard set's indexed parameter, and a hydraulic set's. Its descriptions differ by index;
// the drive reaches an element through the selector parameter just before it (the index written
// there) and answers index x kElementFactor + value.
constexpr uint16_t kPnuIndexedStandard = 1978;
constexpr uint16_t kPnuIndexedHydraulic = 1987;
constexpr int32_t kElementFactor = 1000000;

constexpr uint16_t IndexedParameter(bool hydraulic) { return hydraulic ? kPnuIndexedHydraulic : kPnuIndexedStandard; }
constexpr uint16_t SelectorParameter(uint16_t indexed) { return static_cast<uint16_t>(indexed - 1); }
// The indexed parameter of the set's model or its selector: they belong to the index page,
// not to the main list.
constexpr bool IsIndexPageParameter(int32_t number, bool hydraulic) {
  const uint16_t indexed = IndexedParameter(hydraulic);
  return number == indexed || number == SelectorParameter(indexed);
}

// --- Speed limits ---

// 1921, 1922, 1924 and 1925 take the value of kPnuMaxSpeed as their maximum.
constexpr bool IsSpeedLimited(int32_t number) {
  return number == 1921 || number == 1922 || number == 1924 || number == 1925;
}

// --- The hydraulic model ---

// A set of descriptions (anything with a Number) is a hydraulic model's when it holds
// kPnuHydraulicModel.
template <class Items>
bool IsHydraulicSet(const Items& items) {
  for (const auto& d : items)
    if (d.Number == kPnuHydraulicModel) return true;
  return false;
}

// A connected drive's type text (upper-cased) names the hydraulic model by its prefix.
inline bool IsHydraulicTypeText(const std::string& upperText) {
  return upperText.rfind("PNV_", 0) == 0 || upperText.rfind("P_", 0) == 0;
}

// --- Divisor to decimals ---

// The decimals a description's divisor stands for; 0 for a divisor that is no power of ten
// from 10 to 10000 (the value is not scaled).
constexpr int DecimalsOfDivisor(uint32_t divisor) {
  switch (divisor) {
    case 10: return 1;
    case 100: return 2;
    case 1000: return 3;
    case 10000: return 4;
    default: return 0;
  }
}

}  // namespace vesk
