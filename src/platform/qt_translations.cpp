/*
 * Puts Qt's own dialog and button texts into the program's language: LocaleOfLanguageName turns a
 * language section's name into a locale code through a fixed table, and InstallQtTranslation loads
 * qtbase_<code> from Qt's translations directory. At most one translator is held at a time, in
 * installed; each install first removes the earlier one through ResetQtTranslation, so calls may
 * repeat in any order.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vesk {

namespace {
// The translator now in the application, or null; it is parented to the application and deleted by
// ResetQtTranslation.
QTranslator* installed = nullptr;
}  // namespace

QString LocaleOfLanguageName(const QString& name) {
  static const struct { const char* name; const char* code; } kNames[] = {
      {"deutsch", "de"},   {"german", "de"},     {"english", "en"},    {"englisch", "en"},
      {"français", "fr"},  {"francais", "fr"},   {"french", "fr"},     {"italiano", "it"},
      {"italian", "it"},   {"español", "es"},    {"espanol", "es"},    {"spanish", "es"},
      {"nederlands", "nl"}, {"dutch", "nl"},     {"polski", "pl"},     {"polish", "pl"},
      {"português", "pt_BR"}, {"portugues", "pt_BR"}, {"čeština", "cs"}, {"cesky", "cs"},
      {"czech", "cs"},     {"magyar", "hu"},     {"hungarian", "hu"},  {"svenska", "sv"},
      {"swedish", "sv"},   {"dansk", "da"},      {"danish", "da"},     {"suomi", "fi"},
      {"finnish", "fi"},   {"türkçe", "tr"},     {"turkce", "tr"},     {"turkish", "tr"},
      {"русский", "ru"},   {"russian", "ru"},    {"українська", "uk"}, {"slovenčina", "sk"},
      {"slovensky", "sk"}, {"norsk", "nn"},      {"中文", "zh_CN"},    {"chinese", "zh_CN"},
      {"日本語", "ja"},    {"japanese", "ja"},   {"한국어", "ko"},     {"korean", "ko"},
  };
  // Case and surrounding spaces don't count: " Deutsch " gives "de".
  const QString key = name.trimmed().toLower();
  for (const auto& n : kNames)
    if (key == QString::fromUtf8(n.name)) return QString::fromLatin1(n.code);
  return {};
}

void ResetQtTranslation() {
  if (!installed) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeTranslator(installed);
  delete installed;
  installed = nullptr;
}

bool InstallQtTranslation(const QString& name, int index) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  ResetQtTranslation();
  QString code = LocaleOfLanguageName(name);
  // An unknown name counts as German only at index 0: an unknown first section gives "de", while
  // the same name at index 1 returns false.
  if (code.isEmpty() && index == 0) code = "de";
  if (code.isEmpty() || code == "en") return code == "en";  // Qt's own texts are English
  auto* t = new QTranslator(app);
  if (!t->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  app->installTranslator(t);
  installed = t;
  return true;
}

}  // namespace vesk
