// Qt's own texts (file and print dialogs, standard buttons) in the program's language, from
// the distribution's Qt translation files.
#pragma once

#include <QString>

namespace vesk {

// The locale code ("de", "en", ...) of a language section named NAME in the language file;
// empty for a name this table does not know.
QString LocaleOfLanguageName(const QString& name);

// Installs Qt's translation for the language named NAME (language INDEX of the file; the
// first one counts as German when its name is not known, as the message dialog's captions
// do). Removes the earlier one. Returns false when no translation file was found.
bool InstallQtTranslation(const QString& name, int index);

// Removes the installed translation: Qt's own texts in English again.
void ResetQtTranslation();

}  // namespace vesk
