// Printing the parameter list: the print dialog, then the laid-out pages drawn on the printer.
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <optional>

#include "app/main_window.h"
#include "app/print_sheet.h"
#include "param/print_list.h"
#include "base/paths.h"
#include "model/global.h"
#include "model/settings.h"
#include "model/text_file.h"

namespace vesk {

QFont PrintQtFont(PrintFont which) {
  QFont f(which == PrintFont::Rows ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
  f.setStyleHint(which == PrintFont::Rows ? QFont::TypeWriter : QFont::SansSerif);
  f.setFixedPitch(which == PrintFont::Rows);
  f.setPointSize(PrintFontPoints(which));
  return f;
}

PrintSheet PrinterSheet(QPrinter& printer) {
  const QLocale locale = QLocale::system();
  PrintSheet sheet;
  sheet.pageWidth = printer.width();
  sheet.pageHeight = printer.height();
  sheet.ppi = printer.logicalDpiY();
  // The date in the window's language, whatever language the system runs in.
  const QLocale language(CfgRec.Sprache == 0 ? QLocale::German : QLocale::English,
                         CfgRec.Sprache == 0 ? QLocale::Germany : QLocale::UnitedKingdom);
  sheet.date = language.toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  sheet.decimalSeparator = locale.decimalPoint().toStdString();
  // Measured as the painter on this printer draws: a text that would run past the printable
  // width is placed or cut so that it does not.
  QPrinter* device = &printer;
  sheet.textWidth = [device](PrintFont font, const std::string& text) {
    return QFontMetrics(PrintQtFont(font), device).horizontalAdvance(QString::fromStdString(text));
  };
  return sheet;
}

namespace {

void drawPage(QPainter& painter, const PrintPage& page) {
  std::optional<PrintFont> current;
  for (const PrintOp& op : page) {
    if (op.rule) {
      painter.fillRect(op.x, op.y, op.width, 2, Qt::black);
      continue;
    }
    if (current != op.font) {
      painter.setFont(PrintQtFont(op.font));
      current = op.font;
    }
    // The layout places a text by its top-left corner; QPainter by its baseline.
    painter.drawText(op.x, op.y + painter.fontMetrics().ascent(), QString::fromStdString(op.text));
  }
}

}  // namespace

void TForm1::SB_PrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  // Printed to a file, the set is named as its file is, in its folder.
  const std::string& set = ParamSet.CurrentFile;
  const std::string stem = FileNamePart(set).substr(0, FileNamePart(set).rfind('.'));
  printer.setDocName(QString::fromStdString(stem));
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName("PrintDialog1");
  if (auto* file = dialog.findChild<QLineEdit*>("filename"); file && !stem.empty())
    file->setText(QString::fromStdString(JoinPath(FolderPart(set), stem + ".pdf")));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);  // every page is printed
  if (ShowModal(dialog) != QDialog::Accepted) return;

  QPainter painter;
  if (!painter.begin(&printer)) {
    MessageDialog("Printer selected is not valid", mtError, mbOKOnly);
    return;
  }
  const std::vector<PrintPage> pages = LayoutPrintout(session_.info, PrinterSheet(printer));
  painter.setPen(Qt::black);
  bool ok = true;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    if (i > 0) ok = printer.newPage();
    if (ok) drawPage(painter, pages[i]);
  }
  ok = painter.end() && ok;
  if (!ok) MessageDialog("Printing failed", mtError, mbOKOnly);
}

}  // namespace vesk
