/*
 * Decides whether a target named in a data file may be opened with the desktop, and opens it.
 * ClassifyOpenTarget sorts the trimmed text into a web or mail address, an existing document, or a
 * refusal, and hands back the URL or absolute path. OpenTarget opens only what that classification
 * returns. For documents, isProgram is the last filter: anything the system could run, judged by
 * its executable bit, its MIME type or its suffix, is refused.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace vesk {

namespace {
bool isProgram(const QFileInfo& fi) {
  // A directory is refused along with executables, so only regular documents reach the desktop.
  if (fi.isExecutable() || fi.isDir()) return true;
  static const char* const kRefused[] = {
      "application/x-executable", "application/x-sharedlib", "application/x-shellscript",
      "application/x-desktop", "application/x-ms-dos-executable", "application/x-msdownload",
      "application/vnd.microsoft.portable-executable", "application/x-perl", "application/x-python",
      "application/x-ruby", "application/java-archive", "application/x-java-jnlp-file",
      "application/x-msi", "application/x-bat"};
  // inherits also matches types derived from these in the MIME hierarchy, so a subtype of a
  // refused type is refused as well.
  const QMimeType mt = QMimeDatabase().mimeTypeForFile(fi);
  for (const char* r : kRefused)
    if (mt.inherits(r)) return true;
  // The suffix check catches files the MIME database does not recognise; "setup.EXE" is lowered to
  // "exe" first.
  const QString suffix = fi.suffix().toLower();
  for (const char* s : {"exe", "com", "bat", "cmd", "lnk", "desktop", "sh", "msi", "scr", "pif", "vbs", "js", "jar", "py"})
    if (suffix == s) return true;
  return false;
}
}  // namespace

OpenTargetKind ClassifyOpenTarget(const std::string& target, const std::string& baseFolder,
                                  std::string* resolved) {
  const QString t = QString::fromStdString(target).trimmed();
  if (t.isEmpty()) return OpenTargetKind::Refused;
  const QString lower = t.toLower();
  if (lower.startsWith("http://") || lower.startsWith("https://") || lower.startsWith("mailto:")) {
    const QUrl url(t, QUrl::StrictMode);
    // A mail address has no host, but a web address without one is refused.
    if (!url.isValid() || (url.host().isEmpty() && !lower.startsWith("mailto:"))) return OpenTargetKind::Refused;
    if (resolved) *resolved = url.toString().toStdString();
    return OpenTargetKind::Address;
  }
  if (lower.startsWith("www.")) {
    const QUrl url("https://" + t, QUrl::StrictMode);
    if (!url.isValid()) return OpenTargetKind::Refused;
    if (resolved) *resolved = url.toString().toStdString();
    return OpenTargetKind::Address;
  }
  if (lower.contains("://")) return OpenTargetKind::Refused;  // no other schemes
  QString path = t;
  // Backslashes become slashes, so "docs\manual.pdf" with the base folder "/data" resolves to
  // "/data/docs/manual.pdf".
  path.replace('\\', '/');
  QFileInfo fi(path);
  if (fi.isRelative()) fi = QFileInfo(QString::fromStdString(baseFolder) + "/" + path);
  if (!fi.exists() || !fi.isFile() || isProgram(fi)) return OpenTargetKind::Refused;
  if (resolved) *resolved = fi.absoluteFilePath().toStdString();
  return OpenTargetKind::Document;
}

bool OpenTarget(const std::string& target, const std::string& baseFolder) {
  std::string resolved;
  switch (ClassifyOpenTarget(target, baseFolder, &resolved)) {
    case OpenTargetKind::Address:
      return QDesktopServices::openUrl(QUrl(QString::fromStdString(resolved)));
    case OpenTargetKind::Document:
      return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolved)));
    case OpenTargetKind::Refused:
      break;
  }
  return false;
}

}  // namespace vesk
