// The real serial path against the simulator program on a pseudo-terminal: exchanges per second
// with the line as fast as the pseudo-terminal goes and with the answer paced like a line at a
// baud rate, then read all and write all of the sample master with pacing. Prints the tool's
// own time and CPU time next to what the wire alone needs (11 bits per character, 8E1).
//
//   link-bench [--exchanges N] [--no-transfers]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "drive/reset.h"
#include "bench_clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "link/transport.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/settings.h"
#include "param/param_set.h"
#include "drive/transfer.h"
#include "sim_line.h"
#include "sim_process.h"

namespace {

using namespace vesk;

using bench::CpuSec;
using bench::WallSec;

using bench::CountingLine;

struct Run {
  double wall = 0, cpu = 0, sleeps = 0;
  long bytes = 0;
  int telegrams = 0;
};

bool Connect(DriveSession& session, sim::SimProcess& drive, int baud, const std::vector<std::string>& extra = {}) {
  return bench::Connect(session, drive, DRIVE_SIM_PATH, baud, extra);
}
using bench::CharSec;
using bench::Disconnect;

// Time spent in the waits the exchange and the operations ask for.
double sleptSec = 0;

void CountSleeps(DriveView& view) {
  view.sleep = [](int ms) {
    const double t = WallSec();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sleptSec += WallSec() - t;
  };
}

template <typename F>
Run Measure(CountingLine& line, F&& body) {
  Run r;
  line.bytes = 0;
  line.writes = 0;
  sleptSec = 0;
  const double w = WallSec(), c = CpuSec();
  body();
  r.wall = WallSec() - w;
  r.cpu = CpuSec() - c;
  r.sleeps = sleptSec;
  r.bytes = line.bytes;
  r.telegrams = line.writes;
  return r;
}

// A session of the program's on the system's clock, its serial tries counted by LINE (over the
// session's own serial component), and the waits counted.
struct CountedSession {
  CountedSession() { CountSleeps(view); }
  SteadyClock clock;
  DriveView view;
  TCOMManager ports;  // the simulator's port is put in when a run connects
  DriveSession session{clock, view, ports};
  CountingLine line{session.SerCom};
  DriveSession& count() {
    session.serial = &line;
    return session;
  }
};

bool Exchanges(int baud, int count) {
  sim::SimProcess drive;
  CountedSession c;
  if (!Connect(c.session, drive, baud)) return false;
  DriveSession& s = c.count();
  int failed = 0;
  const Run r = Measure(c.line, [&] {
    for (int i = 0; i < count; ++i) {
      s.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
      s.Transfer();
      failed += s.Link.BusyFlag ? 1 : 0;
    }
  });
  Disconnect(s, drive);
  const double per = r.wall / count;
  const double wire = baud > 0 ? 32 * CharSec(baud) : 0;
  std::printf("%-10s %8d %10.0f %12.3f %12.3f %12.3f %12.1f %7d\n", baud > 0 ? std::to_string(baud).c_str() : "unpaced",
              count, count / r.wall, per * 1e3, wire * 1e3, (per - wire) * 1e3, r.cpu / count * 1e6, failed);
  return failed == 0;
}

bool Operation(const char* name, int baud, void (*op)(DriveSession&)) {
  sim::SimProcess drive;
  CountedSession c;
  if (!Connect(c.session, drive, baud, {"--master", VESK_DATA_DIR "/RX745_Standard.RXV"})) return false;
  LoadMasterDescription(VESK_DATA_DIR, "RX745_Standard.RXV");
  MakeSetFromFactory();
  BuildParamLists();
  ParamSet.ParamSetValid = true;  // as after the new-set command
  // The operations open the port themselves; the count sits on top of it.
  DriveSession& s = c.count();
  int messages = 0;
  DriveView& v = c.view;
  v.message = [&](const std::string& t, TMsgDlgType, unsigned) {
    ++messages;
    std::fprintf(stderr, "link-bench: %s: %s\n", name, t.c_str());
    return mrOk;
  };
  v.plainMessage = [&](const std::string& t) { v.message(t, mtInformation, 0); };
  v.showError = [&](const std::string& t) { v.message(t, mtError, 0); };
  const Run r = Measure(c.line, [&] { op(s); });
  Disconnect(s, drive);
  const double wire = static_cast<double>(r.bytes) * CharSec(baud);
  const double busy = r.wall - r.sleeps;  // the protocol's own pauses are not the tool's time
  std::printf("%-10s %8d %8d %8ld %10.3f %10.3f %10.3f %10.3f %8.1f%% %8.3f\n", name, baud, r.telegrams, r.bytes,
              r.wall, r.sleeps, wire, busy - wire, 100.0 * (busy - wire) / wire, r.cpu);
  return messages == 0 && r.telegrams > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 2000;
  bool transfers = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--exchanges" && i + 1 < argc) count = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-transfers") transfers = false;
    else return std::fprintf(stderr, "usage: link-bench [--exchanges N] [--no-transfers]\n"), 2;
  }
  ResetGlobals();
  for (int n = 0; n < kTextSlots; ++n) Lang.Texts[n] = "#" + std::to_string(n);
  bool ok = true;

  std::printf("Read exchanges over a pseudo-terminal (request 16 + answer 16 characters)\n");
  std::printf("%-10s %8s %10s %12s %12s %12s %12s %7s\n", "baud", "count", "per s", "ms each", "wire ms", "tool ms",
              "CPU us each", "failed");
  ok &= Exchanges(0, count);
  for (int baud : {9600, 38400, 115200}) ok &= Exchanges(baud, std::max(1, count / 10));

  if (transfers) {
    std::printf("\nWrite all and read all of RX745_Standard.RXV, paced\n");
    std::printf("%-10s %8s %8s %8s %10s %10s %10s %10s %9s %8s\n", "operation", "baud", "telegr.", "chars", "wall s",
                "pauses s", "wire s", "tool s", "tool/wire", "CPU s");
    for (int baud : {38400, 115200}) {
      ok &= Operation("write all", baud, [](DriveSession& s) { s.WriteAll(ParamSet, Descriptions); });
      ok &= Operation("read all", baud, [](DriveSession& s) { s.ReadAll(ParamSet, Descriptions); });
    }
    std::printf("(pauses: the waits the handshakes themselves ask for; tool: wall - pauses - wire)\n");
  }
  return ok ? 0 : 1;
}
