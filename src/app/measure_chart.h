// The measurement chart on QCustomPlot: ten layers, each a pair of scales on one plot area
// (1..4 the analog channels, 9 the digital traces, 10 the digital base lines), the traces of
// the channels, the mouse modes, the grid, the crosshair and the time-cursor lines.
//
// Only layer 1's time scale is shown, so the time scales of layers 1..4 and 9 are held equal:
// whichever of them changes, by the program or by the mouse, the others take its range, and
// every trace stands at its true time under the shown axis whichever channels are drawn.
// The crosshair and the cursor lines live on a plot layer that, in measure mode, has a paint
// buffer of its own, so a mouse move repaints only them (at most once per frame), never the
// traces.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "link/clock.h"
#include "monitor/chart_data.h"

class QCPAbstractItem;
class QCPAxis;
class QCPGraph;
class QCPItemLine;
class QCPItemStraightLine;
class QCPItemText;
class QCPLayer;
class QCPRange;
class QCustomPlot;
class QMouseEvent;

namespace vesk {

// A channel colour as stored in the settings (0x00BBGGRR) and back.
QColor ColourFromRef(int32_t ref);
int32_t ColourToRef(const QColor& c);

// When the live chart is drawn during a recording: only after something changed, at most 25
// times a second, and never so often that drawing takes more than a twentieth of the time, so
// the recording does not wait on it.
class LiveRedraw {
 public:
  LiveRedraw(Clock& clock, QCustomPlot* plot) : clock_(clock), plot_(plot) {}
  void changed() { changed_ = true; }
  // Something the user should see at once (a notice): drawn at the next chance.
  void urgent() {
    changed_ = true;
    next_.clear();
  }
  bool due() const { return changed_ && next_.passed(); }
  // Renders and paints the chart now and sets when the next drawing may be.
  void draw();

 private:
  static constexpr int64_t kLeastMs = 40;
  Clock& clock_;
  QCustomPlot* plot_;
  bool changed_ = false;
  NotBefore next_;
};

// What the chart shows and how the user reads it; the chart keeps it, the recording knows
// nothing of it.
struct ChartView {
  bool DateiModus = false;         // the chart shows a loaded file
  bool LadeModus = false;          // a measurement file is being put on the page
  std::array<TKanal, 9> AnzeigeKanal{};  // the channels being drawn
  bool ChartBuilt = false;         // the last full redraw has finished
  int64_t DrawnSamples = 0;        // samples walked by the last full redraw
  bool TimeCursorMode = false;     // clicks set the time cursor
  int CursorClicks = 0;            // 0..2
  std::array<double, 2> CursorTimes{};
};

class MeasureChart : public QObject {
  Q_OBJECT
 public:
  enum MouseAction { maNone, maPan, maZoomWindPos, maZoomDrag };

  // CLOCK: the one the recordings run on, which paces the cursor's repaints.
  MeasureChart(Clock& clock, QCustomPlot* plot, const std::array<QCPAxis*, 11>& layerX, const std::array<QCPAxis*, 11>& layerY,
               QObject* parent = nullptr);

  QCustomPlot* plot() const { return plot_; }
  ChartView& view() { return view_; }
  const ChartView& view() const { return view_; }
  QCPAxis* x(int layer) const { return layerX_[static_cast<size_t>(layer)]; }
  QCPAxis* y(int layer) const { return layerY_[static_cast<size_t>(layer)]; }

  // Removes every trace, line and cursor line (the caption, the notice and the crosshair stay).
  void clearItems();
  int activeLayer() const { return active_; }
  void setActiveLayer(int layer) { active_ = layer; }
  void setLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
  // The time range of LAYER, and so of every coupled layer.
  void setXRange(int layer, double low, double high);
  // Fits the y range of LAYER to data between YMIN and YMAX with MARGIN per cent of the span
  // at each end.
  void fitY(int layer, double ymin, double ymax, double marginPercent);

  // Drawing.
  void baseLine(double level);  // silver, on layer 10 across its whole width
  // The traces draw SAMPLES, broken at the pauses GAPS (ascending; null: none). Both are read
  // whenever the chart is drawn, so they may grow (a recording) and must outlive the traces.
  void drawFrom(const std::vector<TMessPunkt>* samples, const std::vector<double>* gaps);
  // The drawn list got other content in its place: what the traces kept of it is dropped.
  void samplesReplaced() { screen_.listReplaced(); }
  // BuildChartExtent of SAMPLES, for a long list read mostly from what the traces keep of it;
  // the traces draw SAMPLES from then on (drawFrom still gives the pauses).
  ChartExtent extent(const std::vector<TMessPunkt>* samples, const std::array<TKanal, 9>& channels,
                     const std::array<bool, 9>& shown) {
    return screen_.extent(samples, channels, shown);
  }
  // The trace of CHANNEL, made when missing: an analog channel (1..4) on its own layer, a
  // digital one (5..8) as level steps of its track by BIT on layer 9. It holds what the plot
  // area can show of the channel's samples in the time range shown (see ScreenTraces), made
  // anew from the samples whenever that range or the area's width changes or samples come.
  void addTrace(int channel, const QColor& c, int bit);
  void setLayerVisible(int layer, bool visible);
  bool layerVisible(int layer) const { return !hidden_.count(layer); }
  // The trace of CHANNEL on LAYER (null: none), its points brought up to date.
  QCPGraph* trace(int layer, int channel);
  int traceCount() const { return static_cast<int>(traces_.size()); }

  // Pan and zoom act on the scales of these layers (layer 1 from the start).
  void letMouseActOn(int layer);
  // CURSORFIXED: the chart leaves the mouse cursor alone (unset: as it was).
  void setMouseAction(MouseAction action, std::optional<bool> cursorFixed);
  MouseAction mouseAction() const { return action_; }
  // Dotted grid lines on the scales of LAYER (1..4); 0 switches the grid off.
  void setGrid(int layer);
  int gridLayer() const { return grid_; }

  void setCrossHair(bool on);
  bool crossHairOn() const { return crossOn_; }
  void placeCrossHair(double x, double y);
  // Where the crosshair stands across the plot, in pixels (NaN: not shown).
  double crossHairPixel() const;
  // Time-cursor lines: vertical across the active layer's y range.
  void addCursorLine(double x, const QColor& c);
  void removeOlderCursorLine();
  void removeCursorLines();
  int cursorLineCount() const { return static_cast<int>(cursorLines_.size()); }
  std::vector<double> cursorLineTimes() const;

  void setCaption(const QString& text);
  QString caption() const;
  // A line of warning at the top left of the plot area (empty: none).
  void setNotice(const QString& text);
  QString notice() const;

  // The plot layer of the crosshair and the cursor lines.
  QCPLayer* cursorLayer() const { return cursorLayer_; }
  // Repaints the cursor layer alone: at once when the last repaint is a frame ago, else once
  // when the frame is over.
  void repaintCursor();
  // Repaints the cursor layer alone, now.
  void repaintCursorNow();
  // Times the cursor layer was repainted (a test and benchmark counter).
  int cursorRepaints() const { return cursorRepaints_; }

  // Read-out of the sample list at time X (see ReadOutIndex).
  std::array<std::optional<double>, 9> readOut(const std::vector<TMessPunkt>& samples, double x) {
    return readOut_.query(samples, x);
  }
  void resetReadOut() { readOut_.reset(); }

  // Shows what was drawn (one replot at the next turn of the event loop).
  void show();
  // Mouse position in the units of the active layer.
  std::pair<double, double> toData(const QPoint& pixel) const;

 private:
  // Brings every trace's points up to the time range shown and the samples there.
  void refreshTraces();
  void applyMouseAxes();
  void coupleTimeScales();
  void onPress(QMouseEvent* e);
  void onMove(QMouseEvent* e);

  Clock& clock_;
  QCustomPlot* plot_;
  ChartView view_;
  std::array<QCPAxis*, 11> layerX_;
  std::array<QCPAxis*, 11> layerY_;
  int active_ = 1;
  std::map<std::pair<int, int>, QCPGraph*> traces_;  // (layer, channel)
  ScreenTraces screen_;
  std::vector<QCPAbstractItem*> lines_;              // base lines
  std::vector<QCPItemLine*> cursorLines_;
  std::vector<QCPItemLine*> spareCursorLines_;  // hidden, for the next cursor lines
  std::set<int> hidden_;
  std::set<int> mouseLayers_ = {1};
  MouseAction action_ = maNone;
  bool cursorFixed_ = true;
  int grid_ = 0;
  bool crossOn_ = false;
  QCPItemStraightLine* cross_ = nullptr;
  QCPItemText* caption_ = nullptr;
  QCPItemText* notice_ = nullptr;
  QCPLayer* cursorLayer_ = nullptr;
  QTimer cursorFrame_;
  NotBefore nextCursorPaint_;
  int cursorRepaints_ = 0;
  bool coupling_ = false;
  ReadOutIndex readOut_;
  // Drag zoom: where the drag began and the ranges then.
  bool dragging_ = false;
  QPoint dragStart_;
  std::vector<std::pair<QCPAxis*, std::pair<double, double>>> dragRanges_;
};

}  // namespace vesk
