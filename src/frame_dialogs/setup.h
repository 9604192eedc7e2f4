// The settings dialog: language, skin, hints, page switches and the link settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_dialogs/dialog_base.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QKeyEvent;

namespace vesk {

class TCOMManager;

class TFrm_Setup : public VeskDialog {
  Q_OBJECT
 public:
  // PORTS: the registry whose ports the dialog lists (the one the drive session opens them in).
  explicit TFrm_Setup(TCOMManager& ports, QWidget* parent = nullptr);

  // Fills the dialog from the settings each time it is shown.
  void FormActivate() override;
  // Stores the choices, writes the launcher when asked, saves the settings and closes.
  void B_OkClick();
  void CB_SkinChange();
  // Lists the ports present after a fresh look, and CHOSEN as absent when it is not there;
  // selects CHOSEN, else the first item.
  void FillPortList(int32_t chosen);

  bool ServiceFieldsShown = false;
  bool NoComPorts = false;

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

 protected:
  TCOMManager& ports_;

  // The service key "h" on a check box shows or hides the service fields.
  void keyPressEvent(QKeyEvent* e) override;
};

// The serial ports known to the port registry as "COMn  " + " " + friendly name + " " + bus,
// sorted without regard to case.
std::vector<std::string> GetComPortNames(const TCOMManager& ports);

// The desktop entry that starts PROGRAM in WORKFOLDER.
std::string DesktopLauncherText(const std::string& program, const std::string& workFolder);

// Writes a launcher for the program onto the user's desktop; false with a reason on failure.
bool CreateDesktopShortcut(std::string* error = nullptr);

// Saves the settings; a failure is shown to the user. Returns whether the file was written.
bool SaveSettingsOrReport();

}  // namespace vesk
