// Shared pieces of the program's dialogs: named components and the OK / close button row.
#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vesk {

template <class T>
T* Named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

// A dialog with an OK button (named okName) and a close button "B_Ende" at the bottom.
class VeskDialog : public QDialog {
  Q_OBJECT
 public:
  VeskDialog(const QString& objectName, const QString& caption, const QString& okName,
             QWidget* parent);
  // Sets the dialog up for one showing; runs each time the dialog is shown.
  virtual void FormActivate() {}
  // Puts the buttons after the fields in the Tab order and the focus on the first field, so
  // the dialog opens where the user works; FormActivate may move it on.
  void FocusFirstField();

  QPushButton* okButton() const { return ok_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  QWidget* body() const { return body_; }
  // Adds a field with its bound label in row ROW of GRID.
  QLabel* bindLabel(QGridLayout* grid, int row, QWidget* field, const QString& caption, int col = 0);

 private:
  QWidget* body_;
  QPushButton* ok_;
  QPushButton* close_;
};

}  // namespace vesk
