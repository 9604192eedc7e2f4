// window-shots: starts the main window with the shipped data, shows every page in every skin
// (and the settings dialog), saves a picture of each, and checks that no label, button, list
// or tab caption is cut: each gets at least its size hint and lies inside its parent, the
// window keeps its width, and its minimum width stays within the design width. On a screen
// smaller than the design size (--screen 1024x768) the window lies within the screen's
// available area, no control outside the scrolled pages reaches off it, and the pages scroll.
//
// Every visible scroll bar of the window is listed too: a page that needs one does not fit.
//
//   window-shots --data DIR --out DIR [--xvfb] [--screen WIDTHxHEIGHT] [--lang 0|1]
//
// --lang chooses the language (0 German, the default, 1 English).
//
// With --xvfb it starts its own X server and runs on the real xcb platform. Exit code 0 when
// nothing is cut, 1 when something is (each listed), 77 when no X server could be started.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/main_window.h"
#include "app/windows.h"
#include "drive/drive_session.h"
#include "frame_dialogs/prompts.h"
#include "frame_dialogs/setup.h"
#include "platform/skins.h"
#include "xvfb.h"

namespace {

using namespace vesk;

constexpr int kDesignWidth = 1040;

// Answers every prompt at once and remembers it: the start must not ask anything.
class QuietPrompts : public PromptResponder {
 public:
  QStringList asked;
  int message(const std::string& text, TMsgDlgType, unsigned) override {
    asked << QString::fromStdString(text);
    return mrOk;
  }
  bool fileDialog(QWidget*, FileDialogRequest&) override { return false; }
  int modal(QDialog& d) override {
    asked << d.objectName();
    return 0;
  }
};

void settle(int ms = 150) {
  for (int waited = 0; waited < ms; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  QCoreApplication::processEvents();
}

// What the widget must show in full, or empty when it shows no text of its own.
QString shownText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* t = qobject_cast<QTabBar*>(w)) return t->count() > 0 ? t->tabText(0) : QString();
  return {};
}

QSize neededSize(QWidget* w) {
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // The closed list shows its current entry: that one must fit.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.currentText = c->currentText();
    const QFontMetrics fm = c->fontMetrics();
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                        QSize(fm.horizontalAdvance(c->currentText()), fm.height()), c);
  }
  if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap()) return {0, l->heightForWidth(l->width())};
  return w->sizeHint();
}

void checkClipping(QWidget* root, const QString& where, QStringList& problems) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != root) continue;
    const QString text = shownText(w).remove('&').trimmed();
    if (text.isEmpty()) continue;
    const QSize need = neededSize(w);
    const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    if (w->width() < need.width() || w->height() < need.height())
      problems << QString("%1: %2 \"%3\" is %4x%5, needs %6x%7")
                      .arg(where, name, text.left(40)).arg(w->width()).arg(w->height()).arg(need.width()).arg(need.height());
    if (QWidget* p = w->parentWidget(); p && !w->isWindow() && !p->rect().contains(w->geometry()))
      problems << QString("%1: %2 \"%3\" reaches outside %4").arg(where, name, text.left(40), p->objectName());
  }
}

// The window within the screen's available area; every control outside the scrolled pages
// (the tool bar's) on the screen. The pages' controls lie within the pages (checked with the
// clipping), which scroll where the window is smaller than they are.
void checkOnScreen(QWidget& window, QWidget* pages, const QRect& avail, const QString& where, QStringList& problems) {
  if (!avail.contains(window.frameGeometry()))
    problems << QString("%1: the window at %2,%3 %4x%5 reaches off the screen's %6x%7")
                    .arg(where).arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                    .arg(avail.width()).arg(avail.height());
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window || pages->isAncestorOf(w)) continue;
    const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!avail.contains(global))
      problems << QString("%1: %2 lies off the screen").arg(where, w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
  }
}

void checkScrollBars(QWidget& window, const QString& where, QStringList& problems) {
  for (QScrollBar* bar : window.findChildren<QScrollBar*>()) {
    if (!bar->isVisible() || bar->window() != &window || bar->maximum() <= bar->minimum()) continue;
    // The lists' own bars scroll their rows; a bar of the page itself says it does not fit.
    QWidget* owner = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
    if (!owner || owner->objectName() != "CentralScroll") continue;
    const bool across = bar->orientation() == Qt::Horizontal;
    const QSize need = owner->findChild<QWidget*>("Central")->minimumSizeHint();
    problems << QString("%1: a %2 scroll bar (the pages need %3 pixels, %4 are shown)")
                    .arg(where, across ? "horizontal" : "vertical")
                    .arg(across ? need.width() : need.height())
                    .arg(bar->pageStep());
  }
}

bool grab(QWidget* w, const QString& file) {
  w->repaint();
  settle(100);
  QPixmap shot = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
  if (shot.isNull()) shot = w->grab();
  return shot.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  QString data, out;
  bool useXvfb = false;
  std::string screenSize = "1280x1024";
  std::string language = "0";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--xvfb") useXvfb = true;
    else if (a == "--screen" && i + 1 < argc) screenSize = argv[++i];
    else if (a == "--lang" && i + 1 < argc) language = argv[++i] == std::string("1") ? "1" : "0";
  }
  if (data.isEmpty() || out.isEmpty()) {
    std::fprintf(stderr, "usage: window-shots --data DIR --out DIR [--xvfb] [--screen WxH] [--lang 0|1]\n");
    return 2;
  }
  vesk::xvfb::Server server;
  if (useXvfb) {
    std::string error;
    if (!server.start(&error, screenSize)) {
      std::fprintf(stderr, "window-shots: %s; skipped\n", error.c_str());
      return 77;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  QTemporaryDir work, config, state;
  for (const QString& f : QDir(data).entryList(QDir::Files))
    QFile::copy(data + "/" + f, work.filePath(f));
  // A customer logo wider than any tool bar icon, as technicians' companies send them.
  QImage logo(400, 60, QImage::Format_RGB32);
  logo.fill(QColor(20, 90, 160));
  logo.save(work.filePath("logo.bmp"), "BMP");
  QFile txt(work.filePath("Logo.txt"));
  if (txt.open(QIODevice::WriteOnly)) txt.write("https://service.example.com/\r\n");
  txt.close();
  QDir().mkpath(config.filePath("orvanta-kembarune"));
  QFile ini(config.filePath("orvanta-kembarune/Vesk.INI"));
  if (ini.open(QIODevice::WriteOnly))
    ini.write(("[GLOBAL]\r\nSprache=" + language + "\r\nMaster=RX745_Standard.RXV\r\nEinzel=1\r\nStatus=1\r\nFace=0\r\n").c_str());
  ini.close();
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  ::setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
  if (::chdir(work.path().toLocal8Bit().constData()) != 0) return 2;
  QDir().mkpath(out);

  QApplication app(argc, argv);
  QuietPrompts prompts;
  InstallPromptResponder(&prompts);
  // The window's drive session, made as the program makes its own: the system's clock, the
  // view the window fills in and the machine's COM port registry.
  SteadyClock clock;
  DriveView view;
  TCOMManager ports = MachineCOMManager();
  DriveSession session(clock, view, ports);
  CreateWindows(session, {"window-shots"});
  TForm1& f = *Windows.Form1;
  f.show();
  f.FormActivate();
  settle(300);

  QStringList problems;
  for (const QString& a : prompts.asked) problems << "start-up asked: " + a;
  const QRect avail = f.screen()->availableGeometry();
  const int expectedWidth = std::min(kDesignWidth, avail.width());
  auto* pages = f.w<QWidget>("Central");
  auto* tabs = f.w<QTabWidget>("Aktuell");
  const QStringList skins = SkinNames() << "NoSkin";
  for (int k = 0; k < skins.size(); ++k) {
    ApplySkin(k);
    settle();
    if (pages->minimumSizeHint().width() > kDesignWidth)
      problems << QString("%1: the window needs %2 pixels, more than %3").arg(skins[k]).arg(pages->minimumSizeHint().width()).arg(kDesignWidth);
    for (int p = 0; p < tabs->count(); ++p) {
      if (!tabs->isTabVisible(p)) continue;
      tabs->setCurrentIndex(p);
      settle();
      const QString where = skins[k] + "/" + tabs->widget(p)->objectName();
      if (f.width() != expectedWidth) problems << QString("%1: the window is %2 wide, not %3").arg(where).arg(f.width()).arg(expectedWidth);
      checkOnScreen(f, pages, avail, where, problems);
      checkClipping(&f, where, problems);
      checkScrollBars(f, where, problems);
      grab(&f, out + "/" + skins[k] + "-" + tabs->widget(p)->objectName() + ".png");
    }
    auto* setup = Windows.Frm_Setup;
    setup->FormActivate();
    setup->show();
    settle();
    checkClipping(setup, skins[k] + "/Frm_Setup", problems);
    grab(setup, out + "/" + skins[k] + "-Frm_Setup.png");
    setup->hide();
  }
  for (const QString& p : problems) std::printf("CUT %s\n", p.toLocal8Bit().constData());
  std::printf("%d passed, %d failed\n", problems.isEmpty() ? 1 : 0, problems.isEmpty() ? 0 : 1);
  InstallPromptResponder(nullptr);
  f.close();
  DestroyWindows();
  return problems.isEmpty() ? 0 : 1;
}
