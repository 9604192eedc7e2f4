#include "frame_dialogs/setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

TFrm_Setup::TFrm_Setup(QWidget* parent)
    : VeskDialog("Frm_Setup", "Programm-Einstellungen", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  GB1 = Named(new QGroupBox(" Allgemein ", body()), "GB1");
  auto* g1 = new QGridLayout(GB1);
  CB_Sprache = Named(new QComboBox(GB1), "CB_Sprache");
  bindLabel(g1, 0, CB_Sprache, "Language");
  CB_Skin = Named(new QComboBox(GB1), "CB_Skin");
  bindLabel(g1, 1, CB_Skin, "Skin");
  CB_help = Named(new QCheckBox("Hilfen anzeigen", GB1), "CB_help");
  CB_Lnk = Named(new QCheckBox("Link", GB1), "CB_Lnk");
  CB_status = Named(new QCheckBox("Statusmeldung", GB1), "CB_status");
  CB_Einzel = Named(new QCheckBox("Einzelparameter", GB1), "CB_Einzel");
  int row = 2;
  for (QCheckBox* c : {CB_help, CB_Lnk, CB_status, CB_Einzel}) g1->addWidget(c, row++, 0, 1, 2);
  v->addWidget(GB1);

  GB_Com = Named(new QGroupBox(" Kommunikationseinstellung ", body()), "GB_Com");
  auto* g2 = new QGridLayout(GB_Com);
  Combo_Port = Named(new QComboBox(GB_Com), "Combo_Port");
  bindLabel(g2, 0, Combo_Port, "Comm-Port");
  Combo_Baud = Named(new QComboBox(GB_Com), "Combo_Baud");
  bindLabel(g2, 1, Combo_Baud, "Baudrate");
  E_Timeout = Named(new QLineEdit(GB_Com), "E_Timeout");
  bindLabel(g2, 2, E_Timeout, "Timeout [ms]");
  E_MinDelay = Named(new QLineEdit(GB_Com), "E_MinDelay");
  bindLabel(g2, 3, E_MinDelay, "MinDelay [ms]")->setVisible(false);
  E_MinDelay->setVisible(false);
  E_USB = Named(new QLineEdit(GB_Com), "E_USB");
  bindLabel(g2, 4, E_USB, "USB-ProdID")->setVisible(false);
  E_USB->setVisible(false);
  v->addWidget(GB_Com);
  connect(okButton(), &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vesk
