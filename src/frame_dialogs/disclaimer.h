// The agreement shown at the first start; accepting it lets the program run.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vesk {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QPushButton* Button1;  // Cancel, the default button
  QPushButton* Button2;  // Accept

  void Button1Click();
  void Button2Click();
};

extern const char* const kDisclaimerText;

}  // namespace vesk
