#include "app/measure_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace vesk {

void LiveRedraw::draw() {
  const int64_t start = clock_.nowMs();
  // Rendered and painted at once, so the time taken is the whole cost of a drawing.
  plot_->replot(QCustomPlot::rpImmediateRefresh);
  // The next drawing waits at least nineteen times as long as this one took: drawing takes
  // no more than a twentieth of the recording's time.
  next_.set(clock_, std::max<int64_t>(kLeastMs, 19 * (clock_.nowMs() - start)));
  changed_ = false;
}

QColor ColourFromRef(int32_t ref) { return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }

int32_t ColourToRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

namespace {
const QColor kSilver(0xC0, 0xC0, 0xC0);
constexpr double kDragZoomPerPixel = 0.01;
// The layers whose time scales are one: the analog layers and the digital traces.
constexpr int kTimeLayers[] = {1, 2, 3, 4, 9};
// One frame of a 60 Hz screen: cursor moves closer together than this are painted once.
constexpr int kFrameMs = 16;
}  // namespace

MeasureChart::MeasureChart(Clock& clock, QCustomPlot* plot, const std::array<QCPAxis*, 11>& layerX,
                           const std::array<QCPAxis*, 11>& layerY, QObject* parent)
    : QObject(parent), clock_(clock), plot_(plot), layerX_(layerX), layerY_(layerY) {
  for (int k = 1; k <= 10; ++k) {
    for (QCPAxis* a : {x(k), y(k)}) {
      a->grid()->setVisible(false);
      a->grid()->setPen(QPen(kSilver, 0, Qt::DotLine));
    }
  }
  for (int k : {9, 10}) y(k)->setRange(0, 210);
  plot_->setMouseTracking(true);
  // Traces are drawn with plain one-pixel lines: smoothing them costs a long recording's
  // redraw a third of its time, and dense data looks no better for it.
  plot_->setNotAntialiasedElements(QCP::aePlottables);
  // Room above the plot area for the caption.
  plot_->axisRect()->setMinimumMargins(QMargins(0, 20, 0, 0));
  caption_ = new QCPItemText(plot_);
  caption_->setClipToAxisRect(false);
  caption_->position->setType(QCPItemPosition::ptAxisRectRatio);
  caption_->position->setAxisRect(plot_->axisRect());
  caption_->position->setCoords(0.5, 0);
  caption_->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
  caption_->setText(QString());
  notice_ = new QCPItemText(plot_);
  notice_->setClipToAxisRect(false);
  notice_->position->setType(QCPItemPosition::ptAxisRectRatio);
  notice_->position->setAxisRect(plot_->axisRect());
  notice_->position->setCoords(0, 0);
  notice_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  notice_->setColor(Qt::red);
  notice_->setBrush(QBrush(Qt::white));
  notice_->setPadding(QMargins(4, 2, 4, 2));
  notice_->setVisible(false);

  // The cursor layer lies above everything else; in measure mode it keeps its own paint buffer.
  plot_->addLayer("cursor", plot_->layer(plot_->layerCount() - 1), QCustomPlot::limAbove);
  cursorLayer_ = plot_->layer("cursor");
  cross_ = new QCPItemStraightLine(plot_);
  cross_->setLayer(cursorLayer_);
  cross_->setPen(QPen(QColor(0, 0x80, 0), 1, Qt::DashLine));
  cross_->setVisible(false);
  // The two time-cursor lines, made once (see addCursorLine).
  for (int i = 0; i < 2; ++i) {
    auto* line = new QCPItemLine(plot_);
    line->setLayer(cursorLayer_);
    line->setVisible(false);
    spareCursorLines_.push_back(line);
  }
  cursorFrame_.setSingleShot(true);
  // Never woken before the frame's end, and painted only once the clock says it has come.
  cursorFrame_.setTimerType(Qt::PreciseTimer);
  connect(&cursorFrame_, &QTimer::timeout, this, &MeasureChart::repaintCursor);
  coupleTimeScales();
  applyMouseAxes();
  // Laid out, the plot area has its width and the scales their ranges: the traces follow them
  // before they are drawn.
  connect(plot_, &QCustomPlot::afterLayout, this, &MeasureChart::refreshTraces);
  connect(plot_, &QCustomPlot::mousePress, this, &MeasureChart::onPress);
  connect(plot_, &QCustomPlot::mouseMove, this, &MeasureChart::onMove);
  connect(plot_, &QCustomPlot::mouseRelease, this, [this] { dragging_ = false; });
}

void MeasureChart::coupleTimeScales() {
  for (int k : kTimeLayers) {
    connect(x(k), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, k](const QCPRange& r) {
      if (coupling_) return;
      coupling_ = true;
      for (int j : kTimeLayers)
        if (j != k && x(j)->range() != r) x(j)->setRange(r);
      coupling_ = false;
    });
  }
}

void MeasureChart::clearItems() {
  for (auto& [key, g] : traces_) plot_->removeGraph(g);
  traces_.clear();
  screen_.clear();
  for (QCPAbstractItem* i : lines_) plot_->removeItem(i);
  lines_.clear();
  removeCursorLines();
}

void MeasureChart::setLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh) {
  x(layer)->setRange(xLow, xHigh);
  y(layer)->setRange(yLow, yHigh);
}

void MeasureChart::setXRange(int layer, double low, double high) {
  if (low > high) return;  // no samples
  // A single point in time gets a second around it, so that it stays in view.
  if (low == high) low -= 0.5, high += 0.5;
  x(layer)->setRange(low, high);
}

void MeasureChart::fitY(int layer, double ymin, double ymax, double marginPercent) {
  const auto [low, high] = FittedRange(ymin, ymax, marginPercent);
  y(layer)->setRange(low, high);
}

void MeasureChart::baseLine(double level) {
  auto* line = new QCPItemLine(plot_);
  for (QCPItemPosition* p : {line->start, line->end}) p->setAxes(x(10), y(10));
  line->start->setCoords(0, level);
  line->end->setCoords(10, level);
  line->setPen(QPen(kSilver));
  lines_.push_back(line);
}

void MeasureChart::drawFrom(const std::vector<TMessPunkt>* samples, const std::vector<double>* gaps) {
  screen_.setSource(samples, gaps);
}

void MeasureChart::addTrace(int channel, const QColor& c, int bit) {
  if (channel < 1 || channel > 8) return;
  const bool digital = channel >= 5;
  const int layer = digital ? 9 : channel;
  QCPGraph*& g = traces_[{layer, channel}];
  if (!g) {
    g = plot_->addGraph(x(layer), y(layer));
    g->setLineStyle(digital ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    g->setVisible(layerVisible(layer));
  }
  if (g->pen().color() != c) g->setPen(QPen(c));
  screen_.add(channel, bit);
}

QCPGraph* MeasureChart::trace(int layer, int channel) {
  const auto it = traces_.find({layer, channel});
  if (it == traces_.end()) return nullptr;
  refreshTraces();
  return it->second;
}

void MeasureChart::refreshTraces() {
  if (traces_.empty()) return;
  const QCPRange r = x(1)->range();  // every trace's time scale is the same
  // One column a device pixel of the plot area.
  const int columns = static_cast<int>(std::ceil(plot_->axisRect()->width() * plot_->bufferDevicePixelRatio()));
  const unsigned changed = screen_.update(r.lower, r.upper, columns);
  if (changed == 0) return;
  QVector<QCPGraphData> data;
  for (auto& [key, g] : traces_) {
    if (!(changed & (1u << key.second))) continue;
    const std::vector<ChartPoint>& points = screen_.points(key.second);
    data.resize(static_cast<qsizetype>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) data[static_cast<qsizetype>(i)] = QCPGraphData(points[i].t, points[i].y);
    g->data()->set(data, true);  // in time order
  }
}

void MeasureChart::setLayerVisible(int layer, bool visible) {
  if (visible) hidden_.erase(layer);
  else hidden_.insert(layer);
  for (auto& [key, g] : traces_)
    if (key.first == layer) g->setVisible(visible);
}

void MeasureChart::letMouseActOn(int layer) {
  mouseLayers_.insert(layer);
  applyMouseAxes();
}

void MeasureChart::applyMouseAxes() {
  // The time scales are coupled: the mouse moves the shown one and the others follow.
  QList<QCPAxis*> xs{x(1)}, ys;
  for (int k : mouseLayers_) ys << y(k);
  plot_->axisRect()->setRangeDragAxes(xs, ys);
  plot_->axisRect()->setRangeZoomAxes(xs, ys);
}

void MeasureChart::setMouseAction(MouseAction action, std::optional<bool> cursorFixed) {
  action_ = action;
  if (cursorFixed) cursorFixed_ = *cursorFixed;
  dragging_ = false;
  plot_->setInteraction(QCP::iRangeDrag, action == maPan);
  plot_->setInteraction(QCP::iRangeZoom, action == maZoomDrag);
  plot_->setSelectionRectMode(action == maZoomWindPos ? QCP::srmZoom : QCP::srmNone);
  if (cursorFixed_ || action == maNone) {
    plot_->unsetCursor();
    return;
  }
  plot_->setCursor(action == maPan ? Qt::OpenHandCursor : action == maZoomWindPos ? Qt::CrossCursor : Qt::SizeAllCursor);
}

void MeasureChart::setGrid(int layer) {
  for (int k = 1; k <= 10; ++k) {
    x(k)->grid()->setVisible(false);
    y(k)->grid()->setVisible(false);
  }
  grid_ = layer >= 1 && layer <= 4 ? layer : 0;
  if (grid_ == 0) return;
  // The analog layers share one time range; only layer 1's time scale is shown.
  x(1)->grid()->setVisible(true);
  y(grid_)->grid()->setVisible(true);
}

void MeasureChart::setCrossHair(bool on) {
  crossOn_ = on;
  if (!on) cross_->setVisible(false);
  // A buffer of its own is laid over the chart at every paint; it pays only while the mouse
  // moves the crosshair (not while a recording redraws the chart).
  const auto mode = on ? QCPLayer::lmBuffered : QCPLayer::lmLogical;
  if (cursorLayer_->mode() != mode) cursorLayer_->setMode(mode);
}

void MeasureChart::placeCrossHair(double xValue, double yValue) {
  if (!crossOn_) return;
  for (QCPItemPosition* p : {cross_->point1, cross_->point2}) p->setAxes(x(active_), y(active_));
  cross_->point1->setCoords(xValue, yValue);
  cross_->point2->setCoords(xValue, yValue + 1);
  cross_->setVisible(true);
  repaintCursor();
}

double MeasureChart::crossHairPixel() const {
  return cross_->visible() ? cross_->point1->pixelPosition().x() : std::nan("");
}

void MeasureChart::repaintCursor() {
  if (cursorFrame_.isActive()) return;  // already due at the end of this frame
  if (nextCursorPaint_.passed()) {
    repaintCursorNow();
    return;
  }
  cursorFrame_.start(static_cast<int>(nextCursorPaint_.remainingMs()));
}

void MeasureChart::repaintCursorNow() {
  cursorFrame_.stop();
  nextCursorPaint_.set(clock_, kFrameMs);
  ++cursorRepaints_;
  cursorLayer_->replot();
}

void MeasureChart::addCursorLine(double xValue, const QColor& c) {
  // Lines are hidden and shown again rather than made and removed: a new item on the cursor
  // layer would cost its paint buffer, and so a replot of the whole chart.
  QCPItemLine* line = nullptr;
  if (!spareCursorLines_.empty()) {
    line = spareCursorLines_.back();
    spareCursorLines_.pop_back();
  } else {
    line = new QCPItemLine(plot_);
    line->setLayer(cursorLayer_);
  }
  for (QCPItemPosition* p : {line->start, line->end}) p->setAxes(x(active_), y(active_));
  const QCPRange r = y(active_)->range();
  line->start->setCoords(xValue, r.lower);
  line->end->setCoords(xValue, r.upper);
  line->setPen(QPen(c));
  line->setVisible(true);
  cursorLines_.push_back(line);
}

void MeasureChart::removeOlderCursorLine() {
  // Of the lines still standing, the newest stays: it becomes the first cursor.
  if (cursorLines_.size() < 2) return;
  cursorLines_.front()->setVisible(false);
  spareCursorLines_.push_back(cursorLines_.front());
  cursorLines_.erase(cursorLines_.begin());
}

void MeasureChart::removeCursorLines() {
  for (QCPItemLine* i : cursorLines_) {
    i->setVisible(false);
    spareCursorLines_.push_back(i);
  }
  cursorLines_.clear();
}

std::vector<double> MeasureChart::cursorLineTimes() const {
  std::vector<double> t;
  for (const QCPItemLine* i : cursorLines_) t.push_back(i->start->coords().x());
  return t;
}

void MeasureChart::setCaption(const QString& text) { caption_->setText(text); }
QString MeasureChart::caption() const { return caption_->text(); }

void MeasureChart::setNotice(const QString& text) {
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());
}
QString MeasureChart::notice() const { return notice_->visible() ? notice_->text() : QString(); }

void MeasureChart::show() { plot_->replot(QCustomPlot::rpQueuedReplot); }

std::pair<double, double> MeasureChart::toData(const QPoint& pixel) const {
  return {x(active_)->pixelToCoord(pixel.x()), y(active_)->pixelToCoord(pixel.y())};
}

void MeasureChart::onPress(QMouseEvent* e) {
  if (action_ != maZoomDrag || e->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragStart_ = e->pos();
  dragRanges_.clear();
  dragRanges_.push_back({x(1), {x(1)->range().lower, x(1)->range().upper}});  // the others follow it
  for (int k : mouseLayers_) dragRanges_.push_back({y(k), {y(k)->range().lower, y(k)->range().upper}});
}

void MeasureChart::onMove(QMouseEvent* e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  // Dragging right or up zooms in around the point where the drag began.
  const double fx = std::exp(-(e->pos().x() - dragStart_.x()) * kDragZoomPerPixel);
  const double fy = std::exp(-(dragStart_.y() - e->pos().y()) * kDragZoomPerPixel);
  for (auto& [a, r] : dragRanges_) {
    a->setRange(r.first, r.second);
    const bool horizontal = a->orientation() == Qt::Horizontal;
    const double centre = a->pixelToCoord(horizontal ? dragStart_.x() : dragStart_.y());
    a->scaleRange(horizontal ? fx : fy, centre);
  }
  show();
}

}  // namespace vesk
