// The program's ten windows, created once at start in this order and kept for the run.
#pragma once

#include <QStringList>

class QObject;

namespace vesk {

class DriveSession;
class TForm1;
class TFrm_Setup;
class TForm_Edit;
class TForm2;
class TF_motDat;
class TF_Info;
class TFrm_Mot;
class TFrm_skal;
class TFrm_Hint;
class TForm3;

struct AppWindows {
  TForm1* Form1 = nullptr;
  TFrm_Setup* Frm_Setup = nullptr;
  TForm_Edit* Form_Edit = nullptr;
  TForm2* Form2 = nullptr;
  TF_motDat* F_motDat = nullptr;
  TF_Info* F_Info = nullptr;
  TFrm_Mot* Frm_Mot = nullptr;
  TFrm_skal* Frm_skal = nullptr;
  TFrm_Hint* Frm_Hint = nullptr;
  TForm3* Form3 = nullptr;
};
extern AppWindows Windows;

// Creates the ten windows in order, the main window holding SESSION (its creation step runs
// with ARGS).
void CreateWindows(DriveSession& session, const QStringList& args);
// Frees them in reverse order.
void DestroyWindows();

// The program's start-up state while no window exists: every lower layer's reset
// (ResetGlobals), then the look (the platform's font, no skin), Qt's language, the prompts and
// the windows' own recording state.
void ResetProgram();

// From now on SIGTERM, SIGINT and SIGHUP end the program as a close would: a running
// operation ends as if cancelled, then the main window closes and the settings are written.
// The watcher lives as long as OWNER.
void WatchEndSignals(QObject* owner);

// The program entry: creates the windows and runs the message loop.
int ProgramMain(int argc, char** argv);

}  // namespace vesk
