// The parameterisation dialogs: edit dialog, master selection, motor data, info text,
// motor database and the help-picture window.
#pragma once

#include <array>

#include "frame_dialogs/dialog_base.h"
#include "model/global.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace vesk {

class TForm_Edit : public VeskDialog {
  Q_OBJECT
 public:
  explicit TForm_Edit(QWidget* parent = nullptr);
  // Edits data set 1 of the description under the description cursor.
  void FormActivate() override;
  void B_OKClick();
  // The layout for a numeric or a text parameter, chosen by the caller before showing.
  void SetNumericGeometry(bool numeric);
  // Whether the description is edited as a number (else by its choice texts).
  static bool EditsAsNumber(const TParamDesc& d);
  QWidget* P1;
  QGroupBox* GB1;
  QLabel *Label2, *Label4, *Label5, *Label6;
  QComboBox* Combo_Satz1;
  QLineEdit* N_Satz1;
  QLabel *L_min, *L_Max, *L_fac;
  QFrame *BL1, *BL2, *BL3;
};

class TForm2 : public VeskDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  // Lists the master files of the work folder.
  void FormActivate() override;
  void B_OkClick();
  void B_EndeClick();
  QWidget* Panel1;
  QGroupBox* GB;
  QComboBox* CB_Master;
};

class TF_motDat : public VeskDialog {
  Q_OBJECT
 public:
  explicit TF_motDat(QWidget* parent = nullptr);
  void FormActivate() override;
  void B_OkClick();
  void B_rechneClick();
  QGroupBox* gb1;
  std::array<QLineEdit*, 6> E{};     // E_130 ...: "n -- Name"
  std::array<QLineEdit*, 6> EW{};    // EW_130 ...: values
  std::array<QLabel*, 6> Lmin{};
  std::array<QLabel*, 6> Lmax{};
  QLineEdit* E_cosphi;
  QCheckBox* CB_RS;
  QPushButton* B_rechne;

 private:
  // The value texts as the opening showed them: a field still showing its text keeps the
  // raw value it came from, so OK changes nothing the user did not touch.
  std::array<QString, 6> shown_{};
};

class TF_Info : public VeskDialog {
  Q_OBJECT
 public:
  explicit TF_Info(QWidget* parent = nullptr);
  void FormActivate() override;
  void B_OKClick();
  QPlainTextEdit* Memo;
};

class TFrm_Mot : public VeskDialog {
  Q_OBJECT
 public:
  explicit TFrm_Mot(QWidget* parent = nullptr);
  void FormActivate() override;
  // Applies the chosen motor's data to the set and closes.
  void B_OKClick();
  QListWidget* LB_Motor;
  QLabel *Lab1, *Lab2;
};

// Shown modeless; no buttons, closed by its close box.
class TFrm_Hint : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Hint(QWidget* parent = nullptr);
  QLabel* HintImage;
  // Shows PICTURE for parameter NUMBER beside the main window; false when it cannot be loaded.
  bool ShowPicture(const std::string& path, int number, std::string* error = nullptr);
};

// Marks the set as changed, with " *" on the main window's caption.
void MarkSetModified(QWidget* mainWindow);

}  // namespace vesk
