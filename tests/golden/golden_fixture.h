// Golden runs of the drive operations: each runs one operation from its window handler against
// the simulator in process, on the simulator's clock, with the trace on, and compares three
// things with files kept under tests/golden/data: the trace file byte for byte, the requests
// the drive received (hex, one a line) and a text of what the window shows afterwards.
//
// Time moves only where the program waits (the pause before each send is a fixed step, every
// other wait moves the simulator's clock by what it waits), so the trace times are the same on
// every run and on any machine.
//
// A normal run compares and shows the first lines that differ. When a change is meant,
//   VESK_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen build/tests/golden_tests
// writes the files anew from this run (one line "golden file written: ..." each); the diff of
// tests/golden/data then shows what the change did.
//
// Not pinned: the chart's drawing while a recording runs. It breaks its traces where the
// window held the recorder up for a quarter of a second on the wall clock, so what it draws
// depends on the machine's load; the samples it draws from are pinned.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/drive_window.h"
#include "platform/widgets.h"

namespace vesk::test {

// Text of a number that prints the same on every run: integers whole, others to 6 places.
inline std::string Num(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.6g", v);
  return s;
}

// Control characters made visible, so that every shown text stays on its line.
inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

inline std::string Escaped(const QString& text) { return Escaped(text.toStdString()); }

// A widget as the user sees it: its text or value, and whether it is hidden or disabled.
inline std::string DescribeWidget(QWidget* w) {
  std::string s;
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      s += "\n  ";
      const QTreeWidgetItem* item = tree->topLevelItem(i);
      for (int c = 0; c < tree->columnCount(); ++c) s += (c ? " | " : "") + Escaped(item->text(c));
      if (item->isDisabled()) s += " (disabled)";
      if (item->foreground(tree->columnCount() - 1).style() != Qt::NoBrush)
        s += " (" + item->foreground(tree->columnCount() - 1).color().name().toStdString() + ")";
    }
    s = std::to_string(tree->topLevelItemCount()) + " rows" + s;
  } else if (auto* meter = dynamic_cast<TMeter*>(w)) {
    s = "value " + Num(meter->value()) + " range " + Num(meter->MeterMinValue()) + ".." + Num(meter->MeterMaxValue()) +
        " band " + Num(meter->ThresholdLow()) + ".." + Num(meter->ThresholdHigh()) + " places " +
        std::to_string(meter->MeterDecPlaces);
  } else if (auto* led = dynamic_cast<TLed*>(w)) {
    s = led->isLit() ? "lit" : "dark";
  } else if (auto* num = dynamic_cast<TNumIO*>(w)) {
    s = "\"" + Escaped(num->text()) + "\" = " + Num(num->value());
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    s = "\"" + Escaped(edit->text()) + "\"";
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    s = "\"" + Escaped(label->text()) + "\"";
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    s = "\"" + Escaped(button->text()) + "\"";
    if (button->isCheckable()) s += button->isChecked() ? " checked" : " unchecked";
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    s = "\"" + Escaped(group->title()) + "\"";
  }
  if (w->isHidden()) s += " (hidden)";
  if (!w->isEnabled()) s += " (disabled)";
  return s;
}

// LEDS as a row of 1 (lit) and 0 (dark), first LED first.
template <size_t N>
std::string LedRow(const std::array<TLed*, N>& leds) {
  std::string s;
  for (const TLed* l : leds) s += l && l->isLit() ? '1' : '0';
  return s;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines split at LF (a CR before it stays with its line), for the report of a difference.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, end - from + 1));
    from = end + 1;
  }
  return lines;
}

// Compares ACTUAL with the kept file NAME, or writes it when asked to.
inline void CompareGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VESK_GOLDEN_DATA) + "/" + name;
  const char* update = std::getenv("VESK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    std::printf("golden file written: %s\n", path.c_str());
    return;
  }
  std::ifstream probe(path, std::ios::binary);
  if (!probe) {
    ADD_FAILURE() << "no golden file " << path << " (write it with VESK_UPDATE_GOLDEN=1)";
    return;
  }
  const std::string expected = ReadWhole(path);
  if (expected == actual) return;
  const std::vector<std::string> want = SplitLines(expected), got = SplitLines(actual);
  size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::ostringstream d;
  d << name << " differs from its golden file at line " << first + 1 << " (" << want.size() << " lines kept, "
    << got.size() << " now); VESK_UPDATE_GOLDEN=1 writes it anew if the change is meant\n";
  const size_t from = first >= 2 ? first - 2 : 0;
  for (size_t i = from; i < first; ++i) d << "  " << Escaped(want[i]) << '\n';
  for (size_t i = first; i < first + 4 && i < want.size(); ++i) d << "- " << Escaped(want[i]) << '\n';
  for (size_t i = first; i < first + 4 && i < got.size(); ++i) d << "+ " << Escaped(got[i]) << '\n';
  ADD_FAILURE() << d.str();
}

class GoldenTest : public DriveWindowTest {
 protected:
  // The pause before each serial send, and the time the line takes for each request: the fixed
  // steps by which every exchange moves the clock.
  static constexpr int kPauseMs = 2;
  static constexpr int kLineMs = 3;

  void SetUp() override {
    // The recorder's signal list.
    work.copyIn(DataFolder() + "/_Messdata.csv");
    DriveWindowTest::SetUp();
    CfgRec.Min_Delay = kPauseMs;
    sim->setTimeMs(1000);
    sim->setRequestWatcher([this](const sim::Request& r) {
      sim->advanceMs(kLineMs);
      if (onRequest) onRequest(r);
    });
    session->DumpOn = true;
    session->OpenTrace(work.file("Dump.txt"));
  }

  void afterTelegram() override {
    if (snapshots) shots += "after " + std::to_string(telegrams + 1) + ": " + snapshotLine() + "\n";
  }

  // The status and DCP pages' lights and meters in one line.
  std::string snapshotLine() const {
    TForm1& f = *Windows.Form1;
    return "in " + LedRow(f.InputLeds) + " out " + LedRow(f.OutputLeds) + " status " + LedRow(f.StatusBitLeds) +
           " state " + LedRow(f.StateLeds) + " A " + Num(f.w<TMeter>("Meter_A")->value()) + " n " +
           Num(f.w<TMeter>("Meter_2")->value()) + " dcp cmd " + LedRow(f.DcpCmdLeds) + " stat " + LedRow(f.DcpStatLeds);
  }

  // Appends the named widgets as shown now.
  void show(std::initializer_list<const char*> names) {
    for (const char* n : names) shown += std::string(n) + ": " + DescribeWidget(Windows.Form1->w<QWidget>(n)) + "\n";
  }
  void note(const std::string& key, const std::string& value) { shown += key + ": " + value + "\n"; }

  // Compares the run with the golden files of NAME.
  void checkGolden(const std::string& name) {
    QCoreApplication::processEvents();
    for (const auto& m : prompts->messages)
      shown += "message type " + std::to_string(m.type) + " buttons " + std::to_string(m.buttons) + ": " +
               Escaped(m.text) + "\n";
    if (!shots.empty()) shown += shots;
    if (session->DumpFile) std::fflush(session->DumpFile);
    CompareGolden(name + ".trace", ReadWhole(work.file("Dump.txt")));
    CompareGolden(name + ".requests", sim->requestLog());
    CompareGolden(name + ".shown", shown);
  }

  std::string shown, shots;
  bool snapshots = false;
  std::function<void(const sim::Request&)> onRequest;  // after the line's time has passed
};

}  // namespace vesk::test
