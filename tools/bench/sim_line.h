// The simulator program on a pseudo-terminal as the program's COM port, paced like a line at a
// baud rate: shared by the benchmarks that run the real serial path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "link/com_manager.h"
#include "link/exchange.h"
#include "model/global.h"
#include "model/settings.h"
#include "sim_process.h"

namespace vesk::bench {

constexpr int kComNumber = 9;

// Seconds one character takes on the wire at BAUD (11 bits: 8E1).
inline double CharSec(int baud) { return 11.0 / baud; }

// Starts the simulator PROGRAM (paced at BAUD, 0: unpaced) and opens the port to it.
inline bool Connect(sim::SimProcess& drive, const char* program, int baud, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = extra;
  if (baud > 0) args.insert(args.end(), {"--pace-baud", std::to_string(baud)});
  if (!drive.start(program, args)) return false;
  const std::string path = drive.path();
  ResetCOMManager([path](int n) { return n == kComNumber ? path : std::string(); });
  COMManager().EnumerateComPorts(kComNumber);
  CfgRec.Port = kComNumber;
  CfgRec.Baudrate = 8;
  CfgRec.Timeout = 1000;
  CfgRec.Min_Delay = 0;
  OpenSerialPort();
  if (!Drive().SerCom.Active()) std::fprintf(stderr, "bench: %s\n", Drive().SerCom.LastError().c_str());
  return Drive().SerCom.Active();
}

inline void Disconnect(sim::SimProcess& drive) {
  Drive().SerCom.SetActive(false);
  drive.stop();
}

}  // namespace vesk::bench
