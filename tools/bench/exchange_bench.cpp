// What the program itself adds to one exchange with the drive: building the request, the
// serial try's bookkeeping, the answer check and the trace, with the simulator answering at
// once in-process (no wire time).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "drive/reset.h"
#include "drive_sim.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "param/param_set.h"
#include "sim_transport.h"

namespace {

using namespace vesk;

// The simulator in process behind a link of its own, on the system's clock.
struct SimLink {
  SimLink() {
    CfgRec.Timeout = 1200;
    CfgRec.Min_Delay = 0;
  }
  sim::DriveSim sim;
  sim::SimTransport line{sim};
  DriveView view;
  DriveLink link{line, SystemClock(), view};
};

void BM_ReadExchange(benchmark::State& state) {
  SimLink s;
  for (auto _ : state) {
    s.link.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    s.link.Transfer();
    benchmark::DoNotOptimize(s.link.Link.AnswerPWE());
  }
}
BENCHMARK(BM_ReadExchange);

void BM_ReadExchangeTraced(benchmark::State& state) {
  SimLink s;
  s.link.DumpOn = true;
  s.link.OpenTrace("/dev/null");
  for (auto _ : state) {
    s.link.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    s.link.Transfer();
  }
}
BENCHMARK(BM_ReadExchangeTraced);

// Rebuilding the three parameter lists of a full master, as every list refresh does.
void BM_BuildParamLists(benchmark::State& state) {
  ResetGlobals();
  LoadMasterDescription(VESK_DATA_DIR, "RX745_Standard.RXV");
  MakeSetFromFactory();
  for (auto _ : state) benchmark::DoNotOptimize(BuildParamLists());
}
BENCHMARK(BM_BuildParamLists);

}  // namespace

BENCHMARK_MAIN();
