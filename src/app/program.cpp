#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTimer>

#include "app/main_window.h"
#include "app/windows.h"
#include "platform/memory.h"
#include "frame_dialogs/disclaimer.h"
#include "frame_dialogs/prompts.h"
#include "frame_dialogs/setup.h"
#include "model/global.h"
#include "frame_dialogs/skal.h"
#include "frame_dialogs/param_dialogs.h"
#include "platform/end_signals.h"
#include "platform/qt_translations.h"
#include "platform/skins.h"
#include "drive/drive_session.h"
#include "drive/reset.h"

namespace vesk {

AppWindows Windows;

namespace {
// The application's font as the platform gave it, before the windows set theirs.
const QFont& platformFont() {
  static const QFont font = QApplication::font();
  return font;
}
}  // namespace

void CreateWindows(DriveSession& session, const QStringList& args) {
  // The windows are laid out for an 8-point text, as the drive maker's program shows them;
  // with the larger desktop default the measurement page would not fit the window's width.
  QFont font = platformFont();
  if (font.pointSizeF() > 8) {
    font.setPointSizeF(8);
    QApplication::setFont(font);
  }
  Windows.Form1 = new TForm1(session);
  Windows.Form1->FormCreate(args);
  QWidget* owner = Windows.Form1;
  Windows.Frm_Setup = new TFrm_Setup(session.SerCom.Registry(), owner);
  Windows.Form_Edit = new TForm_Edit(owner);
  Windows.Form2 = new TForm2(owner);
  Windows.F_motDat = new TF_motDat(owner);
  Windows.F_Info = new TF_Info(owner);
  Windows.Frm_Mot = new TFrm_Mot(owner);
  Windows.Frm_skal = new TFrm_skal(owner);
  Windows.Frm_Hint = new TFrm_Hint(owner);
  Windows.Form3 = new TForm3(owner);
}

void DestroyWindows() {
  delete Windows.Form1;  // owns the dialogs
  Windows = {};
  SetPromptsClosing(false);
}

void ResetProgram() {
  ResetGlobals();
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setFont(platformFont());
  ResetSkins();
  ResetQtTranslation();
  ResetPrompts();
}

void WatchEndSignals(QObject* owner) {
  auto* watcher = new EndSignals(owner);
  QObject::connect(watcher, &EndSignals::received, watcher, [] {
    if (Windows.Form1) Windows.Form1->EndOnSignal();
  });
}

// Start-up is over (every start-up step done, every message of it answered): said by making
// the file the environment names, for whatever started the program and waits for that (the
// tests that launch it); without the variable nothing is written.
void MarkStartupDone() {
  const QString path = qEnvironmentVariable("ORVANTA_KEMBARUNE_STARTED_FILE");
  if (!path.isEmpty()) QFile(path).open(QIODevice::WriteOnly);
}

int ProgramMain(int argc, char** argv) {
  ReturnLargeBlocksToSystem();
  QApplication app(argc, argv);
  app.setApplicationName("Orvanta Kembarune");
  // The drive session lives as long as the program: made here with the system's clock, the view
  // the main window fills in and the machine's COM port registry, and handed to the window.
  SteadyClock clock;
  DriveView view;
  TCOMManager ports = MachineCOMManager();
  DriveSession session(clock, view, ports);
  CreateWindows(session, QCoreApplication::arguments());
  WatchEndSignals(&app);
  Windows.Form1->show();
  QTimer::singleShot(0, Windows.Form1, [] {
    Windows.Form1->FormActivate();
    MarkStartupDone();
  });
  const int rc = app.exec();
  DestroyWindows();
  return rc;
}

}  // namespace vesk
