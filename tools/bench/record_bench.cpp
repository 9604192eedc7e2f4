// What a long recording costs and whether its file comes back:
//   - the resident memory each recorded point takes, measured as the growth of the process over
//     a recording of at least a million points through the recorder and the live chart (against
//     the simulator in-process, its clock moved 2 ms a pass), and again after the stop's redraw;
//   - with --big-file, a recording file larger than 512 MB written and loaded back (slow, and
//     it needs a few GB of memory: a bench, never a test).
//
//   record-bench [--points N] [--no-chart] [--big-file] [--folder DIR]
#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drive/reset.h"
#include "bench_chart.h"
#include "drive_sim.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "model/global.h"
#include "model/language.h"
#include "model/settings.h"
#include "monitor/chart_data.h"
#include "monitor/mes_file.h"
#include "drive/drive_session.h"
#include "drive/recording.h"
#include "base/memory.h"
#include "platform/memory.h"
#include "sim_transport.h"

namespace vesk {
namespace {

using Wall = std::chrono::steady_clock;

double Seconds(Wall::time_point since) { return std::chrono::duration<double>(Wall::now() - since).count(); }

// Draws like the page: each analog channel on its own layer, the digital ones on layer 9, a
// replot when LiveRedraw allows; stops the recording once POINTS samples are stored.
class MemoryHost {
 public:
  MemoryHost(bench::Chart& c, sim::DriveSim& drive, Recording& r, Clock& clock, size_t points)
      : c_(c), drive_(drive), recording_(r), points_(points), redraw_(clock, &c.plot) {}
  // Before the recording: the live chart.
  void setUp() {
    c_.chart->clearItems();
    c_.chart->drawFrom(&Samples.items(), nullptr);
    c_.chart->setXRange(1, 0, 10);
    c_.chart->setLayerRange(9, 0, 0, 10, 210);
  }
  void show(const RecordingSnapshot& s) {
    drive_.advanceMs(2);
    drive_.clearRequests();  // the simulator's own log is no part of the program
    if (drawn && s.changes != changes_) {
      for (size_t k = 1; k <= 8; ++k)
        if (s.traced[k]) c_.chart->addTrace(static_cast<int>(k), k <= 4 ? Qt::red : Qt::black, CfgRec.CH[k].Bit);
      redraw_.changed();
    }
    changes_ = s.changes;
    if (s.window != window_) c_.chart->x(1)->setRange(s.window - 10, s.window);
    window_ = s.window;
    if (!s.noAnswer.empty() && !silent_) ++failures;
    silent_ = !s.noAnswer.empty();
    QCoreApplication::processEvents();
    if (redraw_.due()) redraw_.draw();
    if (Samples.size() >= points_) recording_.stop();
  }
  int failures = 0;
  bool drawn = true;  // false: the sample list alone

 private:
  bench::Chart& c_;
  sim::DriveSim& drive_;
  Recording& recording_;
  size_t points_;
  LiveRedraw redraw_;
  uint64_t changes_ = 0;
  int window_ = 10;
  bool silent_ = false;
};

struct SimClock : Clock {
  sim::DriveSim* drive = nullptr;
  int64_t nowMs() override { return drive->nowMs(); }
};

// Channels 1..4 on four parameters, channels 5 and 6 on two bits of a fifth: five telegrams
// for six points a round.
void Channels() {
  const int32_t params[9] = {0, 3458, 1612, 1614, 1601, 3440, 3440, 0, 0};
  for (size_t k = 1; k <= 8; ++k) {
    TKanal& c = CfgRec.CH[k];
    c = {};
    c.Aktiv = params[k] != 0;
    c.PNum = params[k];
    c.Adresse = 1;
    c.Divisor = 1;
    c.Flag = 0x20;
    c.Bit = static_cast<uint8_t>(k <= 4 ? 0 : k - 4);
  }
}

// The stop's redraw, as the page does it: the ranges of the samples and every channel's trace.
void Redraw(bench::Chart& c) {
  std::array<bool, 9> shown{};
  for (size_t k = 1; k <= 8; ++k) shown[k] = CfgRec.CH[k].Aktiv;
  c.draw(Samples.items(), CfgRec.CH, shown);
}

bool RecordingMemory(size_t points, bool drawn) {
  sim::DriveSim drive;
  sim::SimTransport line(drive);
  SimClock clock;
  clock.drive = &drive;
  DriveView view;
  DriveSession session(line, clock, view);
  CfgRec.Timeout = 1000;
  CfgRec.Min_Delay = 0;
  Channels();

  bench::Chart chart;
  chart.plot.replot(QCustomPlot::rpImmediateRefresh);
  FreeSamples();
  const double before = bench::ResidentBytes();
  Recording& recording = session.recording;
  MemoryHost host(chart, drive, recording, clock, points);
  host.drawn = drawn;
  host.setUp();
  session.Link.MessungAktiv = true;
  const auto start = Wall::now();
  recording.run(Samples, [&host](const RecordingSnapshot& s) { host.show(s); });
  const double recorded = bench::ResidentBytes();
  const double took = Seconds(start);
  Redraw(chart);
  const double redrawn = bench::ResidentBytes();
  const size_t n = Samples.size();
  std::printf("Recording of %zu points%s (%.1f s, %d failed answers)\n", n, drawn ? "" : ", no live chart", took,
              host.failures);
  std::printf("  bytes per point while recording:    %6.1f\n", (recorded - before) / static_cast<double>(n));
  std::printf("  bytes per point after the redraw:   %6.1f\n", (redrawn - before) / static_cast<double>(n));
  FreeSamples();
  return host.failures == 0 && n >= points;
}

// A recording file above 512 MB, written by the program's writer and read back by its reader.
bool BigFile(const std::string& folder) {
  const std::string path = folder + "/record-bench-big.MES";
  constexpr int64_t kAbove = (int64_t{512} << 20) + (int64_t{16} << 20);
  // One sample line of four channels' values with two decimals: about 20 bytes.
  const size_t n = static_cast<size_t>(kAbove / 19) + 1;
  std::array<TKanal, 9> ch{};
  for (size_t k = 1; k <= 4; ++k) ch[k] = {.Aktiv = true, .PNum = 1614, .Adresse = 1, .Typ = "I", .Einheit = "A", .Flag = 0x20};
  {
    std::vector<TMessPunkt> samples;
    samples.reserve(n);
    for (size_t i = 0; i < n; ++i)
      samples.push_back({static_cast<double>(i) * 0.001, 1000 * std::sin(static_cast<double>(i) * 1e-4),
                         static_cast<uint8_t>(i % 4 + 1)});
    const auto start = Wall::now();
    std::string error;
    if (!WriteMesFile(path, ch, samples, '.', &error)) {
      std::printf("big file: not written: %s\n", error.c_str());
      return false;
    }
    std::printf("Recording file of %zu samples: %.0f MB written in %.1f s\n", n,
                static_cast<double>(std::filesystem::file_size(path)) / (1 << 20), Seconds(start));
  }
  if (std::filesystem::file_size(path) <= static_cast<uintmax_t>(int64_t{512} << 20)) {
    std::printf("big file: not above 512 MB\n");
    return false;
  }
  MesFileData data;
  std::string error;
  const auto start = Wall::now();
  const bool read = ReadMesFile(path, Recorder.DateiKanal, data, &error, {}, nullptr, AvailableMemoryBytes());
  std::printf("  loaded back: %s, %zu samples in %.1f s%s%s\n", read && data.samples.size() == n ? "yes" : "NO",
              data.samples.size(), Seconds(start), error.empty() ? "" : ": ", error.c_str());
  std::filesystem::remove(path);
  return read && data.samples.size() == n;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vesk::ReturnLargeBlocksToSystem();  // as the program does
  size_t points = 1200000;
  bool big = false, drawn = true;
  std::string folder = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--points" && i + 1 < argc) points = std::max<size_t>(1000000, std::strtoull(argv[++i], nullptr, 10));
    else if (a == "--big-file") big = true;
    else if (a == "--no-chart") drawn = false;
    else if (a == "--folder" && i + 1 < argc) folder = argv[++i];
  }
  QApplication app(argc, argv);
  vesk::ResetGlobals();
  for (int t = 0; t < vesk::kTextSlots; ++t) vesk::Lang.Texts[t] = "#" + std::to_string(t);
  bool ok = vesk::RecordingMemory(points, drawn);
  if (big) ok &= vesk::BigFile(folder);
  return ok ? 0 : 1;
}
