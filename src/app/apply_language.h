// Loads the chosen language and writes its texts into every window's captions and hints.
#pragma once

#include "model/language.h"

class QWidget;

namespace vesk {

struct DriveInfo;

// Reads the language file again for the chosen language (when there is one), then sets every
// caption and hint of the dialogs and of MAINWINDOW's controls, found by their names. The
// displays that build texts of their own the main window refreshes itself afterwards. Says
// what the section load met. The type-data captions of INFO follow the language too.
LanguageLoad ApplyLanguage(QWidget* mainWindow, DriveInfo& info);

}  // namespace vesk
