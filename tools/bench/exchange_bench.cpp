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

void Setup(sim::DriveSim& s, sim::SimTransport& line) {
  ResetGlobals();
  CfgRec.Timeout = 1200;
  CfgRec.Min_Delay = 0;
  Drive().serial = &line;
  (void)s;
}

void BM_ReadExchange(benchmark::State& state) {
  sim::DriveSim s;
  sim::SimTransport line(s);
  Setup(s, line);
  for (auto _ : state) {
    BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    Transfer();
    benchmark::DoNotOptimize(AnswerPWE());
  }
}
BENCHMARK(BM_ReadExchange);

void BM_ReadExchangeTraced(benchmark::State& state) {
  sim::DriveSim s;
  sim::SimTransport line(s);
  Setup(s, line);
  Frame.DumpOn = true;
  Frame.DumpFile = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    Transfer();
  }
  std::fclose(Frame.DumpFile);
  Frame.DumpFile = nullptr;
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
