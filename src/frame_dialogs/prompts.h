// Every modal question, message, file dialog and modal window goes through here, so that
// tests can answer them by script and no test ever waits on a real modal dialog.
#pragma once

#include <functional>
#include <string>

#include "model/message_types.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace vesk {

struct FileDialogRequest {
  std::string defExt;
  std::string filter;      // pairs of description and pattern, separated by "|"
  std::string initialDir;
  std::string title;
  std::string fileName;    // in: proposed name; out: chosen name
  bool open = true;
};

// Answers the prompts; the program's own one shows real dialogs, tests install a script.
class PromptResponder {
 public:
  virtual ~PromptResponder() = default;
  virtual int message(const std::string& text, TMsgDlgType type, unsigned buttons) = 0;
  virtual bool fileDialog(QWidget* owner, FileDialogRequest& request) = 0;
  // Shows a modal window and returns its result (QDialog::Accepted or Rejected).
  virtual int modal(QDialog& dialog) = 0;
  // Asks a question whose answer comes later, through ANSWERED; the caller's loop goes on
  // meanwhile. A responder that knows the answer at once gives it before returning.
  virtual void ask(const std::string& text, TMsgDlgType type, unsigned buttons, std::function<void(int)> answered) {
    answered(message(text, type, buttons));
  }
};

// Installs a responder (nullptr: the real dialogs). Returns the one installed before.
PromptResponder* InstallPromptResponder(PromptResponder* responder);

// While the application is ending, every prompt closes at once as cancelled.
void SetPromptsClosing(bool closing);
bool PromptsClosing();
// The prompts at start-up: they ask again (the installed responder stays; its installer
// owns it).
void ResetPrompts();

int ShowMessage(const std::string& text, TMsgDlgType type, unsigned buttons);
bool ShowFileDialog(QWidget* owner, const std::string& defExt, const std::string& filter,
                    const std::string& initialDir, const std::string& title,
                    std::string& fileName, bool open);
int ShowModal(QDialog& dialog);
// The message box of ShowMessage, modal to every window, without a loop of its own: the loop
// that runs (a recording's) goes on while it is open, and ANSWERED gets the modal result.
void AskMessage(const std::string& text, TMsgDlgType type, unsigned buttons, std::function<void(int)> answered);

// Builds the real message box: captions in German (language 0) or English, buttons, the
// default button (Enter) and the escape button (Esc). The box's result maps to a modal
// result through MessageBoxResult.
QMessageBox* BuildMessageBox(const std::string& text, TMsgDlgType type, unsigned buttons,
                             int sprache, QWidget* parent = nullptr);
int MessageBoxResult(const QMessageBox& box);

// The file an open dialog's choice CHOSEN names: the name as typed when such a file exists
// (a set file may have no extension), else with DEFEXT behind a name that has none.
std::string OpenedFileName(const std::string& chosen, const std::string& defExt);
// Builds the real open or save dialog for REQUEST (the caller runs and frees it).
QFileDialog* BuildFileDialog(QWidget* owner, const FileDialogRequest& request);

// Filter text "desc|pattern|desc|pattern" in the form the Qt file dialog takes.
std::string FileDialogFilterToQt(const std::string& filter);

}  // namespace vesk
