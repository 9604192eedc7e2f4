/*
 * Builds the shared dialog frame: a body widget that each subclass fills with its own layout,
 * above a right-aligned row holding the OK and close buttons. FocusFirstField runs before each
 * showing, and bindLabel puts a label and its field side by side in a grid.
 */
#include "frame_dialogs/dialog_base.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vesk {

VeskDialog::VeskDialog(const QString& objectName, const QString& caption, const QString& okName,
                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(caption);
  // The body takes all spare height (stretch 1), so the button row stays at the bottom when the
  // dialog grows.
  auto* v = new QVBoxLayout(this);
  body_ = new QWidget(this);
  v->addWidget(body_, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  ok_ = Named(new QPushButton("&Ok", this), okName);
  close_ = Named(new QPushButton("B&eenden", this), "B_Ende");
  h->addWidget(ok_);
  h->addWidget(close_);
  v->addLayout(h);
  // Return presses OK unless another button has the focus: a focused button is pressed.
  ok_->setDefault(true);
  // Only the close button is wired here; each subclass connects OK to its own handler.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void VeskDialog::FocusFirstField() {
  QList<QWidget*> fields;
  // Walks the focus chain once round, back to the dialog, keeping only enabled, visible,
  // Tab-reachable widgets inside the body, in chain order.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (body_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
      fields << w;
  if (fields.isEmpty()) return;
  // Chains the last field to OK and OK to close, so Tab leaves the fields for the buttons.
  setTabOrder(fields.back(), ok_);
  setTabOrder(ok_, close_);
  fields.front()->setFocus(Qt::OtherFocusReason);
}

QLabel* VeskDialog::bindLabel(QGridLayout* grid, int row, QWidget* field, const QString& caption, int col) {
  auto* l = Named(new QLabel(caption, field->parentWidget()), field->objectName() + "_Label");
  l->setBuddy(field);
  grid->addWidget(l, row, col);
  grid->addWidget(field, row, col + 1);
  return l;
}

}  // namespace vesk
