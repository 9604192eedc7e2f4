/*
 * Shows the licence agreement in a fixed-size, read-only text box with Cancel on the left and
 * Accept on the right. Accept sets Frame.DisclaimerAccepted and then accepts the dialog. Cancel,
 * the default button, only rejects and leaves the flag as it was. No other code path in the dialog
 * changes the flag.
 */
#include "frame_dialogs/disclaimer.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/global.h"

namespace vesk {

// One plain-text block converted with QString::fromUtf8; its paragraphs are separated by blank
// lines ("\n\n"), which the read-only box shows as they stand.
const char* const kDisclaimerText =
    "Orvanta Kembarune service software for the RX745 and PNV745 elevator drives\n"
    "Software licence agreement - please read carefully\n\n"
    "1. No warranty. The software is provided \"as is\". Orvanta Drives gives no warranty of any "
    "kind, express or implied, including but not limited to merchantability, fitness for a "
    "particular purpose and freedom from defects. The whole risk as to the quality and "
    "performance of the software lies with you.\n\n"
    "2. Limitation of liability. In no event shall Orvanta Drives or its suppliers be liable "
    "for any damages whatsoever, including damage to persons or property, loss of profit, "
    "interruption of operation or loss of data, arising out of the use of or the inability to "
    "use the software, even if advised of the possibility of such damages. Parameter changes "
    "made with this software alter the behaviour of an elevator installation; they must only "
    "be made by qualified personnel, and the installation must be checked before it is "
    "returned to service.\n\n"
    "3. Third-party software. The software was built with licensed software of other makers. "
    "Their terms apply to those components in addition to this agreement.\n\n"
    "4. Export control. The software may be subject to export control laws. You shall not "
    "export or re-export it in violation of any applicable law or regulation.\n\n"
    "5. Restrictions. You may not rent, lease, lend, modify, translate, adapt, decompile, "
    "disassemble or otherwise reverse engineer the software, except where applicable law "
    "expressly permits it despite this limitation.\n\n"
    "6. Governing law. This agreement is governed by the laws of the country in which "
    "Orvanta Drives has its registered office; the courts of that place have jurisdiction.\n\n"
    "By pressing \"Accept\" you agree to be bound by the terms of this agreement.";

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName("Form3");
  setWindowTitle("Disclaimer");
  // A fixed size keeps the window from growing: a long agreement scrolls inside the text box
  // instead.
  setFixedSize(626, 371);
  auto* v = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  // Read-only: the text can still be selected, copied and scrolled, but not changed.
  Memo1->setReadOnly(true);
  Memo1->setPlainText(QString::fromUtf8(kDisclaimerText));
  v->addWidget(Memo1);
  auto* h = new QHBoxLayout;
  Button1 = new QPushButton("Cancel", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Accept", this);
  Button2->setObjectName("Button2");
  // Return presses Cancel, unless the user moved the focus to Accept: a focused button is
  // the one Return presses.
  Button1->setDefault(true);
  // Both buttons are auto-default, so whichever one holds the focus is the one Return presses.
  Button1->setAutoDefault(true);
  Button2->setAutoDefault(true);
  h->addWidget(Button1);
  // The stretch pushes Cancel to the left edge and Accept to the right edge.
  h->addStretch(1);
  h->addWidget(Button2);
  v->addLayout(h);
  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

void TForm3::Button1Click() { reject(); }

void TForm3::Button2Click() {
  // The flag is set before accept(), so anything that reacts to the dialog finishing already sees
  // it set.
  Frame.DisclaimerAccepted = true;
  accept();
}

}  // namespace vesk
