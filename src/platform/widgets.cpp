#include "platform/widgets.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "base/conv.h"

namespace vesk {

namespace {
QPixmap drawLed(int index) {
  QPixmap p(9, 9);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QColor(40, 40, 40));
  g.setBrush(index == 1 ? QColor(0, 220, 0) : QColor(40, 70, 40));
  g.drawEllipse(QRectF(0.5, 0.5, 8, 8));
  return p;
}
}  // namespace

// The two pictures are drawn once; every copy shares them (and their cache key), so a live
// value that sets the picture it already shows costs nothing. Kept for the whole run: a pixmap
// must not outlive the application object at exit.
QPixmap LedImage(int index) {
  static const QPixmap* const pictures[2] = {new QPixmap(drawLed(0)), new QPixmap(drawLed(1))};
  return *pictures[index == 1 ? 1 : 0];
}

TLed::TLed(QWidget* parent) : QLabel(parent) {
  setFixedSize(11, 11);
  setAlignment(Qt::AlignCenter);
  setPicture(LedImage(0));
}

void TLed::setPicture(const QPixmap& p) {
  if (p.cacheKey() == shown_) return;
  shown_ = p.cacheKey();
  setPixmap(p);
  const QPixmap on = LedImage(1);
  lit_ = shown_ == on.cacheKey() || (shown_ != LedImage(0).cacheKey() && p.toImage() == on.toImage());
}

void TLed::setLit(bool on) { setPicture(LedImage(on ? 1 : 0)); }

TMeter::TMeter(QWidget* parent) : QWidget(parent) { setMinimumSize(180, 130); }

void TMeter::setValue(double v) {
  value_ = v;
  update();
}

void TMeter::holdThresholds() {
  low_ = qBound(min_, low_, max_);
  high_ = qBound(min_, high_, max_);
  if (low_ > high_) low_ = high_;
  update();
}

void TMeter::setMeterMinValue(double v) { min_ = std::min(v, max_); holdThresholds(); }
void TMeter::setMeterMaxValue(double v) { max_ = std::max(v, min_); holdThresholds(); }
void TMeter::setThresholdLow(double v) { low_ = v; holdThresholds(); }
void TMeter::setThresholdHigh(double v) { high_ = v; holdThresholds(); }

void TMeter::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  const double span = max_ - min_;
  const QRectF r(10, 10, width() - 20, (height() - 20) * 2 - 20);
  const double startDeg = 180, sweepDeg = -180;
  auto angleOf = [&](double v) {
    const double f = span > 0 ? qBound(0.0, (v - min_) / span, 1.0) : 0.0;
    return startDeg + sweepDeg * f;
  };
  g.setPen(QPen(QColor(180, 180, 180), 10, Qt::SolidLine, Qt::FlatCap));
  g.drawArc(r.adjusted(5, 5, -5, -5), int(startDeg * 16), int(sweepDeg * 16));
  const double a0 = angleOf(low_), a1 = angleOf(high_);
  g.setPen(QPen(QColor(0, 160, 0), 10, Qt::SolidLine, Qt::FlatCap));
  g.drawArc(r.adjusted(5, 5, -5, -5), int(a0 * 16), int((a1 - a0) * 16));
  const QPointF c = r.center();
  const double a = qDegreesToRadians(angleOf(value_));
  const double len = r.width() / 2 - 12;
  // Needle and texts in the window's text colour: readable on a dark skin too.
  g.setPen(QPen(palette().color(QPalette::WindowText), 2));
  g.drawLine(c, c + QPointF(len * qCos(a), -len * qSin(a)));
  g.setFont(QFont(font().family(), 9));
  // The value stands below the needle's pivot, between the range's ends: the needle sweeps
  // only the upper half and never runs through it.
  g.drawText(QRectF(64, c.y() + 2, width() - 128, 16), Qt::AlignCenter,
             QString::number(value_, 'f', MeterDecPlaces) + " " + Caption);
  g.drawText(QRectF(4, c.y() + 2, 60, 16), Qt::AlignLeft, QString::number(min_));
  g.drawText(QRectF(width() - 64, c.y() + 2, 60, 16), Qt::AlignRight, QString::number(max_));
}

TNumIO::TNumIO(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight);
  setText("0");
}

double TNumIO::value() const {
  const double v = FloatMode ? StrToFloatComma(text().toStdString()) : StrToIntLoose(text().toStdString());
  return qBound(RangeLow, v, RangeHigh);
}

bool TNumIO::wholeValue(int64_t& v) const {
  return StrToIntStrict(text().toStdString(), v) && v >= RangeLow && v <= RangeHigh;
}

void TNumIO::setValue(double v) {
  v = qBound(RangeLow, v, RangeHigh);
  setText(FloatMode ? QString::number(v, 'f', Decimals) : QString::number(qint64(v)));
}

namespace {
constexpr int kLogoMargin = 2;
}  // namespace

TLogoButton::TLogoButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TLogoButton::setPicture(const QPixmap& p) {
  picture_ = p;
  updateGeometry();
  update();
}

QRect TLogoButton::pictureRect() const {
  if (picture_.isNull()) return {};
  QRect r(QPoint(0, 0), picture_.deviceIndependentSize().toSize());
  r.moveCenter(rect().center());
  return r;
}

QSize TLogoButton::sizeHint() const {
  const QSize own = picture_.isNull() ? QSize(0, 0) : picture_.deviceIndependentSize().toSize();
  return own + QSize(2 * kLogoMargin, 2 * kLogoMargin);
}

QSize TLogoButton::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TLogoButton::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);  // the flat button itself; it carries no icon
  if (picture_.isNull()) return;
  QPainter g(this);
  g.setClipRect(rect().adjusted(kLogoMargin, kLogoMargin, -kLogoMargin, -kLogoMargin));
  g.drawPixmap(pictureRect().topLeft(), picture_);
}

TRasterLab::TRasterLab(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(120, 34);
  setStyleSheet("background:#101010; color:#ff3030; font: bold 20px monospace; letter-spacing: 3px;");
}

}  // namespace vesk

namespace vesk {
QLabel* BoundLabel(QWidget* w) {
  if (!w || !w->parentWidget()) return nullptr;
  for (QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->buddy() == w) return l;
  return nullptr;
}
}  // namespace vesk
