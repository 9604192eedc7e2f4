// The customer logo's "Logo.txt" as the program reads it at start, then the click on the
// logo up to the point where the desktop would be asked to open the target.
#include "fuzz_support.h"
#include "model/text_file.h"
#include "platform/desktop.h"
#include "base/paths.h"

#include <QUrl>
#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool documents = [] {
    fuzz::WriteText("Handbuch.pdf", "%PDF-1.4\n");
    fuzz::WriteText("logo.bmp", "BM");
    return true;
  }();
  (void)documents;
  fuzz::WriteInput("Logo.txt", data, size);
  std::vector<std::string> lines;
  ReadTextLines(ResolveNoCase(fuzz::WorkDir(), "Logo.txt"), lines);
  const std::string target = lines.empty() ? std::string() : lines.front();
  std::string resolved;
  switch (ClassifyOpenTarget(target, fuzz::WorkDir(), &resolved)) {
    case OpenTargetKind::Address:
      if (!QUrl(QString::fromStdString(resolved)).isValid()) std::abort();
      break;
    case OpenTargetKind::Document:
      if (!QUrl::fromLocalFile(QString::fromStdString(resolved)).isLocalFile()) std::abort();
      break;
    case OpenTargetKind::Refused:
      break;
  }
  return 0;
}
