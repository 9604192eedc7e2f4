#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/print_sheet.h"
#include "fixtures/app_fixture.h"
#include "model/language.h"
#include "model/settings.h"

namespace vesk {
namespace {

// A master of COUNT numeric parameters from 300 on, plus 110 and the indexed parameter.
std::vector<std::string> masterWith(int count) {
  std::vector<std::string> lines = {"**Druck RX745", "#110", "Motortyp", "@Asynchron", "@Synchron",
                                    "0,0,0,0,0", "0", "1", "1", "7"};
  for (int i = 0; i < count; ++i)
    lines.insert(lines.end(), {"#" + std::to_string(300 + i), "Wert " + std::to_string(i), "0,0,0,0,5", "0",
                               "100", "1", "15"});
  lines.insert(lines.end(), {"#1978;0", "Tabelle 0", "0,0,0,0,5", "0", "100", "1", "15"});
  return lines;
}

// Pages in a PDF written by Qt: one "/Type /Page" object per page ("/Pages" is the tree).
int pdfPages(const std::string& pdf) {
  return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page\\b")));
}

class PrintTest : public test::AppFixture {};

TEST_F(PrintTest, PrintsThroughTheDialogOnAsManyPagesAsTheListNeeds) {
  struct Case {
    const char* what;
    int params;          // numeric parameters in the master
    bool accept;         // the print dialog is accepted
    const char* output;  // PDF file in the work folder
    int pages;           // pages written; 0: no file
    bool error;          // a failure message is shown
  };
  const Case cases[] = {
      {"one page", 5, true, "list.pdf", 1, false},
      {"long list", 100, true, "long.pdf", 2, false},
      {"cancelled", 5, false, "none.pdf", 0, false},
      {"unwritable", 5, true, "no/such/folder/x.pdf", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work.writeLines("Druck.RXV", masterWith(c.params));
    writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=Druck.RXV\r\n");
    TForm1& f = start();
    ASSERT_TRUE(ParamSet.ParamSetValid);
    const std::string pdf = work.file(c.output);
    if (c.accept)
      prompts->modals["PrintDialog1"].push_back([pdf](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(QString::fromStdString(pdf));
        return int(QDialog::Accepted);
      });
    const size_t messages = prompts->messages.size();
    auto* button = f.w<QToolButton>("SB_Print");
    ASSERT_TRUE(button->isEnabled());
    button->click();

    EXPECT_EQ(prompts->modalsShown.back(), "PrintDialog1");
    EXPECT_EQ(std::filesystem::exists(pdf), c.pages > 0);
    if (c.pages > 0) {
      const std::string bytes = test::TempDir::readFile(pdf);
      EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
      EXPECT_EQ(pdfPages(bytes), c.pages);
    }
    ASSERT_EQ(prompts->messages.size(), messages + (c.error ? 1 : 0));
    if (c.error) {
      EXPECT_EQ(prompts->messages.back().type, mtError);
    }
    EXPECT_FALSE(ParamSet.ParamSetModified);
    finish();
  }
}

TEST_F(PrintTest, EveryTextEndsInsideThePrintableWidth) {
  work.writeLines("Druck.RXV", masterWith(5));
  writeSettings("[GLOBAL]\r\nSprache=0\r\nMaster=Druck.RXV\r\n");
  start();
  // Drive texts as long as a drive may send them, and a deep folder for the set.
  for (size_t k = 0; k < session->info.TypeData.size(); ++k) session->info.TypeData[k].Value = "RX745-11 Sonderausf\xC3\xBChrung Typ " + std::string(40, 'W');
  ParamSet.CurrentFile = "/home/techniker/Anlagen/" + std::string(120, 'x') + "/Noname.RXP";
  for (QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter, QPageSize::A5}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(paper));
    printer.setOutputFileName(QString::fromStdString(work.file("fit.pdf")));
    const PrintSheet sheet = PrinterSheet(printer);
    int texts = 0;
    for (const PrintPage& page : LayoutPrintout(session->info, sheet))
      for (const PrintOp& op : page) {
        if (op.rule) continue;
        ++texts;
        const int right = op.x + QFontMetrics(PrintQtFont(op.font), &printer).horizontalAdvance(QString::fromStdString(op.text));
        EXPECT_GE(op.x, 0) << op.text;
        EXPECT_LE(right, sheet.pageWidth) << "paper " << paper << ": " << op.text;
      }
    EXPECT_GT(texts, 10);
  }
}

// The printout's date is written in the window's language, whatever locale the system runs in
// (the tests run in the C locale, which writes "14 Dec 2026").
TEST_F(PrintTest, TheDateIsInTheWindowsLanguage) {
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(work.file("date.pdf")));
  for (const auto& [sprache, pattern] : {std::pair{0, "^\\d\\d\\.\\d\\d\\.\\d\\d$"}, std::pair{1, "^\\d\\d/\\d\\d/\\d{4}$"}}) {
    CfgRec.Sprache = sprache;
    const std::string date = PrinterSheet(printer).date;
    EXPECT_TRUE(QRegularExpression(pattern).match(QString::fromStdString(date)).hasMatch()) << sprache << " " << date;
  }
}

// Printed to a file, the dialog proposes the set's name in the set's folder: a set loaded from a
// folder of its own is printed to "<folder>/<name>.pdf".
TEST_F(PrintTest, PrintToFileProposesTheSetsNameAndFolder) {
  work.writeLines("Druck.RXV", masterWith(3));
  writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=Druck.RXV\r\n");
  TForm1& f = start();
  ASSERT_TRUE(ParamSet.ParamSetValid);
  std::filesystem::create_directories(work.file("sets"));
  ParamSet.CurrentFile = work.file("sets/Lift 3.RXP");  // as a load or save leaves it
  QString proposed = "<no field>";
  prompts->modals["PrintDialog1"].push_back([&](QDialog& d) {
    if (auto* e = d.findChild<QLineEdit*>("filename")) proposed = e->text();
    return int(QDialog::Rejected);
  });
  f.w<QToolButton>("SB_Print")->click();
  EXPECT_EQ(proposed.toStdString(), work.file("sets/Lift 3.pdf"));
}

}  // namespace
}  // namespace vesk
