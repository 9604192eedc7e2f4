/*
 * Builds six parameter dialogs in code, laying out each one's child widgets and giving each child
 * an object name through Named. Five of them derive from VeskDialog and place their content in its
 * body(). TFrm_Hint is a plain QDialog with a single centred image label. The two helpers in the
 * anonymous namespace make the sunken boxed frames that TForm_Edit uses to show its minimum,
 * maximum and factory values, each with a right-aligned label inside.
 */
#include "param/param_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vesk {

namespace {
// A boxed, sunken frame with no layout of its own yet; inBevel gives it one.
QFrame* bevel(QWidget* parent, const QString& name) {
  auto* f = Named(new QFrame(parent), name);
  f->setFrameShape(QFrame::Box);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}
// Call this once per frame: the frame takes its single label through this layout, and the 4-pixel
// side margins keep the text off the frame's border.
QLabel* inBevel(QFrame* frame, const QString& name) {
  auto* l = Named(new QLabel(frame), name);
  auto* h = new QHBoxLayout(frame);
  h->setContentsMargins(4, 1, 4, 1);
  h->addWidget(l);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}
}  // namespace

TForm_Edit::TForm_Edit(QWidget* parent) : VeskDialog("Form_Edit", "Parametereinstellung", "B_OK", parent) {
  auto* v = new QVBoxLayout(body());
  P1 = Named(new QWidget(body()), "P1");
  v->addWidget(P1);
  auto* pv = new QVBoxLayout(P1);
  GB1 = Named(new QGroupBox(P1), "GB1");
  GB1->setAlignment(Qt::AlignHCenter);
  pv->addWidget(GB1);
  auto* g = new QGridLayout(GB1);
  Label2 = Named(new QLabel(QString::fromUtf8("Für Parameter:"), GB1), "Label2");
  // Rows 0 to 2 span both columns, so the caption, combo and value field stretch over the
  // label/frame pairs in rows 3 to 5.
  g->addWidget(Label2, 0, 0, 1, 2);
  Combo_Satz1 = Named(new QComboBox(GB1), "Combo_Satz1");
  Combo_Satz1->setToolTip(QString::fromUtf8("Wählen Sie den Parameterwert."));
  g->addWidget(Combo_Satz1, 1, 0, 1, 2);
  N_Satz1 = Named(new QLineEdit("0", GB1), "N_Satz1");
  QFont bold = N_Satz1->font();
  bold.setBold(true);
  N_Satz1->setFont(bold);
  N_Satz1->setAlignment(Qt::AlignRight);
  g->addWidget(N_Satz1, 2, 0, 1, 2);
  Label4 = Named(new QLabel("Min.Wert:", GB1), "Label4");
  Label5 = Named(new QLabel("Max.Wert:", GB1), "Label5");
  Label6 = Named(new QLabel("Werkseinstellung:", GB1), "Label6");
  BL1 = bevel(GB1, "BL1");
  BL2 = bevel(GB1, "BL2");
  BL3 = bevel(GB1, "BL3");
  L_min = inBevel(BL1, "L_min");
  L_Max = inBevel(BL2, "L_Max");
  L_fac = inBevel(BL3, "L_fac");
  g->addWidget(Label4, 3, 0);
  g->addWidget(BL1, 3, 1);
  g->addWidget(Label5, 4, 0);
  g->addWidget(BL2, 4, 1);
  g->addWidget(Label6, 5, 0);
  g->addWidget(BL3, 5, 1);
  // As the default button, OK is triggered when Enter is pressed anywhere in the dialog.
  okButton()->setDefault(true);
  resize(360, 292);
}

TForm2::TForm2(QWidget* parent) : VeskDialog("Form2", "Master", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  Panel1 = Named(new QWidget(body()), "Panel1");
  v->addWidget(Panel1);
  auto* pv = new QVBoxLayout(Panel1);
  GB = Named(new QGroupBox(Panel1), "GB");
  pv->addWidget(GB);
  auto* gv = new QVBoxLayout(GB);
  CB_Master = Named(new QComboBox(GB), "CB_Master");
  CB_Master->setEditable(true);
  // The user can type into the combo box to pick a master, but NoInsert keeps typed text from
  // being added to the list.
  CB_Master->setInsertPolicy(QComboBox::NoInsert);
  CB_Master->setMinimumWidth(420);
  gv->addWidget(CB_Master);
}

TF_motDat::TF_motDat(QWidget* parent) : VeskDialog("F_motDat", "Einstellung", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  gb1 = Named(new QGroupBox(" Motor ESB-Daten", body()), "gb1");
  v->addWidget(gb1);
  auto* g = new QGridLayout(gb1);
  // These are indexed by k alongside kNumbers, so kNumbers may hold at most six numbers. The
  // differing capitals are the object names as they stand.
  static const char* const maxNames[6] = {"Lmax130", "LMax131", "LMax133", "Lmax134", "LMax135", "Lmax136"};
  for (size_t k = 0; k < kNumbers.size(); ++k) {
    const QString n = QString::number(kNumbers[k]);
    // The read-only field shows the number and the editable EW field its value; both object names
    // carry the number after the prefix.
    E[k] = Named(new QLineEdit(n, gb1), "E_" + n);
    E[k]->setReadOnly(true);
    E[k]->setMinimumWidth(300);
    EW[k] = Named(new QLineEdit(gb1), "EW_" + n);
    EW[k]->setAlignment(Qt::AlignRight);
    Lmin[k] = Named(new QLabel("min: ", gb1), "Lmin" + n);
    Lmax[k] = Named(new QLabel("max: ", gb1), maxNames[k]);
    g->addWidget(E[k], int(k), 0);
    g->addWidget(EW[k], int(k), 1);
    g->addWidget(Lmin[k], int(k), 2);
    g->addWidget(Lmax[k], int(k), 3);
  }
  // Only the first row gets a full caption after the loop; the other rows keep just their number.
  E[0]->setText("130 -- Statorwiderstand (Rs) [Ohm]");
  // The default 0.86 is the top of the range ComputeMotorData accepts (0.699 to 0.86).
  E_cosphi = Named(new QLineEdit("0.86", gb1), "E_cosphi");
  // The cos phi row and the check box row come directly below the six value rows.
  bindLabel(g, 6, E_cosphi, "cos phi");
  CB_RS = Named(new QCheckBox(gb1), "CB_RS");
  g->addWidget(CB_RS, 7, 0, 1, 2);
  B_rechne = Named(new QPushButton("Berechnen", gb1), "B_rechne");
  g->addWidget(B_rechne, 7, 3);
}

TF_Info::TF_Info(QWidget* parent) : VeskDialog("F_Info", "Info", "B_OK", parent) {
  auto* v = new QVBoxLayout(body());
  Memo = Named(new QPlainTextEdit(body()), "Memo");
  // With false, Tab types a tab character into the text instead of moving focus.
  Memo->setTabChangesFocus(false);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(Memo);
  resize(520, 380);
}

TFrm_Mot::TFrm_Mot(QWidget* parent) : VeskDialog("Frm_Mot", "Motor", "B_OK", parent) {
  auto* g = new QGridLayout(body());
  LB_Motor = Named(new QListWidget(body()), "LB_Motor");
  auto* bound = Named(new QLabel("LB_Motor", body()), "LB_Motor_Label");
  bound->setBuddy(LB_Motor);
  g->addWidget(bound, 0, 0);
  g->addWidget(LB_Motor, 1, 0);
  Lab1 = Named(new QLabel(body()), "Lab1");
  Lab2 = Named(new QLabel(body()), "Lab2");
  Lab1->setWordWrap(true);
  Lab2->setWordWrap(true);
  g->addWidget(Lab1, 2, 0);
  g->addWidget(Lab2, 3, 0);
}

TFrm_Hint::TFrm_Hint(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Hint");
  auto* v = new QVBoxLayout(this);
  // Zero margins let the image fill the whole dialog.
  v->setContentsMargins(0, 0, 0, 0);
  HintImage = Named(new QLabel(this), "HintImage");
  HintImage->setAlignment(Qt::AlignCenter);
  v->addWidget(HintImage);
}

}  // namespace vesk
