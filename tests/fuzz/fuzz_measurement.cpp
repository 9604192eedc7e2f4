// A measurement file (*.MES) as the load command reads it, then the chart's ranges and
// traces, the time-cursor read-outs and the file saved and read back.
#include "fuzz_support.h"
#include "model/global.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"
#include "monitor/mes_file.h"

#include <cstdlib>
#include <tuple>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  const std::string path = fuzz::WriteInput("Record.MES", data, size);
  std::array<TKanal, 9> base{};
  for (size_t k = 1; k <= 8; ++k) {
    base[k].Typ = "--";
    base[k].Flag = static_cast<uint8_t>((k - 1) << 4);  // 0 to 7 decimals asked for
  }
  MesFileData file;
  std::string error;
  if (!ReadMesFile(path, base, file, &error)) return 0;
  std::array<bool, 9> shown{};
  for (size_t k = 1; k <= 8; ++k) shown[k] = file.hasLine[k] ? file.channels[k].Aktiv : true;
  const ChartExtent series = BuildChartExtent(file.samples, file.channels, shown);
  if (series.drawn != static_cast<int64_t>(file.samples.size())) std::abort();
  // The traces of the whole file and of a part of it, the times in whatever order they come.
  ScreenTraces traces;
  traces.setSource(&file.samples, nullptr);
  for (int k = 1; k <= 8; ++k) traces.add(k, file.channels[static_cast<size_t>(k)].Bit);
  for (const auto& [low, high, columns] : {std::tuple{series.tmin, series.tmax, 800},
                                           std::tuple{(series.tmin + series.tmax) / 2, series.tmax, 3}}) {
    traces.update(low, high, columns);
    for (int k = 1; k <= 8; ++k) {
      const std::vector<ChartPoint>& p = traces.points(k);
      for (size_t i = 1; i < p.size(); ++i)
        if (p[i].t < p[i - 1].t) std::abort();  // the plot takes them in time order
    }
  }

  // The read-outs at the first, last and middle times and around them.
  ReadOutIndex readOut;
  std::vector<double> cursor = {series.tmin, series.tmax, (series.tmin + series.tmax) / 2, -1.0, 1e300};
  for (size_t i = 0; i < file.samples.size() && i < 16; ++i) cursor.push_back(file.samples[i].Time);
  for (double x : cursor) {
    const auto values = readOut.query(file.samples, x);
    for (size_t k = 1; k <= 8; ++k) {
      if (!values[k]) continue;
      if (k <= 4) FormatReadout(*values[k], file.channels[k].Flag, ',');
      else DigitalLevel(*values[k], file.channels[k].Bit, DigitalTrackBase[k - 4]);
    }
  }

  const std::string saved = fuzz::WorkDir() + "/saved.MES";
  if (!WriteMesFile(saved, file.channels, file.samples, '.', &error)) std::abort();
  MesFileData again;
  if (!ReadMesFile(saved, base, again, &error)) std::abort();
  return 0;
}
