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

namespace {
constexpr int kGlyphPad = 4;  // room for a character drawn beyond its advance (bold, italic)
}  // namespace

void GlyphRow::draw(QPainter& g, const QRectF& box, const QString& text, const QFont& font, const QColor& colour) {
  const qreal ratio = g.device() ? g.device()->devicePixelRatioF() : 1;
  if (!(font == font_) || colour != colour_ || ratio != pixelRatio_) {
    glyphs_.clear();
    font_ = font, colour_ = colour, pixelRatio_ = ratio;
  }
  const QFontMetricsF metrics(font_);
  qreal width = 0;
  for (const QChar c : text) {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) {
      Glyph glyph;
      glyph.advance = metrics.horizontalAdvance(QString(c));
      const QSize size(qCeil(glyph.advance) + 2 * kGlyphPad, qCeil(metrics.height()));
      glyph.picture = QPixmap(size * ratio);
      glyph.picture.setDevicePixelRatio(ratio);
      glyph.picture.fill(Qt::transparent);
      QPainter p(&glyph.picture);
      p.setFont(font_);
      p.setPen(colour_);
      p.drawText(QPointF(kGlyphPad, metrics.ascent()), QString(c));
      it = glyphs_.insert(c, glyph);
    }
    width += it->advance;
  }
  qreal x = box.center().x() - width / 2;
  const qreal y = qRound(box.center().y() - metrics.height() / 2);
  for (const QChar c : text) {
    const Glyph& glyph = glyphs_[c];
    g.drawPixmap(QPointF(qRound(x) - kGlyphPad, y), glyph.picture);
    x += glyph.advance;
  }
}

TMeter::TMeter(QWidget* parent) : QWidget(parent) { setMinimumSize(180, 130); }

void TMeter::setValue(double v) {
  if (v == value_) return;  // the same picture: a live value that stands still costs nothing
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

namespace {
// Where the meter draws: the dial's box, and the angle in degrees of value V on it.
QRectF dialBox(const QWidget& w) { return {10, 10, w.width() - 20.0, (w.height() - 20.0) * 2 - 20}; }
double angleOf(double v, double min, double max) {
  const double span = max - min;
  const double f = span > 0 ? qBound(0.0, (v - min) / span, 1.0) : 0.0;
  return 180 - 180 * f;
}
}  // namespace

TMeter::DialLook TMeter::dialLook() const {
  return {size(), devicePixelRatioF(), min_, max_, low_, high_, palette().color(QPalette::WindowText).rgba(),
          font().family()};
}

void TMeter::drawDial(QPainter& g) const {
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r = dialBox(*this);
  const QRectF arc = r.adjusted(5, 5, -5, -5);
  g.setPen(QPen(QColor(180, 180, 180), 10, Qt::SolidLine, Qt::FlatCap));
  g.drawArc(arc, 180 * 16, -180 * 16);
  const double a0 = angleOf(low_, min_, max_), a1 = angleOf(high_, min_, max_);
  g.setPen(QPen(QColor(0, 160, 0), 10, Qt::SolidLine, Qt::FlatCap));
  g.drawArc(arc, int(a0 * 16), int((a1 - a0) * 16));
  // The range's ends in the window's text colour: readable on a dark skin too.
  g.setPen(QPen(palette().color(QPalette::WindowText), 2));
  g.setFont(labelFont_);
  const double y = r.center().y() + 2;
  g.drawText(QRectF(4, y, 60, 16), Qt::AlignLeft, QString::number(min_));
  g.drawText(QRectF(width() - 64, y, 60, 16), Qt::AlignRight, QString::number(max_));
}

void TMeter::paintEvent(QPaintEvent*) {
  // The dial changes with the range, the band and the look, not with the value: it is kept as a
  // picture, and a live value only draws the needle and its text over it.
  if (const DialLook look = dialLook(); dial_.isNull() || !(look == drawnLook_)) {
    dial_ = QPixmap(size() * look.pixelRatio);
    dial_.setDevicePixelRatio(look.pixelRatio);
    dial_.fill(Qt::transparent);
    labelFont_ = QFont(look.family, 9);
    QPainter d(&dial_);
    drawDial(d);
    drawnLook_ = look;
  }
  QPainter g(this);
  g.drawPixmap(0, 0, dial_);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r = dialBox(*this);
  const QPointF c = r.center();
  const double a = qDegreesToRadians(angleOf(value_, min_, max_));
  const double len = r.width() / 2 - 12;
  // Needle and text in the window's text colour: readable on a dark skin too.
  g.setPen(QPen(palette().color(QPalette::WindowText), 2));
  g.drawLine(c, c + QPointF(len * qCos(a), -len * qSin(a)));
  // The value stands below the needle's pivot, between the range's ends: the needle sweeps
  // only the upper half and never runs through it.
  valueText_.draw(g, QRectF(64, c.y() + 2, width() - 128, 16), QString::number(value_, 'f', MeterDecPlaces) + " " + Caption,
                  labelFont_, palette().color(QPalette::WindowText));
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

TActivityBar::TActivityBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TActivityBar::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const QRect box = rect();
  g.fillRect(box, palette().color(QPalette::Base));
  const QRect inside = box.adjusted(1, 1, -1, -1);
  const int span = maximum() - minimum();
  const int filled = span > 0 ? static_cast<int>(int64_t(inside.width()) * (value() - minimum()) / span) : 0;
  g.fillRect(QRect(inside.topLeft(), QSize(std::clamp(filled, 0, inside.width()), inside.height())),
             palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
  g.setPen(palette().color(QPalette::Mid));
  g.drawRect(box.adjusted(0, 0, -1, -1));
}

TRasterLab::TRasterLab(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // Fixed: a label of another size asks the whole window to lay itself out again at every new
  // text, and a live value brings a new text with nearly every answer. Five digits or dashes
  // fit.
  setFixedSize(120, 34);
  // Its own colours and font, no style sheet: a live value repaints the panel alone, which
  // covers what lies behind it, and is drawn without the style sheet's rules at every text.
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::WindowText, QColor(0xff, 0x30, 0x30));
  setPalette(p);
  setAutoFillBackground(true);
  QFont f("monospace");
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(20);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  setFont(f);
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
