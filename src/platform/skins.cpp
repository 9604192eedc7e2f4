/*
 * Holds the built-in skins and applies them to the whole application. Each skin pairs a style
 * sheet with an optional palette, and ApplySkin sets both. An index outside the table gets the
 * platform's palette and an empty sheet. The platform's palette is captured once, at the first
 * ApplySkin call. Tool tips are switched by one event filter, which SetHintsEnabled creates on
 * first use and the application owns; ResetSkins restores the plain look and turns tips back on.
 */
#include "platform/skins.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>

namespace vesk {

namespace {
// A skin's colours go into the application palette, not into the style sheet: a sheet rule
// for every widget would override the palettes that single widgets set for themselves (the
// channel colour swatches, the coloured read-outs) and paint disabled text like enabled text.
struct SkinColours {
  // Colour names as QColor parses them; disabledText also serves as the placeholder text colour.
  const char *window, *text, *base, *alternateBase, *button, *highlight, *disabledText;
};
struct Skin {
  const char* name;
  const char* sheet;
  const SkinColours* colours;  // nullptr: the platform's palette
};

// Only Night sets a palette. Its dark backgrounds for windows and panes come from here, since its
// sheet gives them none. The light skins keep the platform palette.
const SkinColours kNightColours{"#2b2f35", "#e3e6ea", "#3a4049", "#444b55", "#3c424b", "#4a78b0", "#81878f"};

// Qt's own dialogs lay out their small icon buttons at a fixed size: the skins' padding for
// text buttons would squeeze their icons to a dot.
// The logo's place without a logo is no button: nothing is drawn there.
#define QT_DIALOG_RULES                                 \
  "QFileDialog QToolButton { padding: 0px; }"           \
  "QToolButton#SP_Logo:disabled { background: transparent; border: none; }"

// Kept short on purpose: colours for the frame, pages, group boxes and buttons; every other
// control takes the platform's look. A button with the keyboard focus shows it by its border.
const Skin kSkins[] = {
    {"Steel",
     "QMainWindow, QDialog { background: #dfe3e8; }"
     "QTabWidget::pane { border: 1px solid #8a96a3; background: #eef1f4; }"
     "QTabBar::tab { background: #c9d0d8; padding: 4px 10px; border: 1px solid #8a96a3; }"
     "QTabBar::tab:selected { background: #eef1f4; }"
     "QGroupBox { border: 1px solid #8a96a3; border-radius: 3px; margin-top: 8px; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"
     "QPushButton, QToolButton { background: #c9d0d8; border: 1px solid #7b8794; border-radius: 3px; padding: 3px 8px; }"
     "QPushButton:hover, QToolButton:hover { background: #d8dee5; }"
     "QPushButton:disabled, QToolButton:disabled { color: #8a8a8a; }"
     "QPushButton:focus, QToolButton:focus { border: 1px solid #1f5fbf; background: #e8eef6; }"
     QT_DIALOG_RULES, nullptr},
    {"Night",
     "QTabBar::tab { background: #383d45; padding: 4px 10px; border: 1px solid #50565f; }"
     "QTabBar::tab:selected { background: #454b55; }"
     "QGroupBox { border: 1px solid #50565f; border-radius: 3px; margin-top: 8px; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"
     "QPushButton, QToolButton { background: #3c424b; border: 1px solid #5d646e; border-radius: 3px; padding: 3px 8px; }"
     "QPushButton:hover, QToolButton:hover { background: #4a515b; }"
     "QPushButton:disabled, QToolButton:disabled { color: #81878f; }"
     "QPushButton:focus, QToolButton:focus { border: 1px solid #8fbaff; background: #4f5866; }"
     QT_DIALOG_RULES,
     &kNightColours},
    {"Sand",
     "QMainWindow, QDialog { background: #efe8da; }"
     "QTabWidget::pane { border: 1px solid #a89a7e; background: #f7f2e8; }"
     "QTabBar::tab { background: #e2d8c3; padding: 4px 10px; border: 1px solid #a89a7e; }"
     "QTabBar::tab:selected { background: #f7f2e8; }"
     "QGroupBox { border: 1px solid #a89a7e; border-radius: 3px; margin-top: 8px; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"
     "QPushButton, QToolButton { background: #e2d8c3; border: 1px solid #9a8b6d; border-radius: 3px; padding: 3px 8px; }"
     "QPushButton:hover, QToolButton:hover { background: #ece4d3; }"
     "QPushButton:focus, QToolButton:focus { border: 1px solid #8a5a00; background: #f6efe0; }"
     QT_DIALOG_RULES, nullptr},
    {"Ocean",
     "QMainWindow, QDialog { background: #dbe8f3; }"
     "QTabWidget::pane { border: 1px solid #6f93b5; background: #edf4fa; }"
     "QTabBar::tab { background: #c2d7ea; padding: 4px 10px; border: 1px solid #6f93b5; }"
     "QTabBar::tab:selected { background: #edf4fa; }"
     "QGroupBox { border: 1px solid #6f93b5; border-radius: 3px; margin-top: 8px; }"
     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"
     "QPushButton, QToolButton { background: #c2d7ea; border: 1px solid #5a7fa2; border-radius: 3px; padding: 3px 8px; }"
     "QPushButton:hover, QToolButton:hover { background: #d4e3f1; }"
     "QPushButton:focus, QToolButton:focus { border: 1px solid #16508e; background: #e6f0f9; }"
     QT_DIALOG_RULES, nullptr},
};
// The number of skins, here 4; an index from kCount up, or below 0, means no skin.
constexpr int kCount = static_cast<int>(sizeof kSkins / sizeof kSkins[0]);

class HintFilter : public QObject {
 public:
  bool on = true;
  // While on is false, returning true swallows tool tip events, so no tip shows; every other
  // event, and every event while on, passes through.
  bool eventFilter(QObject*, QEvent* e) override { return !on && e->type() == QEvent::ToolTip; }
};
// Created once, on the first SetHintsEnabled call made while an application exists, and kept from
// then on; null means tips were never switched, which HintsEnabled reads as on.
HintFilter* hintFilter = nullptr;
}  // namespace

QStringList SkinNames() {
  QStringList l;
  for (const Skin& s : kSkins) l << s.name;
  return l;
}

int SkinCount() { return kCount; }

QString SkinStyleSheet(int index) {
  // The bound check keeps a negative index such as ResetSkins' -1 out of the table and yields an
  // empty sheet.
  return index >= 0 && index < kCount ? QString::fromLatin1(kSkins[index].sheet) : QString();
}

namespace {
// Builds a full palette from the skin's seven colours. The 3D shades derive from the button and
// base colours: Light is the button colour 1.3 times as light, and Mid is the button colour
// darkened by a factor of 1.2. Disabled window text, text and button text all take disabledText.
QPalette paletteOf(const SkinColours& c) {
  QPalette p;
  const QColor text(c.text), disabled(c.disabledText);
  p.setColor(QPalette::Window, QColor(c.window));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(c.base));
  p.setColor(QPalette::AlternateBase, QColor(c.alternateBase));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(c.button));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(c.highlight));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(c.base));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Light, QColor(c.button).lighter(130));
  p.setColor(QPalette::Midlight, QColor(c.button).lighter(115));
  p.setColor(QPalette::Mid, QColor(c.button).darker(120));
  p.setColor(QPalette::Dark, QColor(c.base).darker(130));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  // Disabled input fields take the window colour, so an inactive field blends into its page.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(c.window));
  return p;
}
}  // namespace

bool ApplySkin(int index) {
  const QString sheet = SkinStyleSheet(index);
  // Without a QApplication nothing is changed, but the return value still tells whether INDEX
  // names a skin.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Captured once, at the first call and before any skin palette is set here; every later call
    // without skin colours restores this copy.
    static const QPalette platformPalette = QApplication::palette();
    // A non-empty sheet implies that INDEX is in range, because every skin's sheet is non-empty,
    // so kSkins[index] is only read then.
    const SkinColours* colours = !sheet.isEmpty() ? kSkins[index].colours : nullptr;
    app->setPalette(colours ? paletteOf(*colours) : platformPalette);
    app->setStyleSheet(sheet);
  }
  return !sheet.isEmpty();
}

void SetHintsEnabled(bool on) {
  // The filter is made only once an application exists; before that, the call changes nothing and
  // tips count as on.
  if (!hintFilter && QCoreApplication::instance()) {
    hintFilter = new HintFilter;
    hintFilter->setParent(QCoreApplication::instance());
    // Installed on the application object, so it sees the events of every object in the program.
    QCoreApplication::instance()->installEventFilter(hintFilter);
  }
  if (hintFilter) hintFilter->on = on;
}

// No filter yet counts as on.
bool HintsEnabled() { return !hintFilter || hintFilter->on; }

void ResetSkins() {
  // -1 lies outside the table: the sheet is cleared and the platform palette returns.
  ApplySkin(-1);
  if (hintFilter) hintFilter->on = true;
}

}  // namespace vesk
