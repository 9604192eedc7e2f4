// Small display widgets the windows need: an LED, a round gauge, a number field and a
// dot-matrix text display.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QPixmap>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>

class QPainter;

namespace vesk {

// The two LED pictures, 9 x 9 pixels: index 0 dark, index 1 lit.
QPixmap LedImage(int index);

// An LED: a picture that is either the lit or the dark bitmap.
class TLed : public QLabel {
  Q_OBJECT
 public:
  explicit TLed(QWidget* parent = nullptr);
  void setPicture(const QPixmap& p);
  bool isLit() const { return lit_; }
  void setLit(bool on);

 private:
  bool lit_ = false;
  qint64 shown_ = 0;  // cache key of the picture shown
};

// A line of text drawn from pictures of its characters, each drawn once per font and colour:
// a live value's text changes with nearly every answer, and laying it out anew at every repaint
// costs more than all else the widget draws.
class GlyphRow {
 public:
  // Draws TEXT centred in BOX.
  void draw(QPainter& g, const QRectF& box, const QString& text, const QFont& font, const QColor& colour);

 private:
  struct Glyph {
    QPixmap picture;  // the character, drawn kGlyphPad pixels in from the left
    qreal advance = 0;
  };
  QFont font_;
  QColor colour_;
  qreal pixelRatio_ = 0;
  QHash<QChar, Glyph> glyphs_;
};

// A round pointer gauge with a coloured band between two thresholds. A live value repaints it
// only when it changed; the dial (arcs and the range's ends) is drawn once per look.
class TMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TMeter(QWidget* parent = nullptr);
  // Thresholds are held within the range, and the low one not above the high one.
  double MeterMinValue() const { return min_; }
  double MeterMaxValue() const { return max_; }
  double ThresholdLow() const { return low_; }
  double ThresholdHigh() const { return high_; }
  void setMeterMinValue(double v);
  void setMeterMaxValue(double v);
  void setThresholdLow(double v);
  void setThresholdHigh(double v);
  int MeterDecPlaces = 1;
  QString Caption;
  void setValue(double v);
  double value() const { return value_; }
  QSize sizeHint() const override { return {220, 160}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void holdThresholds();
  // What the dial looks like: it is drawn anew only when one of these changed.
  struct DialLook {
    QSize size;
    qreal pixelRatio = 0;
    double min = 0, max = 0, low = 0, high = 0;
    QRgb text = 0;
    QString family;
    bool operator==(const DialLook&) const = default;
  };
  DialLook dialLook() const;
  void drawDial(QPainter& g) const;
  double min_ = 0, max_ = 100, low_ = 0, high_ = 100;
  double value_ = 0;
  DialLook drawnLook_;
  QPixmap dial_;
  QFont labelFont_;  // the range's ends and the value: made with the dial, not at every value
  GlyphRow valueText_;
};

// A number field: integer or fixed-point entry within limits.
class TNumIO : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumIO(QWidget* parent = nullptr);
  bool FloatMode = false;
  int Decimals = 3;
  double RangeLow = -2147483648.0, RangeHigh = 2147483647.0;
  double value() const;
  void setValue(double v);
  // The text as a whole number within the range; false for anything else (no clamping).
  bool wholeValue(int64_t& v) const;
};

// The flat logo button: its picture is drawn at the picture's own size, centred, whatever
// icon size the tool bar gives its buttons; a narrow button clips it instead of shrinking it.
class TLogoButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TLogoButton(QWidget* parent = nullptr);
  void setPicture(const QPixmap& p);
  const QPixmap& picture() const { return picture_; }
  // Where the picture is drawn, in the button's coordinates.
  QRect pictureRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap picture_;
};

// A bar that shows a poll is running: a plain bar, no text, drawn over its whole box in the
// palette's colours. It covers what lies behind it, so moving it repaints the bar alone; the
// style's bar, with its gradients and the page drawn under its rounded corners, costs a poll
// at every move.
class TActivityBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit TActivityBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A text display drawn as lit dots on a dark panel, of one size whatever it shows: a new text
// repaints the panel and leaves the window's layout alone.
class TRasterLab : public QLabel {
  Q_OBJECT
 public:
  explicit TRasterLab(QWidget* parent = nullptr);
};

}  // namespace vesk

namespace vesk {
// The label bound to an edit, combo or list box (its buddy), created beside it.
QLabel* BoundLabel(QWidget* w);
}  // namespace vesk
