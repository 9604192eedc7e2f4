// The settings dialog: language, skin, hints, page switches and the link settings.
#pragma once

#include "frame_dialogs/dialog_base.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace vesk {

class TFrm_Setup : public VeskDialog {
  Q_OBJECT
 public:
  explicit TFrm_Setup(QWidget* parent = nullptr);

  QGroupBox* GB1;
  QComboBox* CB_Sprache;
  QComboBox* CB_Skin;
  QCheckBox* CB_help;
  QCheckBox* CB_Lnk;
  QCheckBox* CB_status;
  QCheckBox* CB_Einzel;
  QGroupBox* GB_Com;
  QComboBox* Combo_Port;
  QComboBox* Combo_Baud;
  QLineEdit* E_Timeout;
  QLineEdit* E_MinDelay;
  QLineEdit* E_USB;
};

}  // namespace vesk
