// Small display widgets the windows need: an LED, a round gauge, a number field and a
// dot-matrix text display.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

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
};

// A round pointer gauge with a coloured band between two thresholds.
class TMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TMeter(QWidget* parent = nullptr);
  double MeterMinValue = 0, MeterMaxValue = 100;
  double ThresholdLow = 0, ThresholdHigh = 100;
  int MeterDecPlaces = 1;
  QString Caption;
  void setValue(double v);
  double value() const { return value_; }
  QSize sizeHint() const override { return {220, 160}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double value_ = 0;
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
};

// A text display drawn as lit dots on a dark panel.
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
