// Loads the chosen language and writes its texts into every window's captions and hints.
#pragma once

#include "model/language.h"

class QWidget;

namespace vesk {

// Reads the language file again for the chosen language (when there is one), then sets every
// caption and hint of the dialogs and of MAINWINDOW's controls, found by their names. The
// displays that build texts of their own the main window refreshes itself afterwards. Says
// what the section load met.
LanguageLoad ApplyLanguage(QWidget* mainWindow);

}  // namespace vesk
