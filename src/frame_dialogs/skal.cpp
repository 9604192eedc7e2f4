/*
 * Builds the scaling dialog as a grid of four channel blocks, each with a title, a minimum and a
 * maximum number field and two unit labels, and moves values between those fields and the chart
 * axes held in Scales. The caller fills Scales and Units before showing the dialog. FormActivate
 * copies each set axis's range and the units into the fields every time the dialog is shown.
 * B_OkClick writes the fields back into the axes, replots once and closes. Index 0 of every array
 * stays unused, because the loops run from 1 to 4.
 */
#include "frame_dialogs/skal.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "model/global.h"
#include "monitor/scaling.h"
#include "platform/widgets.h"

namespace vesk {

TFrm_skal::TFrm_skal(QWidget* parent) : VeskDialog("Frm_skal", "Frm_skal", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  GB1 = Named(new QGroupBox(QString::fromUtf8("Skalierung der analog Kanäle"), body()), "GB1");
  v->addWidget(GB1);
  auto* g = new QGridLayout(GB1);
  static const char* const titles[5] = {"", "l1", "l2", "l3", "l4"};
  static const char* const minLabels[5] = {"", "sLabel2", "sLabel5", "sLabel8", "sLabel11"};
  static const char* const maxLabels[5] = {"", "sLabel3", "sLabel6", "sLabel9", "sLabel12"};
  static const char* const unitMin[5] = {"", "L1n", "L2n", "L3n", "l4n"};
  static const char* const unitMax[5] = {"", "L1x", "L2x", "l3x", "l4x"};
  // Blocks are three rows (title, min, max) by three columns (label, field, unit): k=1 lands at
  // row 0 col 0, k=2 at row 3 col 0, k=3 at row 0 col 4, and k=4 at row 3 col 4.
  for (int k = 1; k <= 4; ++k) {
    // Channels 1 and 2 on the left, 3 and 4 on the right.
    const int col = k <= 2 ? 0 : 4, row = (k - 1) % 2 * 3;
    ChannelTitles[k] = Named(new QLabel(k == 1 ? "Channel1" : "Kanal1", GB1), titles[k]);
    g->addWidget(ChannelTitles[k], row, col, 1, 3);
    SkalMinFields[k] = Named(new TNumIO(GB1), QString("N%1").arg(2 * k - 1));
    SkalMaxFields[k] = Named(new TNumIO(GB1), QString("N%1").arg(2 * k));
    for (TNumIO* n : {SkalMinFields[k], SkalMaxFields[k]}) {
      n->FloatMode = true;
      n->Decimals = 3;
      // The bounds lie close to the largest double, leaving the fields practically unbounded.
      n->RangeLow = -1.7e308;
      n->RangeHigh = 1.7e308;
      n->setText("0");
    }
    // Eight fields of one look: each says which channel and end of the range it holds.
    SkalMinFields[k]->setAccessibleName(QString("Kanal %1 min.").arg(k));
    SkalMaxFields[k]->setAccessibleName(QString("Kanal %1 max.").arg(k));
    UnitMin[k] = Named(new QLabel(GB1), unitMin[k]);
    UnitMax[k] = Named(new QLabel(GB1), unitMax[k]);
    g->addWidget(Named(new QLabel("min.", GB1), minLabels[k]), row + 1, col);
    g->addWidget(SkalMinFields[k], row + 1, col + 1);
    g->addWidget(UnitMin[k], row + 1, col + 2);
    g->addWidget(Named(new QLabel("max.", GB1), maxLabels[k]), row + 2, col);
    g->addWidget(SkalMaxFields[k], row + 2, col + 1);
    g->addWidget(UnitMax[k], row + 2, col + 2);
  }
  okButton()->setToolTip(QString::fromUtf8("Übernimmt die Änderungen"));
  closeButton()->setToolTip("Beenden ohne speichern");
  connect(okButton(), &QPushButton::clicked, this, &TFrm_skal::B_OkClick);
}

void TFrm_skal::FormActivate() {
  for (size_t k = 1; k <= 4; ++k) {
    // A channel without an axis keeps whatever its fields held before, on first show the "0" from
    // the constructor.
    if (QCPAxis* a = Scales[k]) {
      SkalMinFields[k]->setText(QString::fromStdString(ScaleFieldText(a->range().lower)));
      SkalMaxFields[k]->setText(QString::fromStdString(ScaleFieldText(a->range().upper)));
    }
    // The names follow the channel titles in the language in use.
    SkalMinFields[k]->setAccessibleName(ChannelTitles[k]->text() + " min.");
    SkalMaxFields[k]->setAccessibleName(ChannelTitles[k]->text() + " max.");
    const std::string& unit = Units[k];
    UnitMin[k]->setText(QString::fromStdString(unit));
    UnitMax[k]->setText(QString::fromStdString(unit));
  }
}

void TFrm_skal::B_OkClick() {
  QCustomPlot* plot = nullptr;
  for (size_t k = 1; k <= 4; ++k) {
    QCPAxis* a = Scales[k];
    if (!a) continue;
    // A minimum above the maximum is taken as typed; the scale orders the pair itself.
    a->setRange(ScaleFieldValue(SkalMinFields[k]->text().toStdString()),
                ScaleFieldValue(SkalMaxFields[k]->text().toStdString()));
    // The plot of the last set axis is kept, so the repaint happens once after all ranges are
    // written, not once per axis.
    plot = a->parentPlot();
  }
  // The replot is queued to the event loop rather than drawn at once, and none happens when no
  // axis is set.
  if (plot) plot->replot(QCustomPlot::rpQueuedReplot);
  accept();
}

}  // namespace vesk
